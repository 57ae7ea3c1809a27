// The battle's loaders: map, units with their models, skill tables.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "tests/battle/battle_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// The models load through the shell's device; a null device is enough here.
class WithDevice {
 public:
  // Points the shared lpD3DDevice at a null device for the object's lifetime. The destructor
  // releases the device and clears the pointer, so no later test sees a released device.
  WithDevice() { lpD3DDevice = CreateNullDevice(); }
  ~WithDevice() {
    lpD3DDevice->Release();
    lpD3DDevice = nullptr;
  }
};

// Sets CharNum and allocates the units with new[]. Each name is copied with CopyDataField, which
// cuts it to the field without splitting a double-byte character.
void Roster(TestBattle& b, std::initializer_list<const char*> names) {
  b.CharNum = static_cast<int>(names.size());
  b.lpCharData = new CHARDATA_2[b.CharNum];
  int i = 0;
  for (const char* n : names) CopyDataField(b.lpCharData[i++].Name, sizeof b.lpCharData[0].Name, n);
}

}  // namespace

using Loading = InTempDir;

TEST_F(Loading, MissingMapGivesAFlatFieldWithoutTrees) {
  TestBattle b;
  // Stale values are planted so that a load which merely skipped the grid would show up.
  b.Height[4][4] = 9.0f;  // left over from before
  b.TreeNum = 3;
  b.InitMapLoad();
  for (auto& col : b.Height)
    for (float h : col) ASSERT_EQ(h, 0.0f);
  EXPECT_EQ(b.TreeNum, 0);
  D3DXVECTOR3 p(123.0f, 5.0f, 77.0f);
  b.UpdateGroundRei(&p);
  EXPECT_EQ(p.y, 0.0f);
}

TEST_F(Loading, ShortMapLeavesTheRestOfTheGridFlat) {
  // Counts of 1 and 1 mean a 2 by 2 grid of heights, all 2.0, followed by one tree.
  Write("DATA/mdata.data", "1 1\n2.0,2.0,\n2.0,2.0,\n1\n5.0,2.0,5.0,0.0,\n");
  TestBattle b;
  // This cell lies outside the written corner, so it must be cleared rather than kept.
  b.Height[15][15] = 9.0f;
  b.InitMapLoad();
  EXPECT_EQ(b.Height[1][1], 2.0f);
  EXPECT_EQ(b.Height[15][15], 0.0f);
  EXPECT_EQ(b.TreeNum, 1);
  // (5, 5) is in cell (0, 0), whose four corners are all 2.0. Either triangle therefore gives 2.0.
  D3DXVECTOR3 p(5.0f, 0.0f, 5.0f);
  b.UpdateGroundRei(&p);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST_F(Loading, UnitsReadByRosterNameAndEnemiesRenamed) {
  // The enemy keys carry the hard-mode prefix 強, while the roster below names them by those same
  // keys.
  Write("DATA/chardata000.data",
        "ミオ\n\n弓使い 0,20.0,7.0,30.0,0,11,300,50,48,24,14,22,18.0,2,1,0.8, XFILE/none.x\n"
        "強緑スライム\n\n凶暴 1,40.0,0.0,60.0,180,15,230,36,56,30,42,26,16.0,1,4,1.3, XFILE/none.x\n"
        "強桃スライム\n\n凶暴 1,60.0,0.0,60.0,180,15,220,36,50,28,50,30,16.0,1,5,1.3, XFILE/none.x\n");
  Write("DATA/mdata.data", "20 20\n" + [] {
    std::string rows;
    // 84 spaces replaced from position 0 by 21 copies of "1.5," (84 bytes), so each row holds
    // exactly the 21 values.
    for (int i = 0; i <= 20; ++i) rows += std::string(21 * 4, ' ').replace(0, 84, [] {
      std::string r;
      for (int j = 0; j <= 20; ++j) r += "1.5,";
      return r;
    }()) + "\n";
    return rows;
  }() + "0\n");
  WithDevice device;
  TestBattle b;
  // The map loads before the units, because each unit's height is taken from the ground: 1.5 here,
  // not the 7.0 written in the record.
  b.InitMapLoad();
  Roster(b, {"ミオ", "強緑スライム", "強桃スライム"});
  EXPECT_TRUE(b.InitChardataLoad(b.lpCharData, b.CharNum));
  const CHARDATA_2& mio = b.lpCharData[0];
  EXPECT_STREQ(mio.Name, "ミオ");
  EXPECT_EQ(mio.HP, 300);
  EXPECT_EQ(mio.SP, 50);
  EXPECT_EQ(mio.LiveFlg, 1);
  EXPECT_EQ(mio.State, 0);
  EXPECT_EQ(mio.MoveUse, 0.0f);
  EXPECT_FLOAT_EQ(mio.Pos.y, 1.5f);  // on the ground, not the 7.0 written
  ASSERT_NE(mio.lpSkinMesh, nullptr);
  // The enemy names lose their prefix after loading, while the figures still come from the hard
  // record, as the next two checks show.
  EXPECT_STREQ(b.lpCharData[1].Name, "緑スライム");
  EXPECT_STREQ(b.lpCharData[2].Name, "桃スライム");
  EXPECT_EQ(b.lpCharData[1].MaxHP, 230);  // the record of the hard key
  EXPECT_EQ(b.lpCharData[2].Rot, 180);
}

TEST_F(Loading, MissingUnitKeyOrFileIsReportedAndLeavesZeros) {
  WithDevice device;
  {
    TestBattle b;
    Roster(b, {"ミオ"});
    // With no file at all, the load fails and the figures stay zero. The next check shows a mesh
    // is set on the unit all the same.
    EXPECT_FALSE(b.InitChardataLoad(b.lpCharData, b.CharNum));  // no file at all
    EXPECT_EQ(b.lpCharData[0].MaxHP, 0);
    EXPECT_NE(b.lpCharData[0].lpSkinMesh, nullptr);
  }
  Write("DATA/chardata000.data", "ミオ\n\n弓使い 0,20.0,0.0,30.0,0,11,300,50,48,24,14,22,18.0,2,1,0.8, XFILE/none.x\n");
  TestBattle b;
  Roster(b, {"ミオ", "ノエラ"});
  // The missing ノエラ makes the whole load fail. ミオ, read before it, keeps its figures.
  EXPECT_FALSE(b.InitChardataLoad(b.lpCharData, b.CharNum));
  EXPECT_EQ(b.lpCharData[0].MaxHP, 300);
  EXPECT_EQ(b.lpCharData[1].MaxHP, 0);
  EXPECT_STREQ(b.lpCharData[1].Title, "");
}

TEST_F(Loading, RecordThatEndsBeforeItsModelIsReported) {
  // A file cut inside a record: the key is there, the figures and the model are not.
  Write("DATA/chardata000.data", "ミオ\n\n弓使い 0,20.0,0.0,30.0,0,11,30");
  WithDevice device;
  LogCapture log;
  TestBattle b;
  Roster(b, {"ミオ"});
  EXPECT_FALSE(b.InitChardataLoad(b.lpCharData, b.CharNum));
  // Exactly one log line, naming both the file and the unit. The key is converted to UTF-8 before
  // it is matched against the log.
  EXPECT_EQ(log.Count({"kaldo: unit records \"DATA/chardata000.data\"", SjisToUtf8("ミオ")}), 1u) << log.Lines().size();
}

// The check at set-up that every unit can act: its skill table and the areas its skills name.
TEST_F(Loading, SkillCheckNeedsEveryTableAndEveryAreaWhole) {
  // ミオ's section has a normal attack using area arrow and a special using area volley. SkillNum 1
  // below means both records are checked.
  const std::string skills =
      "ミオ\n#\n射撃 1.0,0, arrow 1.0,0,0,4,1, 射る。\n狙撃 1.5,8, volley 1.4,0,1,5,1, 射抜く。\n";
  // Judging from the case of no quads below, the first number is the area's quad count. Here it is
  // 1, followed by twelve coordinates.
  const std::string arrow = "arrow\n#\n1,5,2.0,\n-1.0,2.0,0.0,1.0,2.0,0.0,1.0,-1.0,0.0,-1.0,-1.0,0.0,\n";
  const std::string volley = "volley\n#\n1,8,4.0,\n-2.0,2.0,0.0,2.0,2.0,0.0,2.0,-1.0,0.0,-2.0,-1.0,0.0,\n";
  struct Case {
    const char* name;
    const char* skillFile;  // null: no file
    const char* atkFile;
    std::vector<std::string> logged;  // parts of the one line expected; empty when the check passes
  };
  // The cut ends ten bytes after "volley" begins, at "volley 1.4". The second record therefore
  // stops inside its numbers.
  const std::string cutTable = skills.substr(0, skills.find("volley") + 10);
  const std::string noVolley = arrow;
  const std::string emptyVolley = arrow + "volley\n#\n0,8,4.0,\n";
  const std::string both = arrow + volley;
  // A table with a section only for ノエラ, so the search for ミオ fails.
  const std::string otherUnit = "ノエラ\n#\n攻撃 1.0,0, arrow 1.0,0,0,1,4, 打つ。\n";
  const std::vector<Case> cases = {
      {"everything there", skills.c_str(), both.c_str(), {}},
      {"no skill file", nullptr, both.c_str(),
       {"skill tables \"DATA/skillList.data\": cannot open: No such file or directory"}},
      {"no area file", skills.c_str(), nullptr,
       {"attack areas \"DATA/atk.data\": cannot open: No such file or directory"}},
      {"no section for the unit", otherUnit.c_str(), both.c_str(), {"DATA/skillList.data", SjisToUtf8("ミオ")}},
      {"table cut inside a record", cutTable.c_str(), both.c_str(), {"DATA/skillList.data", "read whole"}},
      {"an area named nowhere", skills.c_str(), noVolley.c_str(), {"DATA/atk.data", "volley", SjisToUtf8("狙撃")}},
      {"an area of no quads", skills.c_str(), emptyVolley.c_str(), {"DATA/atk.data", "volley"}},
  };
  // Both files are removed and rewritten for each case, so every case sees only its own files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("DATA/skillList.data");
    std::remove("DATA/atk.data");
    if (c.skillFile) Write("DATA/skillList.data", c.skillFile);
    if (c.atkFile) Write("DATA/atk.data", c.atkFile);
    LogCapture log;
    TestBattle b;
    Roster(b, {"ミオ"});
    b.lpCharData[0].SkillNum = 1;
    // The check passes exactly when the case expects nothing to be logged.
    EXPECT_EQ(b.CheckSkillData(), c.logged.empty());
    EXPECT_EQ(b.lpSkill, nullptr);  // a check, not a load: the battle holds no table afterwards
    if (c.logged.empty()) {
      EXPECT_TRUE(log.Lines().empty());
      continue;
    }
    // Each failing case logs a single line, and that line must hold every expected part.
    ASSERT_EQ(log.Lines().size(), 1u);
    for (const std::string& part : c.logged) EXPECT_NE(log.Lines()[0].find(part), std::string::npos) << log.Lines()[0];
  }
}

TEST_F(Loading, SkillTableHoldsSkillNumPlusOneRecords) {
  Write("DATA/skillList.data",
        "ミオ\n#\n射撃 1.0,0, arrow 1.0,0,0,4,1, 射る。\n狙撃 1.5,8, arrow 1.4,0,0,5,1, 射抜く。\n"
        "ノエラ\n#\n攻撃 1.0,0, slash 1.0,0,0,1,4, 打つ。\n");
  TestBattle b;
  CHARDATA_2 mio;
  CopyDataField(mio.Name, sizeof mio.Name, "ミオ");
  mio.SkillNum = 1;
  // The table holds SkillNum + 1 records: the normal attack first, then the specials.
  EXPECT_TRUE(b.InitSkildataLoad(&mio));
  ASSERT_NE(b.lpSkill, nullptr);
  EXPECT_STREQ(b.lpSkill[0].Name, "射撃");
  EXPECT_STREQ(b.lpSkill[1].Name, "狙撃");
  EXPECT_EQ(b.lpSkill[1].Cost, 8);
  // The table is freed before the next load, because the battle holds one table at a time in
  // lpSkill.
  b.FreeSkillTable();

  // No special skills: only the normal attack.
  CHARDATA_2 noera;
  CopyDataField(noera.Name, sizeof noera.Name, "ノエラ");
  EXPECT_TRUE(b.InitSkildataLoad(&noera));
  EXPECT_STREQ(b.lpSkill[0].Name, "攻撃");
  b.FreeSkillTable();

  // A unit without a section still gets a table, empty, and the failure is reported.
  CHARDATA_2 other;
  CopyDataField(other.Name, sizeof other.Name, "赤スライム");
  other.SkillNum = 2;
  // Even without a section, the table is allocated with SkillNum + 1 empty records. Code indexing
  // up to SkillNum still finds memory there.
  EXPECT_FALSE(b.InitSkildataLoad(&other));
  ASSERT_NE(b.lpSkill, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(b.lpSkill[i].Name, "");
}

// The shipped data: a normal battle with every hero loads whole.
TEST(ShippedData, NormalBattleLoads) {
  // This test is not in the temporary-directory fixture, so it reads the shipped files.
  WithDevice device;
  TestBattle b;
  b.InitMapLoad();
  EXPECT_GT(b.TreeNum, 0);
  Roster(b, {"ガルデン", "ミオ", "エルミナ", "ノエラ", "緑スライム", "桃スライム", "青スライム", "黄スライム", "赤スライム"});
  bool modelsPlay = false;
  // The third argument reports whether every model holds the animation sets its unit's actions
  // need.
  ASSERT_TRUE(b.InitChardataLoad(b.lpCharData, b.CharNum, &modelsPlay));
  EXPECT_TRUE(modelsPlay);  // every model holds the sets of its unit's actions
  for (int i = 0; i < b.CharNum; ++i) {
    const CHARDATA_2& u = b.lpCharData[i];
    // The roster lists the four heroes first, so index 4 and above are enemies.
    EXPECT_EQ(u.EnemyFlg, i >= 4 ? 1 : 0);
    EXPECT_GT(u.HP, 0);
    D3DXVECTOR3 p = u.Pos;
    // Putting the loaded position on the ground again leaves y unchanged, which shows the load
    // already placed every unit on the ground.
    b.UpdateGroundRei(&p);
    EXPECT_EQ(p.y, u.Pos.y);
    ASSERT_TRUE(b.InitSkildataLoad(&b.lpCharData[i])) << i;
    b.FreeSkillTable();
  }
  // After the per-unit loads, the set-up check over the whole roster must pass as well.
  EXPECT_TRUE(b.CheckSkillData());
}
