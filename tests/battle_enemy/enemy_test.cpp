// The enemies' turn: which hero a slime goes for and where it stands to strike, what it does once there, and
// how the turn passes from slime to slime and back to the heroes.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/battle/battle_fixture.h"
#include "tests/support/scripted_input.h"

namespace {

// Skill tables: "slime" has special skills costing 5, 10 and 3 and a normal attack whose
// area would be doubled for a hero; "picky" has them in another order; "still" acts on its own spot; "short"
// reaches a third of a unit.
const char kSkills[] =
    "# skill tables\n\n"
    "slime\n#name pw,co, area sc,ty,mu\n"
    "bite 1.2,0, box 2.0,0,0,1,5, x\n"
    "spitA 1.1,5, box 1.0,1,0,2,6, x\n"
    "spitB 1.1,10, box 1.0,1,1,2,6, x\n"
    "spitC 1.1,3, box 1.5,1,0,2,6, x\n\n"
    "picky\n#name pw,co, area sc,ty,mu\n"
    "bite 1.2,0, box 1.0,0,0,1,5, x\n"
    "spitA 1.1,3, box 1.0,1,0,2,6, x\n"
    "spitB 1.1,10, box 1.0,1,0,2,6, x\n"
    "spitC 1.1,5, box 1.0,1,0,2,6, x\n\n"
    "still\n#name pw,co, area sc,ty,mu\n"
    "bite 1.2,0, dot 1.0,0,0,1,5, x\n\n"
    "short\n#name pw,co, area sc,ty,mu\n"
    "bite 1.2,0, stub 1.0,0,0,1,5, x\n";

// "box": four walls of a square 10 wide around a centre 10 ahead of the actor, looked for within 12.
const char kAreas[] =
    "box\n#quads range reach\n"
    "4, 12, 10.0,\n"
    "-5.0,-2.0,5.0, 5.0,-2.0,5.0, 5.0,4.0,5.0, -5.0,4.0,5.0,\n"
    "-5.0,-2.0,-5.0, 5.0,-2.0,-5.0, 5.0,4.0,-5.0, -5.0,4.0,-5.0,\n"
    "5.0,-2.0,-5.0, 5.0,-2.0,5.0, 5.0,4.0,5.0, 5.0,4.0,-5.0,\n"
    "-5.0,-2.0,-5.0, -5.0,-2.0,5.0, -5.0,4.0,5.0, -5.0,4.0,-5.0,\n"
    "dot\n#quads range reach\n"
    "0, 0, 0.0,\n"
    "stub\n#quads range reach\n"
    "0, 0, 0.3,\n";

struct Placed {
  float x, z;
  bool enemy;
  bool live = true;
  int rot = 0;
  const char* name = "slime";
  int16_t sp = 0;
  float move = 50.0f;
};

CHARDATA_2 Make(const Placed& p) {
  CHARDATA_2 u = Unit(p.x, p.z, p.enemy, p.move, p.live);
  u.Rot = p.rot;
  std::strncpy(u.Name, p.name, sizeof u.Name - 1);
  const std::string name = p.name;
  u.SkillNum = (name == "slime" || name == "picky") ? 3 : 0;
  u.SP = p.sp;
  u.Radius = 3.0f;
  u.lpSkinMesh = new SkinMesh;
  return u;
}

D3DXVECTOR3 At(float x, float z) { return D3DXVECTOR3(x, 0.0f, z); }

class EnemyTurn : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    Write("DATA/skillList.data", kSkills);
    Write("DATA/atk.data", kAreas);
    lpD3DDevice = CreateNullDevice();
    ScriptedInput::Reset();
    WinX = 400;
    WinY = 300;
  }
  void TearDown() override {
    ScriptedInput::Reset();
    lpD3DDevice->Release();
    lpD3DDevice = nullptr;
    InTempDir::TearDown();
  }

  // A battle in the enemies' turn with the given units, the action reach as the areas give it.
  static void Prepare(TestBattle& b, const std::vector<Placed>& units, float reach = 10.0f) {
    b.CharNum = static_cast<int>(units.size());
    b.lpCharData = new CHARDATA_2[b.CharNum];
    for (int i = 0; i < b.CharNum; ++i) b.lpCharData[i] = Make(units[i]);
    b.Input.lpBt = &b;
    b.TarnFlg = true;
    b.Phase = PHASE_ENEMY;
    b.Atk.AreaOffset = D3DXVECTOR3(0.0f, 0.0f, reach);
  }

  // Runs the acting enemy's walk to its end; false if it does not end.
  static bool WalkToTheEnd(TestBattle& b, int who) {
    b.EnemyNo = static_cast<int16_t>(who);
    for (int n = 0; n < 500; ++n) {
      b.UpdateEnemyPos(&b.lpCharData[who]);
      EXPECT_EQ(b.lpSkill, nullptr);
      if (b.EnemyStep == ENEMY_STEP_ACT) return true;
    }
    return false;
  }
};

// ---- The enemy rules: the hero and the spot ----

struct GoalCase {
  const char* label;
  std::vector<Placed> units;
  int actor;
  int hero;        // -1: no hero qualifies
  float gx, gz;    // expected goal when a hero qualifies
  float reach = 10.0f;
};

void PrintTo(const GoalCase& c, std::ostream* os) { *os << c.label; }

class GoalChoice : public EnemyTurn, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalChoice, NearestLiveHeroWithinEightyAndTheFirstFreeSpotBehindIt) {
  const GoalCase& c = GetParam();
  TestBattle b;
  // The ground rises toward +x, so that a goal's height is the ground's at its own spot.
  for (int ix = 0; ix <= kFieldCells; ++ix)
    for (int iz = 0; iz <= kFieldCells; ++iz) b.Height[ix][iz] = 0.5f * static_cast<float>(ix);
  Prepare(b, c.units, c.reach);
  for (int i = 0; i < b.CharNum; ++i) b.UpdateGroundRei(&b.lpCharData[i].Pos);
  const D3DXVECTOR3 stale(3.0f, 0.0f, 4.0f);
  b.EnemyLookPos = stale;
  CHARDATA_2* actor = &b.lpCharData[c.actor];
  b.EnemyNo = static_cast<int16_t>(c.actor);

  b.InitEnemyMovePos(actor);

  EXPECT_EQ(b.SavePos, actor->Pos);
  if (c.hero < 0) {
    EXPECT_EQ(b.EnemyMovePos, actor->Pos);  // stays where it is
    EXPECT_EQ(b.EnemyLookPos, stale);
  } else {
    EXPECT_EQ(b.EnemyLookPos, b.lpCharData[c.hero].Pos);
    EXPECT_NEAR(b.EnemyMovePos.x, c.gx, 2e-3f);
    EXPECT_NEAR(b.EnemyMovePos.z, c.gz, 2e-3f);
    EXPECT_EQ(b.EnemyMovePos.y, GroundHeight(b.Height, b.EnemyMovePos.x, b.EnemyMovePos.z));
  }
  b.FreeSkillTable();
}

// A hero at the field's corner with its back to it: the first spots behind it lie off the field.
const float kCornerX = 195.0f + 10.0f * 0.25881904f;  // 165 degrees round from +z
const float kCornerZ = 195.0f - 10.0f * 0.96592583f;

INSTANTIATE_TEST_SUITE_P(
    Cases, GoalChoice,
    ::testing::Values(
        GoalCase{"NearerOfTwoHeroes", {{100, 100, false}, {130, 130, false}, {100, 60, true}}, 2, 0, 100, 90},
        GoalCase{"EqualDistanceGoesToTheEarlierUnit",
                 {{140, 100, false}, {60, 100, false}, {100, 100, true}}, 2, 0, 140, 90},
        GoalCase{"HeroExactlyEightyAwayIsIgnored", {{100, 180, false}, {100, 100, true}}, 1, -1, 0, 0},
        GoalCase{"HeroJustInsideEighty", {{100, 179.5f, false}, {100, 100, true}}, 1, 0, 100, 169.5f},
        GoalCase{"FallenHeroIsIgnored", {{100, 105, false, false}, {100, 140, false}, {100, 100, true}}, 2, 1,
                 100, 130},
        GoalCase{"SlimesAreNotGoneFor", {{100, 100, true}, {120, 100, true}}, 0, -1, 0, 0},
        GoalCase{"HeroFacingEastIsApproachedFromTheWest", {{100, 100, false, true, 90}, {60, 100, true}}, 1, 0,
                 90, 100},
        GoalCase{"TakenSpotMovesThirtyDegreesOn",
                 {{100, 100, false}, {100, 88, true}, {100, 40, true}}, 2, 0, 95, 100 - 8.6602540f},
        GoalCase{"FallenUnitStillTakesTheSpot",
                 {{100, 100, false}, {100, 88, true, false}, {100, 40, true}}, 2, 0, 95, 100 - 8.6602540f},
        GoalCase{"OffTheFieldSpotsAreSkipped", {{195, 195, false, true, -135}, {150, 150, true}}, 1, 0, kCornerX,
                 kCornerZ},
        GoalCase{"NoReachStaysPut", {{100, 100, false}, {100, 60, true, true, 0, "still"}}, 1, 0, 100, 60, 0.0f},
        // Just off the field's edge with a short reach pointing inward: the rings come back onto the field,
        // and the first spot clear of the hero is straight ahead of it.
        GoalCase{"RingsComeBackOntoTheField",
                 {{200, 100, false, true, 90}, {150, 100, true, true, 0, "short"}}, 1, 0, 200 - 0.3f * 15 - 0.6f,
                 100, 0.3f}),
    [](const ::testing::TestParamInfo<GoalCase>& info) { return std::string(info.param.label); });

// The data's headings are checked before a battle, but a heading the rules are handed as it is, however
// large, still turns the enemy to a spot at its reach from the hero, without overflowing on the way.
TEST_F(EnemyTurn, AHeadingNearTwoToThe31StillGivesASpotAtTheReach) {
  TestBattle b;
  Prepare(b, {{100, 100, false, true, 2147483647}, {100, 60, true}});
  b.EnemyNo = 1;
  b.InitEnemyMovePos(&b.lpCharData[1]);
  const D3DXVECTOR3 apart(b.EnemyMovePos.x - 100.0f, 0.0f, b.EnemyMovePos.z - 100.0f);
  EXPECT_NEAR(D3DXVec3Length(&apart), 10.0f, 1e-3f);
  b.FreeSkillTable();
}

TEST_F(EnemyTurn, EverySpotNearTheHeroTakenLeavesTheEnemyWhereItStandsFacingTheHero) {
  // The hero in the corner with its back to it; fallen slimes cover the corner so densely that no spot the
  // rings offer on the field is free, and farther rings lie wholly off it.
  std::vector<Placed> units = {{200, 200, false, true, -135}, {150, 150, true}};
  for (int x = 160; x <= 200; x += 5)
    for (int z = 160; z <= 200; z += 5) units.push_back({float(x), float(z), true, false});
  TestBattle b;
  Prepare(b, units);
  b.EnemyNo = 1;
  b.InitEnemyMovePos(&b.lpCharData[1]);
  EXPECT_EQ(b.EnemyMovePos, At(150, 150));
  EXPECT_EQ(b.EnemyLookPos, At(200, 200));

  // It then turns to the hero from where it stands.
  b.EnemyStep = ENEMY_STEP_MOVE;
  ASSERT_TRUE(WalkToTheEnd(b, 1));
  b.UpdateEnemyPos(&b.lpCharData[1]);
  EXPECT_EQ(b.lpCharData[1].Pos, At(150, 150));
  EXPECT_GE(b.lpCharData[1].Rot, 44);
  EXPECT_LE(b.lpCharData[1].Rot, 45);
  b.FreeSkillTable();
}

// ---- The enemy rules: the action ----

struct SkillCase {
  const char* name;
  int16_t sp;
  int menu[4];
};

TEST_F(EnemyTurn, UsesTheLastSpecialSkillCostingLessThanItsSpElseTheAttack) {
  const SkillCase cases[] = {
      {"slime", 10, {1, 2, 2, 1}},  // costs 5, 10, 3: the last row it can more than pay
      {"slime", 3, {1, 1, 0, 1}},   // an SP equal to the cheapest cost is not enough
      {"slime", 0, {1, 1, 0, 1}},
      {"picky", 5, {1, 2, 0, 1}},   // costs 3, 10, 5
      {"picky", 6, {1, 2, 2, 1}},
      {"picky", 11, {1, 2, 2, 1}},
  };
  for (const SkillCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " SP " + std::to_string(c.sp));
    TestBattle b;
    Prepare(b, {{100, 100, false}, {100, 60, true, true, 0, c.name, c.sp}});
    b.Menuflg[2] = 7;
    b.EnemyNo = 1;
    b.InitEnemyMovePos(&b.lpCharData[1]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Menuflg[i], c.menu[i]) << i;
    b.FreeSkillTable();
  }
}

TEST_F(EnemyTurn, SetUpTakesTheChosenRecordAndKeepsTheAreaAsTheDataGivesIt) {
  struct Case {
    int menu[4];
    int anime;
    const char* skill;
    bool multi;
  } cases[] = {
      {{1, 1, 0, 1}, 4, "bite", false},   // its scale of 2 is a hero's matter
      {{1, 2, 1, 1}, 6, "spitB", true},
      {{1, 2, 2, 1}, 7, "spitC", false},  // scale 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    TestBattle b;
    Prepare(b, {{100, 100, true}});
    ASSERT_TRUE(b.InitSkildataLoad(&b.lpCharData[0]));
    const float scales[4] = {b.lpSkill[0].AreaScale, b.lpSkill[1].AreaScale, b.lpSkill[2].AreaScale,
                             b.lpSkill[3].AreaScale};
    int menu[4] = {c.menu[0], c.menu[1], c.menu[2], c.menu[3]};
    b.InitEnemyAtack(&b.Atk, &b.lpCharData[0], menu);
    EXPECT_EQ(b.Atk.AnimeNo, c.anime);
    EXPECT_STREQ(b.Atk.SkillName, c.skill);
    EXPECT_EQ(b.Atk.MultiFlg, c.multi);
    EXPECT_EQ(b.Atk.AreaRange, 12);
    EXPECT_EQ(b.Atk.AreaOffset, D3DXVECTOR3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(b.Atk.AreaQuadNum, 4);
    EXPECT_EQ(b.Atk.AreaVtx[0].Pos, D3DXVECTOR3(-5.0f, -2.0f, 5.0f));
    EXPECT_TRUE(b.Atk.ReAimFlg);
    // The table the heroes' set-up reads is left as loaded.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.lpSkill[i].AreaScale, scales[i]);
    b.FreeSkillTable();
  }
}

// ---- One enemy's walk and action ----

struct StrikeCase {
  const char* label;
  // Changes after the walk and before the aim: unit index and where it then stands (live or fallen).
  struct Move {
    int who;
    float x, z;
    bool live;
  };
  std::vector<Move> moves;
  bool strikes;
  std::vector<int> targets;
  bool actionView = false;
};

void PrintTo(const StrikeCase& c, std::ostream* os) { *os << c.label; }

class Strike : public EnemyTurn, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(Strike, StrikesOnlyWhenTheAreaHoldsAHeroAndNoSlime) {
  const StrikeCase& c = GetParam();
  TestBattle b;
  // 0: the hero it goes for; 1: the slime that acts (single-target attack); 2: another slime; 3: another hero.
  Prepare(b, {{100, 100, false}, {100, 70, true}, {30, 30, true}, {30, 170, false}});
  b.BattleCamera = c.actionView;
  ASSERT_TRUE(WalkToTheEnd(b, 1));
  EXPECT_EQ(b.lpCharData[1].Pos, At(100, 90));  // ten behind the hero
  EXPECT_EQ(b.EnemyNo, 1);
  for (const StrikeCase::Move& m : c.moves) {
    b.lpCharData[m.who].Pos = At(m.x, m.z);
    b.lpCharData[m.who].LiveFlg = m.live ? 1 : 0;
  }

  b.UpdateEnemyPos(&b.lpCharData[1]);

  EXPECT_EQ(b.lpSkill, nullptr);
  EXPECT_EQ(b.lpCharData[1].Rot, 0);  // facing the hero
  EXPECT_EQ(b.Camera, c.actionView ? CAMERA_ACTION : CAMERA_ACTOR);
  std::vector<int> targets;
  for (int i = 0; i < b.CharNum; ++i)
    if (b.lpCharData[i].State & ST_TARGET) targets.push_back(i);
  EXPECT_EQ(targets, c.targets);
  if (c.strikes) {
    EXPECT_EQ(b.Phase, PHASE_ACTION);
    EXPECT_TRUE(b.lpCharData[1].State & ST_ACTING);
    EXPECT_EQ(b.Atk.AnimeNo, 4);
    EXPECT_EQ(b.EnemyNo, 1);  // the damage display moves on
  } else {
    EXPECT_EQ(b.Phase, PHASE_ENEMY);
    EXPECT_FALSE(b.lpCharData[1].State & ST_ACTING);
    EXPECT_EQ(b.EnemyNo, 2);
    EXPECT_EQ(b.EnemyStep, ENEMY_STEP_MOVE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Strike,
    ::testing::Values(
        StrikeCase{"HeroInTheArea", {}, true, {0}, true},
        StrikeCase{"SlimeInTheAreaHoldsItBack", {{2, 97, 102, true}}, false, {}},
        StrikeCase{"FallenSlimeInTheAreaDoesNot", {{2, 97, 102, false}}, true, {0}},
        StrikeCase{"HeroWhoseBodyOnlyReachesInIsMissed", {{0, 106, 100, true}}, false, {}},
        StrikeCase{"SingleTargetAttackHitsEveryHeroInTheArea", {{3, 103, 98, true}}, true, {0, 3}}),
    [](const ::testing::TestParamInfo<StrikeCase>& info) { return std::string(info.param.label); });

TEST_F(EnemyTurn, WalkEndsWhenTheAllowanceIsUsedUpWithTheMouseCentred) {
  TestBattle b;
  Prepare(b, {{100, 100, false}, {100, 40, true, true, 0, "slime", 0, 5.0f}});
  SetCursorPos(10, 10);
  b.EnemyNo = 1;
  int frames = 0;
  while (b.EnemyStep == ENEMY_STEP_MOVE && frames < 100) {
    b.UpdateEnemyPos(&b.lpCharData[1]);
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(b.EnemyMovePos, At(100, 90));
      EXPECT_EQ(b.SavePos, At(100, 40));
    }
  }
  EXPECT_EQ(frames, 13);  // the first step that takes it more than 5 from its start
  EXPECT_TRUE(b.lpCharData[1].State & ST_MOVED);
  EXPECT_NEAR(b.lpCharData[1].Pos.z, 45.2f, 1e-4f);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 300);
  // Far short of the hero, it aims at nothing and its turn is over.
  b.UpdateEnemyPos(&b.lpCharData[1]);
  EXPECT_EQ(b.EnemyNo, 2);
  EXPECT_EQ(b.Phase, PHASE_ENEMY);
}

TEST_F(EnemyTurn, WithoutAHeroInSightItKeepsItsHeadingInsteadOfTurningToAnotherEnemysHero) {
  TestBattle b;
  Prepare(b, {{20, 20, false}, {150, 150, true, true, 77}});
  b.EnemyLookPos = At(20, 20);  // left by an earlier enemy's rules
  ASSERT_TRUE(WalkToTheEnd(b, 1));
  const int afterWalk = b.lpCharData[1].Rot;
  b.UpdateEnemyPos(&b.lpCharData[1]);
  EXPECT_EQ(b.lpCharData[1].Rot, afterWalk);
  EXPECT_EQ(b.lpCharData[1].Pos, At(150, 150));
  EXPECT_EQ(b.EnemyNo, 2);
}

// ---- The driver ----

TEST_F(EnemyTurn, EachLiveSlimeInTurnThenTheHeroesTurnBegins) {
  TestBattle b;
  // A fallen hero, a live one, and slimes out of its sight, two of them fallen between live ones.
  Prepare(b, {{10, 10, false, false},
              {20, 20, false},
              {180, 180, true},
              {170, 20, true, false},
              {175, 30, true, false},
              {190, 100, true}});
  b.TarnCount = 5;
  for (int i = 0; i < b.CharNum; ++i) {
    b.lpCharData[i].State = ST_ACTED | ST_ARRIVE;
    b.lpCharData[i].MoveUse = 3.0f;
  }
  b.lpCharData[2].State = 0;
  b.lpCharData[5].State = 0;

  struct Seen {
    int enemyNo, actionChar, phase;
  };
  std::vector<Seen> seen;
  for (int n = 0; n < 20 && b.Phase == PHASE_ENEMY; ++n) {
    b.Input.Input_9();
    seen.push_back({b.EnemyNo, b.ActionChar, b.Phase});
  }
  // One frame for each unit passed over, two for each slime (its walk, which ends at once, and its aim),
  // then the hand-back.
  const std::vector<Seen> expected = {{1, -1, PHASE_ENEMY}, {2, -1, PHASE_ENEMY}, {2, 2, PHASE_ENEMY},
                                      {3, 2, PHASE_ENEMY},  {4, 2, PHASE_ENEMY},  {5, 2, PHASE_ENEMY},
                                      {5, 5, PHASE_ENEMY},  {6, 5, PHASE_ENEMY},  {0, 5, PHASE_SELECT}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].enemyNo, expected[i].enemyNo);
    EXPECT_EQ(seen[i].actionChar, expected[i].actionChar);
    EXPECT_EQ(seen[i].phase, expected[i].phase);
  }
  EXPECT_EQ(b.CutInNo, CUTIN_PLAYER);
  EXPECT_FALSE(b.TarnFlg);
  EXPECT_EQ(b.TarnCount, 6);
  EXPECT_EQ(b.Camera, CAMERA_TO_CURSOR);
  EXPECT_EQ(b.CursorPos, At(20, 20));  // the first hero standing
  for (int i = 0; i < b.CharNum; ++i) {
    EXPECT_EQ(b.lpCharData[i].State, 0) << i;
    EXPECT_EQ(b.lpCharData[i].MoveUse, 0.0f) << i;
  }
}

TEST_F(EnemyTurn, NothingMovesWhileACutInRunsOrInTheHeroesTurn) {
  struct Case {
    bool tarn;
    int cutIn;
  } cases[] = {{true, CUTIN_ENEMY}, {true, CUTIN_PLAYER}, {false, CUTIN_NONE}};
  for (const Case& c : cases) {
    TestBattle b;
    Prepare(b, {{20, 20, false}, {100, 100, true}});
    b.TarnFlg = c.tarn;
    b.CutInNo = c.cutIn;
    for (int n = 0; n < 5; ++n) b.Input.Input_9();
    EXPECT_EQ(b.EnemyNo, 0);
    EXPECT_EQ(b.ActionChar, -1);
    EXPECT_EQ(b.Phase, PHASE_ENEMY);
  }
}

TEST_F(EnemyTurn, CKeyTogglesTheActionViewOnItsReleaseOncePerIndicatorFlip) {
  TestBattle b;
  Prepare(b, {{20, 20, false}, {100, 100, true}});
  b.CutInNo = CUTIN_ENEMY;  // the key is read even while the banner runs
  auto frame = [&](bool cDown) {
    ScriptedInput::Set('C', cDown);
    b.Input.Input_9();
  };
  frame(true);
  EXPECT_FALSE(b.BattleCamera);
  frame(false);
  EXPECT_TRUE(b.BattleCamera);
  EXPECT_TRUE(b.Input.CameraChangeFlg);
  // While the indicator still shows the change, a further release waits.
  frame(true);
  frame(false);
  EXPECT_TRUE(b.BattleCamera);
  EXPECT_TRUE(b.Input.CDown);
  b.Input.CameraChangeFlg = false;
  frame(false);
  EXPECT_FALSE(b.BattleCamera);
}

}  // namespace
