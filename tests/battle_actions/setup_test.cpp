// Setting up a hero's action from its skill table and the two data files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/battle_actions/action_fixture.h"

namespace {

// Tests that build a hero from the real files and then check what InitAtack copies into b.Atk.
class SetUpAction : public ActionTest {
 protected:
  // A hero read from the game's own files, with its skill table loaded.
  void Hero(TestBattle& b, const char* name) {
    // SetUnits comes first so that lpCharData[0] exists before its name and record are written.
    b.SetUnits({Fighter(100.0f, 100.0f, false)});
    CopyDataField(b.lpCharData[0].Name, sizeof b.lpCharData[0].Name, name);
    DataReader r;
    ASSERT_TRUE(r.Open(kCharDataPath));
    char model[kModelPathSize] = {};
    ASSERT_TRUE(ReadCharRecord(r, name, &b.lpCharData[0], model));
    // The position is set after ReadCharRecord has filled the unit, so the ActionPos checks below
    // compare against this known point.
    b.lpCharData[0].Pos = D3DXVECTOR3(100.0f, 0.0f, 100.0f);
    // InitAtack takes its skill from b.lpSkill, so the skill table must be loaded here before any
    // command is played.
    ASSERT_TRUE(b.InitSkildataLoad(&b.lpCharData[0]));
  }
};

// The command block as the menu hands it over: level, command, skill row, reset.
struct Command {
  // block[0] is the level, block[1] the command, block[2] the skill row, and block[3] the reset.
  int block[4];
};
// The normal attack is command 1 with row 0; a special is command 2 with the menu row it names.
Command Attack() { return Command{{2, 1, 0, 0}}; }
Command Special(int row) { return Command{{2, 2, row, 0}}; }

}  // namespace

TEST_F(SetUpAction, NormalAttackPlaysSetFourSpecialRowTwoUsesRecordThreeAndSetSeven) {
  TestBattle b;
  Hero(b, "ノエラ");
  Command attack = Attack();
  b.InitAtack(&b.Atk, &b.lpCharData[0], attack.block);
  EXPECT_EQ(b.Atk.AnimeNo, 4);
  EXPECT_STREQ(b.Atk.SkillName, b.lpSkill[0].Name);
  // After setting up the attack, InitAtack leaves the device with this vertex format.
  EXPECT_EQ(lpD3DDevice->GetFVF(), 0x142u);

  Command special = Special(2);
  b.InitAtack(&b.Atk, &b.lpCharData[0], special.block);
  // Special rows count from record 1, since record 0 holds the normal attack, so row 2 takes
  // record 3.
  const SKILL& s = b.lpSkill[3];
  EXPECT_EQ(b.Atk.AnimeNo, 7);
  EXPECT_STREQ(b.Atk.SkillName, s.Name);
  EXPECT_STREQ(b.Atk.AreaName, s.AreaName);
  EXPECT_EQ(b.Atk.Power, s.Power);
  EXPECT_EQ(b.Atk.Cost, s.Cost);
  EXPECT_EQ(b.Atk.AtkType, s.AtkType);
  EXPECT_EQ(b.Atk.MultiFlg, s.MultiFlg != 0);
  // A new action always asks for a fresh aim, starts at its actor's position and carries no area
  // rotation.
  EXPECT_TRUE(b.Atk.ReAimFlg);
  EXPECT_EQ(b.Atk.ActionPos, b.lpCharData[0].Pos);
  EXPECT_EQ(b.Atk.AreaOffsetRot, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  ASSERT_NE(b.Atk.lpEffectPoint, nullptr);
  EXPECT_GT(b.Atk.EffectPointNum, 0);
  EXPECT_GT(b.Atk.AreaQuadNum, 0);
  FreeEffectPoints(&b.Atk);
}

TEST_F(SetUpAction, AreaScaleWidensTheAreaButNotItsHeight) {
  TestBattle b;
  Hero(b, "ミオ");  // the normal attack and row 0 share one area, at scale 1.0 and 1.4
  Command attack = Attack();
  b.InitAtack(&b.Atk, &b.lpCharData[0], attack.block);
  // The unscaled area is copied out first, because the next InitAtack writes over b.Atk.
  const ATK plain = b.Atk;
  Command special = Special(0);
  b.InitAtack(&b.Atk, &b.lpCharData[0], special.block);
  const float scale = b.lpSkill[1].AreaScale;
  ASSERT_EQ(std::string(b.lpSkill[1].AreaName), std::string(b.lpSkill[0].AreaName));
  // At scale 1.0 the comparisons would pass trivially, so the test needs the row's scale to
  // differ.
  ASSERT_NE(scale, 1.0f);
  EXPECT_EQ(b.Atk.AreaQuadNum, plain.AreaQuadNum);
  // The range is an int, so scaling truncates: a range of 6 at scale 1.4 gives 8.4, stored as 8.
  EXPECT_EQ(b.Atk.AreaRange, static_cast<int>(static_cast<float>(plain.AreaRange) * scale));
  // Exact float equality holds because both sides come from the same single multiplication.
  EXPECT_EQ(b.Atk.AreaOffset.z, plain.AreaOffset.z * scale);
  for (int v = 0; v < plain.AreaQuadNum * 4; ++v) {
    EXPECT_EQ(b.Atk.AreaVtx[v].Pos.x, plain.AreaVtx[v].Pos.x * scale);
    // Heights keep their values, so each panel still spans the same band whatever the scale.
    EXPECT_EQ(b.Atk.AreaVtx[v].Pos.y, plain.AreaVtx[v].Pos.y);
    EXPECT_EQ(b.Atk.AreaVtx[v].Pos.z, plain.AreaVtx[v].Pos.z * scale);
  }
  FreeEffectPoints(&b.Atk);
}

TEST_F(SetUpAction, QuadsAreColouredByTheKindOfAction) {
  TestBattle b;
  Hero(b, "エルミナ");
  struct Case {
    int row;  // -1 the normal attack
    D3DCOLOR top, bottom;
  } cases[] = {{-1, kHarmAreaTop, kHarmAreaBottom}, {0, kHealAreaTop, kHealAreaBottom},
               {2, kHarmAreaTop, kHarmAreaBottom}};
  for (const Case& c : cases) {
    Command cmd = c.row < 0 ? Attack() : Special(c.row);
    b.InitAtack(&b.Atk, &b.lpCharData[0], cmd.block);
    ASSERT_GT(b.Atk.AreaQuadNum, 0);
    // Within each quad, vertices 0 and 1 carry the top colour and vertices 2 and 3 the bottom one.
    for (int q = 0; q < b.Atk.AreaQuadNum; ++q) {
      EXPECT_EQ(b.Atk.AreaVtx[q * 4 + 0].Color, c.top);
      EXPECT_EQ(b.Atk.AreaVtx[q * 4 + 1].Color, c.top);
      EXPECT_EQ(b.Atk.AreaVtx[q * 4 + 2].Color, c.bottom);
      EXPECT_EQ(b.Atk.AreaVtx[q * 4 + 3].Color, c.bottom);
    }
  }
  FreeEffectPoints(&b.Atk);
}

// Without the data files an action has no cues and reaches nobody, whatever the previous action left.
class SetUpWithoutFiles : public InTempDir {
 protected:
  // The null audio backend and null device let battle setup run inside the empty temporary
  // directory.
  void SetUp() override {
    InTempDir::SetUp();
    AudioSetBackend(AudioBackend::Null);
    lpD3DDevice = CreateNullDevice();
  }
  // Undoes SetUp in reverse order and puts the audio backend back on automatic selection.
  void TearDown() override {
    SafeRelease(lpD3DDevice);
    AudioSetBackend(AudioBackend::Auto);
    InTempDir::TearDown();
  }
};

// One case has no files at all; the other has files holding only another unit's cues and another
// area, so the keys this hero asks for are never found.
TEST_F(SetUpWithoutFiles, MissingFilesOrKeysGiveNoCuesAndAnEmptyArea) {
  struct Case {
    const char* label;
    const char* effect;  // null: no file
    const char* atk;
  } cases[] = {
      {"NoFiles", nullptr, nullptr},
      {"OtherUnitAndArea", "ミオ\n攻撃\n1,\n5,0,0,0,0,0,0,128,128,0\n",
       "wave\n#\n4,6,3.0,\n0,2,1, 1,2,1, 1,0,1, 0,0,1,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.effect) Write("DATA/effect.data", c.effect);
    if (c.atk) Write("DATA/atk.data", c.atk);
    TestBattle b;
    b.SetUnits({Fighter(30.0f, 40.0f, false)});
    CopyDataField(b.lpCharData[0].Name, sizeof b.lpCharData[0].Name, "ガルデン");
    b.lpSkill = new SKILL[1]();
    CopyDataField(b.lpSkill[0].Name, sizeof b.lpSkill[0].Name, "攻撃");
    CopyDataField(b.lpSkill[0].AreaName, 16, "slash");
    b.lpSkill[0].AreaScale = 1.0f;
    // Left over from an earlier action.
    b.Atk.lpEffectPoint = new EfectPoint[2]();
    b.Atk.EffectPointNum = 2;
    SquareArea(&b.Atk, 2.0f, 3.0f, 6, ATK_PHYSICAL);
    b.Atk.ReAimFlg = false;
    Command attack = Attack();
    b.InitAtack(&b.Atk, &b.lpCharData[0], attack.block);
    EXPECT_EQ(b.Atk.lpEffectPoint, nullptr);
    EXPECT_EQ(b.Atk.EffectPointNum, 0);
    EXPECT_EQ(b.Atk.AreaQuadNum, 0);
    EXPECT_EQ(b.Atk.AreaRange, 0);
    EXPECT_TRUE(b.Atk.ReAimFlg);
    EXPECT_EQ(b.Atk.ActionPos, b.lpCharData[0].Pos);
    // Nobody can be aimed at.
    b.ActionChar = 0;
    // With no quads and a range of zero, not even the actor itself is marked as a target.
    b.UpdateTargetSelect(&b.Atk, &b.lpCharData[0]);
    b.CollectTargets();
    EXPECT_EQ(b.lpCharData[0].State & ST_TARGET, 0);
  }
}

// The reader must skip the first unit's block, ignore words after the skill key, and read exactly
// the three cues the count names.
TEST(EffectFile, CueFieldsFlagsAndCountsAsWritten) {
  const std::string file =
      "緑スライム\n体当たり\n9,\n0,0,0,0,0,0,0,1,1,0\n"  // another unit's part comes first
      "ガルデン\n攻撃 trailing words are skipped\n"
      "3,\n"
      "22,40,5,3,1,640.0,768.5,128,64,WAV/hit.wav\n"
      "  23,\n1,-2,9,2,0,0,1,1,0\n"  // white space and line breaks before numbers
      "0,51,4,4,7,1,1000,1,1,WAV/123456789012345678.wav\n"  // too long a sound name
      "99,99,9,9,1,0,0,1,1,WAV/never.wav\n";
  ATK atk;
  DataReader r = DataReader::FromBytes(file);
  ASSERT_TRUE(ReadEffectCues(r, "ガルデン", "攻撃", &atk));
  // The count says three, so the fourth cue line, at frame 99, is never read.
  ASSERT_EQ(atk.EffectPointNum, 3);
  const EfectPoint* c = atk.lpEffectPoint;
  EXPECT_EQ(c[0].FrameNo, 22);
  EXPECT_EQ(c[0].EffectNo, 40);
  EXPECT_EQ(c[0].PosType[0], 5);
  EXPECT_EQ(c[0].PosType[1], 3);
  // Animeflg is true only when the file holds exactly 1.
  EXPECT_TRUE(c[0].Animeflg);
  EXPECT_EQ(c[0].UsePos, D3DXVECTOR2(640.0f, 768.5f));
  EXPECT_EQ(c[0].UseSize, D3DXVECTOR2(128.0f, 64.0f));
  EXPECT_STREQ(c[0].SoundName, "WAV/hit.wav");
  EXPECT_EQ(c[1].FrameNo, 23);
  EXPECT_EQ(c[1].EffectNo, 1);
  EXPECT_FALSE(c[1].Animeflg);  // 2 is not 1
  EXPECT_FALSE(c[2].Animeflg);  // nor is 7
  // A sound name longer than the field allows is kept as "0", the no-sound value that the data
  // test also skips.
  EXPECT_STREQ(c[2].SoundName, "0");  // a name past 22 bytes plays nothing
  FreeEffectPoints(&atk);
}

// When the count exceeds the lines present, only complete cue lines are kept, so a line cut short
// is dropped; counts of zero, negative, far too large or not a number give no cues and a null
// pointer.
TEST(EffectFile, CountsBeyondTheCuesPresentOrBelowOneGiveOnlyWholeCues) {
  struct Case {
    const char* body;
    int cues;
  } cases[] = {{"5,\n1,0,0,0,0,0,0,1,1,0\n2,0,0,0,0,0,0,1,1,0\n", 2},
               {"2,\n1,0,0,0,0,0,0,1,1,0\n2,0,0,0,0,0,0,1\n", 1},
               {"0,\n1,0,0,0,0,0,0,1,1,0\n", 0},
               {"-4,\n1,0,0,0,0,0,0,1,1,0\n", 0},
               {"70000,\n1,0,0,0,0,0,0,1,1,0\n", 0},
               {"x\n", 0}};
  for (const Case& c : cases) {
    ATK atk;
    DataReader r = DataReader::FromBytes(std::string("ノエラ\n攻撃\n") + c.body);
    ASSERT_TRUE(ReadEffectCues(r, "ノエラ", "攻撃", &atk));
    EXPECT_EQ(atk.EffectPointNum, c.cues) << c.body;
    EXPECT_EQ(atk.lpEffectPoint == nullptr, c.cues == 0) << c.body;
    FreeEffectPoints(&atk);
  }
}

// 14 quads are declared but 12 are kept; the range 5 and offset 2.0 double to 10 and 4 at scale 2,
// and vertex 44 is quad 11's first corner, with x 11 × 2 = 22 and y 1 unscaled.
TEST(AreaFile, QuadCountIsCutToTwelveAndTheSurplusLinesAreDropped) {
  std::string file = "big\n#\n14,5,2.0,\n";
  for (int q = 0; q < 14; ++q) file += std::to_string(q) + ",1,0, 0,1,0, 0,0,0, 0,0,0, rest of line\n";
  file += "after\n#\n1,3,1.5,\n7,2,0, 0,2,0, 0,0,0, 0,0,0,\n";
  ATK atk;
  DataReader r = DataReader::FromBytes(file);
  ASSERT_TRUE(ReadAttackArea(r, "big", 2.0f, &atk));
  EXPECT_EQ(atk.AreaQuadNum, 12);
  EXPECT_EQ(atk.AreaRange, 10);
  EXPECT_EQ(atk.AreaOffset, D3DXVECTOR3(0.0f, 0.0f, 4.0f));
  EXPECT_EQ(atk.AreaVtx[44].Pos, D3DXVECTOR3(22.0f, 1.0f, 0.0f));  // quad 11, x scaled, y not
  // The reader went past the surplus quads: the next area reads cleanly from here.
  ASSERT_TRUE(ReadAttackArea(r, "after", 1.0f, &atk));
  EXPECT_EQ(atk.AreaQuadNum, 1);
  EXPECT_EQ(atk.AreaVtx[0].Pos, D3DXVECTOR3(7.0f, 2.0f, 0.0f));

  // A negative count gives an empty area, but the read still succeeds because the key was found; a
  // missing key returns false.
  DataReader negative = DataReader::FromBytes("neg\n#\n-3,5,1.0,\n");
  ASSERT_TRUE(ReadAttackArea(negative, "neg", 1.0f, &atk));
  EXPECT_EQ(atk.AreaQuadNum, 0);
  DataReader none = DataReader::FromBytes("neg\n#\n-3,5,1.0,\n");
  EXPECT_FALSE(ReadAttackArea(none, "absent", 1.0f, &atk));
}
