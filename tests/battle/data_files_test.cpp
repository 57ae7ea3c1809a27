// Unit records, skill tables, the map and the ground lookup.
#include "battle/data_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kUnits[] =
    "弱緑スライム\n"
    "legend\n"
    "いじわる 1,10.0,5.0,20.0,90,2,70000,30,5,6,7,8,9.5,1,4,1.2, XFILE/weak.x\n"
    "緑スライム\n"
    "legend\n"
    "森の魔物 2,30.0,0.0,40.0,-90,3,100,20,10,11,12,13,14.0,2,5,1.3, XFILE/green.x\n"
    "ガルデン\n"
    "legend\n"
    "剣士 0,50.5,9.0,60.25,0,12,420,60,58,40,10,18,14.0,0,0,1.0, XFILE/hero.x\n";

}  // namespace

TEST(CharRecord, ReadsEveryFieldInOrder) {
  DataReader r = DataReader::FromBytes(kUnits);
  CHARDATA_2 u;
  char model[kModelPathSize] = {};
  ASSERT_TRUE(ReadCharRecord(r, "ガルデン", &u, model));
  EXPECT_STREQ(u.Title, "剣士");
  EXPECT_EQ(u.EnemyFlg, 0);
  EXPECT_EQ(u.Pos, D3DXVECTOR3(50.5f, 9.0f, 60.25f));
  EXPECT_EQ(u.Rot, 0);
  EXPECT_EQ(u.Level, 12);
  EXPECT_EQ(u.MaxHP, 420);
  EXPECT_EQ(u.MaxSP, 60);
  EXPECT_EQ(u.AT, 58);
  EXPECT_EQ(u.DF, 40);
  EXPECT_EQ(u.MAT, 10);
  EXPECT_EQ(u.MDF, 18);
  EXPECT_EQ(u.MOVE, 14.0f);
  EXPECT_EQ(u.SkillNum, 0);
  EXPECT_EQ(u.FaceNo, 0);
  EXPECT_EQ(u.Radius, 1.0f);
  EXPECT_STREQ(model, "XFILE/hero.x");
}

TEST(CharRecord, PlainKeyPassesPrefixedNamesAndFlagsAndFiguresAreCut) {
  DataReader r = DataReader::FromBytes(kUnits);
  CHARDATA_2 u;
  char model[kModelPathSize] = {};
  ASSERT_TRUE(ReadCharRecord(r, "緑スライム", &u, model));
  EXPECT_STREQ(u.Title, "森の魔物");
  EXPECT_EQ(u.EnemyFlg, 1);  // written as 2
  EXPECT_EQ(u.Rot, -90);
  EXPECT_STREQ(model, "XFILE/green.x");

  DataReader w = DataReader::FromBytes(kUnits);
  ASSERT_TRUE(ReadCharRecord(w, "弱緑スライム", &u, model));
  EXPECT_EQ(u.MaxHP, 4464);  // 70000 in 16 bits
}

TEST(CharRecord, TitleEqualToALaterKeyEndsThatKeysSearch) {
  // The search knows no sections: a title spelled like a unit name is taken for that unit's key.
  DataReader r = DataReader::FromBytes(
      "ミオ\nlegend\nガルデン 0,1.0,0.0,2.0,0,1,10,10,1,1,1,1,5.0,0,1,0.5, XFILE/mio.x\n"
      "ガルデン\nlegend\n剣士 0,50.0,0.0,60.0,0,12,420,60,58,40,10,18,14.0,0,0,1.0, XFILE/hero.x\n");
  CHARDATA_2 u;
  char model[kModelPathSize] = {};
  ASSERT_TRUE(ReadCharRecord(r, "ガルデン", &u, model));
  // The title's line and the real key's line are skipped as the key's line and the legend; the reading
  // then starts at the legend line and every number fails at the real title.
  EXPECT_STREQ(u.Title, "legend");
  EXPECT_EQ(u.MaxHP, 0);
  EXPECT_EQ(u.MOVE, 0.0f);
  EXPECT_STREQ(model, "剣士");
}

TEST(CharRecord, MissingKeyIsAFailureAndLeavesTheRecordAlone) {
  DataReader r = DataReader::FromBytes(kUnits);
  CHARDATA_2 u;
  char model[kModelPathSize] = {};
  EXPECT_FALSE(ReadCharRecord(r, "赤スライム", &u, model));
  EXPECT_EQ(u.MaxHP, 0);
  EXPECT_STREQ(u.Title, "");
  EXPECT_STREQ(model, "");
  EXPECT_EQ(u.lpSkinMesh, nullptr);
}

TEST(CharRecord, OverlongTextsAreCutToTheirFields) {
  std::string title(40, 'T'), path = "XFILE/" + std::string(60, 'p') + ".x";
  DataReader r = DataReader::FromBytes("ミオ\n\n" + title + " 0,1.0,0.0,2.0,0,1,10,10,1,1,1,1,5.0,-3,1,0.5, " +
                                       path + "\n");
  struct Guarded {
    CHARDATA_2 u;
    char model[kModelPathSize];
    char after[8];
  } g;
  std::memset(g.model, 'M', sizeof g.model);
  std::memset(g.after, 'G', sizeof g.after);
  ASSERT_TRUE(ReadCharRecord(r, "ミオ", &g.u, g.model));
  EXPECT_EQ(std::string(g.u.Title), std::string(15, 'T'));
  EXPECT_EQ(std::string(g.model), path.substr(0, 29));
  EXPECT_EQ(std::string(g.after, 8), std::string(8, 'G'));
  EXPECT_EQ(g.u.SkillNum, 0);  // a negative count would leave no room even for the normal attack
}

TEST(CharRecord, BlankBeforeACommaStarvesEveryLaterNumber) {
  DataReader r = DataReader::FromBytes("ミオ\n\n弓 0,1.0,0.0,2.0,0,1,300 ,50,48,24,14,22,18.0,2,1,0.8, XFILE/m.x\n");
  CHARDATA_2 u;
  char model[kModelPathSize] = {};
  ASSERT_TRUE(ReadCharRecord(r, "ミオ", &u, model));
  EXPECT_EQ(u.MaxHP, 300);
  EXPECT_EQ(u.MaxSP, 0);
  EXPECT_EQ(u.MOVE, 0.0f);
  EXPECT_EQ(u.Radius, 0.0f);
  // The model path token then starts at the stranded comma.
  EXPECT_STREQ(model, ",50,48,24,14,22,18.0,2,1,0.8,");
}

TEST(SkillTable, ReadsRecordsAndCutsNames) {
  std::string area(20, 'a');
  DataReader r = DataReader::FromBytes(
      "ノエラ\n#legend\n"
      "攻撃 1.0,0, slash 1.0,0,0,1,4, 杖で打つ。\n"
      "メテオ 1.6,30, " + area + " 1.5,1,2,5,2, 岩を呼ぶ。\n");
  SKILL s[2];
  ASSERT_TRUE(ReadSkillTable(r, "ノエラ", s, 2));
  EXPECT_STREQ(s[0].Name, "攻撃");
  EXPECT_EQ(s[0].Power, 1.0f);
  EXPECT_STREQ(s[0].AreaName, "slash");
  EXPECT_EQ(s[0].IconNo, 4);
  EXPECT_STREQ(s[0].Explain, "杖で打つ。");
  EXPECT_STREQ(s[1].Name, "メテオ");
  EXPECT_EQ(s[1].Power, 1.6f);
  EXPECT_EQ(s[1].Cost, 30);
  EXPECT_EQ(std::string(s[1].AreaName), area.substr(0, 15));  // the action copies it into 16 bytes
  EXPECT_EQ(s[1].AreaScale, 1.5f);
  EXPECT_EQ(s[1].AtkType, ATK_MAGIC);
  EXPECT_EQ(s[1].MultiFlg, 1);  // written as 2
  EXPECT_EQ(s[1].InfoNum, 5);
  EXPECT_STREQ(s[1].Explain, "岩を呼ぶ。");
}

TEST(SkillTable, MissingSectionIsAFailure) {
  DataReader r = DataReader::FromBytes("ノエラ\n#\n攻撃 1.0,0, slash 1.0,0,0,1,4, 打つ。\n");
  SKILL s[1];
  EXPECT_FALSE(ReadSkillTable(r, "ミオ", s, 1));
  EXPECT_STREQ(s[0].Name, "");
}

namespace {

using Grid = float[kFieldCells + 1][kFieldCells + 1];

std::string GridText(int n, int m, float (*h)(int j, int i), const char* afterCounts = " ") {
  std::string s = std::to_string(n) + afterCounts + std::to_string(m) + "\n";
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= m; ++j) s += std::to_string(h(j, i)).substr(0, 6) + ",";
    s += "\n";
  }
  return s;
}

}  // namespace

TEST(MapData, ValueJOfRowIIsTheHeightAtXOfJAndZOfI) {
  std::string text = GridText(20, 20, [](int j, int i) { return static_cast<float>(j) + 0.01f * i; }) +
                     "2\n10.0,1.5,20.0,99.0,\n30.0,2.5,40.0,0.0,\n";
  DataReader r = DataReader::FromBytes(text);
  Grid h = {};
  int trees = -1;
  D3DXVECTOR3 pos[kMaxTrees];
  ReadMapData(r, h, &trees, pos);
  EXPECT_FLOAT_EQ(h[3][0], 3.0f);
  EXPECT_FLOAT_EQ(h[0][3], 0.03f);
  EXPECT_FLOAT_EQ(h[20][20], 20.2f);
  ASSERT_EQ(trees, 2);
  EXPECT_EQ(pos[0], D3DXVECTOR3(10.0f, 1.5f, 20.0f));
  EXPECT_EQ(pos[1], D3DXVECTOR3(30.0f, 2.5f, 40.0f));
}

TEST(MapData, CommaAfterACountBreaksTheReadsAfterIt) {
  // "20, 20": the comma stays unread, M fails and every height read fails at it.
  std::string text = GridText(20, 20, [](int, int) { return 4.0f; }, ", ") + "1\n10.0,1.0,10.0,0.0,\n";
  DataReader r = DataReader::FromBytes(text);
  Grid h = {};
  int trees = -1;
  D3DXVECTOR3 pos[kMaxTrees];
  ReadMapData(r, h, &trees, pos);
  for (auto& col : h)
    for (float v : col) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(trees, 0);
}

TEST(MapData, OversizedCountsAreCutAndTheSurplusSkipped) {
  // 25 x 25 cells and 30 trees: the grid keeps its 21 x 21 corner, the tree table its 18 entries, and the
  // trees are still read from the right place.
  std::string text = GridText(25, 25, [](int j, int i) { return static_cast<float>(j * 100 + i); }) + "30\n";
  for (int k = 0; k < 30; ++k) text += std::to_string(k) + ".0,1.0,2.0,3.0,\n";
  text += "77,";
  DataReader r = DataReader::FromBytes(text);
  Grid h = {};
  int trees = -1;
  D3DXVECTOR3 pos[kMaxTrees];
  ReadMapData(r, h, &trees, pos);
  EXPECT_EQ(h[20][20], 2020.0f);
  EXPECT_EQ(h[5][7], 507.0f);
  EXPECT_EQ(trees, kMaxTrees);
  EXPECT_EQ(pos[17], D3DXVECTOR3(17.0f, 1.0f, 2.0f));
  int32_t next = 0;
  EXPECT_TRUE(r.Int(&next, true));
  EXPECT_EQ(next, 77);
}

TEST(MapData, HugeCountsWithShortDataEndQuickly) {
  DataReader r = DataReader::FromBytes("2147483647 2147483647\n1.0,2.0,\n");
  Grid h = {};
  int trees = -1;
  D3DXVECTOR3 pos[kMaxTrees];
  ReadMapData(r, h, &trees, pos);
  EXPECT_EQ(h[0][0], 1.0f);
  EXPECT_EQ(h[1][0], 2.0f);
  EXPECT_EQ(trees, 0);
}

TEST(MapData, HugeRowCountWithoutColumnsEndsQuicklyAndTheTreesStillRead) {
  DataReader r = DataReader::FromBytes("2147483647 -1\n2\n1.0,2.0,3.0,4.0,\n5.0,6.0,7.0,8.0,\n");
  Grid h = {};
  int trees = -1;
  D3DXVECTOR3 pos[kMaxTrees];
  ReadMapData(r, h, &trees, pos);
  EXPECT_EQ(trees, 2);
  EXPECT_EQ(pos[1], D3DXVECTOR3(5.0f, 6.0f, 7.0f));
}

TEST(Ground, HeightFollowsTheTriangleUnderThePoint) {
  Grid h = {};
  // Cell (3, 4): flat at 2.5, then a slope.
  h[3][4] = h[3][5] = h[4][4] = h[4][5] = 2.5f;
  EXPECT_FLOAT_EQ(GroundHeight(h, 35.0f, 45.0f), 2.5f);
  // Cell (0, 0) with only corner C = (10, h, 10) raised: the diagonal A-C carries it, so the point
  // (2, 0, 8) in triangle A B C gets 0.2 h and (8, 0, 2) in A C D gets 0.2 h; the corner mean would be h/4.
  Grid s = {};
  s[1][1] = 8.0f;
  EXPECT_NEAR(GroundHeight(s, 2.0f, 8.0f), 1.6f, 1e-5);
  EXPECT_NEAR(GroundHeight(s, 8.0f, 2.0f), 1.6f, 1e-5);
  // Only corner B = (0, h, 10) raised: it belongs to triangle A B C alone.
  Grid b = {};
  b[0][1] = 8.0f;
  EXPECT_NEAR(GroundHeight(b, 2.0f, 8.0f), 4.8f, 1e-5);
  EXPECT_EQ(GroundHeight(b, 8.0f, 2.0f), 0.0f);
}

TEST(Ground, FarEdgeUsesTheLastCellAndOutsideOrBelowZeroIsZero) {
  Grid h = {};
  for (auto& col : h)
    for (float& v : col) v = 3.0f;
  h[20][10] = 7.0f;
  EXPECT_FLOAT_EQ(GroundHeight(h, 200.0f, 100.0f), 7.0f);
  EXPECT_FLOAT_EQ(GroundHeight(h, 200.0f, 200.0f), 3.0f);
  EXPECT_FLOAT_EQ(GroundHeight(h, 0.0f, 0.0f), 3.0f);
  EXPECT_EQ(GroundHeight(h, -5.0f, 50.0f), 0.0f);
  EXPECT_EQ(GroundHeight(h, 50.0f, 260.0f), 0.0f);
  EXPECT_EQ(GroundHeight(h, 1e30f, -1e30f), 0.0f);
  Grid low = {};
  for (auto& col : low)
    for (float& v : col) v = -2.0f;
  EXPECT_EQ(GroundHeight(low, 55.0f, 55.0f), 0.0f);
}
