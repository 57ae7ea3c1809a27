// Placing the area by the actor's heading, the in-area test, the line of fire, and the collection of
// targets while a hero aims.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/battle_actions/action_fixture.h"

namespace {

// Actor 0 at (100, 0, 100); the area a square of half side 2 whose centre lies 3 ahead.
void Aim(TestBattle& b, int16_t type, int rot = 0) {
  // The actor is made the acting unit and given the heading before the area is built, because
  // UpdateTargetSelect places the area from that heading.
  b.ActionChar = 0;
  b.lpCharData[0].Rot = rot;
  SquareArea(&b.Atk, 2.0f, 3.0f, 6, type);
  // The first call after SquareArea places the area even when the heading matches, as the rot 0
  // case below shows.
  b.UpdateTargetSelect(&b.Atk, &b.lpCharData[0]);
}

bool Target(const CHARDATA_2& u) { return (u.State & ST_TARGET) != 0; }
bool Candidate(const CHARDATA_2& u) { return (u.State & ST_CANDIDATE) != 0; }

}  // namespace

// Heading 0 faces +z and 90 faces +x, so the centre lands at (100 + 3 sin rot, 100 + 3 cos rot);
// for example, rot 90 gives (103, 100).
TEST(AreaPlacing, FollowsTheHeadingOnlyWhenItChangesOrIsAskedFor) {
  TestBattle b;
  b.SetUnits({Fighter(100.0f, 100.0f, false)});
  CHARDATA_2& actor = b.lpCharData[0];
  struct Case {
    int rot;
    float x, z;
  } cases[] = {{0, 100.0f, 103.0f}, {90, 103.0f, 100.0f}, {180, 100.0f, 97.0f}, {-90, 97.0f, 100.0f}};
  for (const Case& c : cases) {
    Aim(b, ATK_PHYSICAL, c.rot);
    // Placing the area consumes the re-aim request, so later calls move it only on a turn.
    EXPECT_FALSE(b.Atk.ReAimFlg);
    EXPECT_EQ(b.Atk.AreaRot, c.rot);
    EXPECT_NEAR(b.Atk.ActionPos.x, c.x, 1e-5f) << c.rot;
    EXPECT_NEAR(b.Atk.ActionPos.z, c.z, 1e-5f) << c.rot;
  }
  // Walking without turning or a request leaves the area behind; a turn brings it along.
  actor.Pos = D3DXVECTOR3(110.0f, 0.0f, 100.0f);
  // The heading is still -90 from the last case, equal to AreaRot, so the centre stays at x 97
  // although the actor now stands at x 110.
  b.UpdateTargetSelect(&b.Atk, &actor);
  EXPECT_NEAR(b.Atk.ActionPos.x, 97.0f, 1e-5f);
  // The heading now differs from AreaRot, so the area is re-placed 3 ahead of the new position, at
  // (110, 103).
  actor.Rot = 0;
  b.UpdateTargetSelect(&b.Atk, &actor);
  EXPECT_NEAR(b.Atk.ActionPos.x, 110.0f, 1e-5f);
  EXPECT_NEAR(b.Atk.ActionPos.z, 103.0f, 1e-5f);
}

struct InAreaCase {
  const char* label;
  D3DXVECTOR3 pos;  // of the tested unit; the area's centre is (100, 0, 103)
  int16_t type;
  bool inside;
};
// Gives gtest the case label, so failures name the case instead of dumping its bytes.
void PrintTo(const InAreaCase& c, std::ostream* os) { *os << c.label; }

class InArea : public ::testing::TestWithParam<InAreaCase> {};

TEST_P(InArea, CentreTest) {
  const InAreaCase& c = GetParam();
  TestBattle b;
  b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(0.0f, 0.0f, true)});
  b.lpCharData[1].Pos = c.pos;
  b.lpCharData[1].State = ST_TARGET;  // left over: the test decides afresh
  Aim(b, c.type);
  // Only unit 1 is checked, so its flag reflects this one call and not the leftover ST_TARGET.
  b.UpdateTargetChack(&b.Atk, &b.lpCharData[0], &b.lpCharData[1], D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(Target(b.lpCharData[1]), c.inside);
}

// With the centre at (100, 103) and half side 2, the square spans x 98 to 102 and z 101 to 105, so
// z 105.5 lies past the far side and x 103 lies beside it. Physical attacks also need the height
// within 3 either way, inclusive at exactly 3. Magic and heal ignore height.
INSTANTIATE_TEST_SUITE_P(
    Cases, InArea,
    ::testing::Values(
        InAreaCase{"Inside", {101.0f, 0.0f, 103.5f}, ATK_PHYSICAL, true},
        InAreaCase{"InsideNearACorner", {101.9f, 0.0f, 104.5f}, ATK_PHYSICAL, true},
        InAreaCase{"BeyondTheFarSide", {101.0f, 0.0f, 105.5f}, ATK_PHYSICAL, false},
        InAreaCase{"BesideTheArea", {103.0f, 0.0f, 103.0f}, ATK_PHYSICAL, false},
        InAreaCase{"DiagonallyOutside", {102.5f, 0.0f, 105.5f}, ATK_PHYSICAL, false},
        // Straight ahead of the centre counts as inside however far away.
        InAreaCase{"SameXFarAway", {100.0f, 0.0f, 150.0f}, ATK_PHYSICAL, true},
        InAreaCase{"SameXBehindTheActor", {100.0f, 0.0f, 60.0f}, ATK_MAGIC, true},
        InAreaCase{"OnTheCentre", {100.0f, 0.0f, 103.0f}, ATK_HEAL, true},
        InAreaCase{"PhysicalExactlyThreeAbove", {101.0f, 3.0f, 103.0f}, ATK_PHYSICAL, true},
        InAreaCase{"PhysicalExactlyThreeBelow", {101.0f, -3.0f, 103.0f}, ATK_PHYSICAL, true},
        InAreaCase{"PhysicalJustTooHigh", {101.0f, 3.01f, 103.0f}, ATK_PHYSICAL, false},
        InAreaCase{"PhysicalJustTooLow", {101.0f, -3.01f, 103.0f}, ATK_PHYSICAL, false},
        InAreaCase{"MagicAnyHeight", {101.0f, 40.0f, 103.0f}, ATK_MAGIC, true},
        InAreaCase{"HealAnyDepth", {101.0f, -40.0f, 103.0f}, ATK_HEAL, true}),
    [](const ::testing::TestParamInfo<InAreaCase>& info) { return std::string(info.param.label); });

// At heading 90 the square spans x 101 to 105 and z 98 to 102.
TEST(InAreaTurned, TheAreaTurnsWithTheActor) {
  TestBattle b;
  b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(104.5f, 0.0f, true), Fighter(101.0f, 103.5f, true)});
  // Unit 1 ends at (104.5, 101), inside the turned square; unit 2 at (101, 103.5) would only be
  // inside the unturned one.
  b.lpCharData[1].Pos.z = 101.0f;
  Aim(b, ATK_PHYSICAL, 90);  // centre (103, 0, 100)
  for (int i = 1; i <= 2; ++i)
    b.UpdateTargetChack(&b.Atk, &b.lpCharData[0], &b.lpCharData[i], D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(Target(b.lpCharData[1]));
  EXPECT_FALSE(Target(b.lpCharData[2]));  // where the area lay before the turn
}

// The actor stands at (100, 100) and the target at (100.5, 104). A tree at z 101.5 stands between
// them, while one at z 108 stands past the target.
TEST(LineOfFire, ATreeBetweenBlocksATreeBehindDoesNot) {
  struct Case {
    float treeZ;
    bool target;
  } cases[] = {{101.5f, false}, {108.0f, true}};
  for (const Case& c : cases) {
    TestBattle b;
    b.MakeTree();
    b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(100.5f, 104.0f, true)});
    b.AddTree(100.3f, c.treeZ);
    Aim(b, ATK_PHYSICAL);
    b.UpdateTargetChack(&b.Atk, &b.lpCharData[0], &b.lpCharData[1], D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Target(b.lpCharData[1]), c.target) << c.treeZ;
  }
}

TEST(Collection, BodyReachingIntoTheAreaMakesATarget) {
  TestBattle b;
  // Centre 0.6 beyond the far side, radius 1: the edge point lies inside.
  b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(101.0f, 105.6f, true, 100, 1.0f),
              Fighter(98.5f, 105.6f, true, 100, 0.3f)});
  // Unit 1's nearest edge reaches z 104.6, inside the far side at 105, while unit 2's reaches only
  // 105.3.
  Aim(b, ATK_PHYSICAL);
  // With MultiFlg set, every unit that qualifies becomes a target, not one chosen by TargetNo.
  b.Atk.MultiFlg = true;
  b.CollectTargets();
  EXPECT_TRUE(Target(b.lpCharData[1]));
  EXPECT_FALSE(Target(b.lpCharData[2]));  // a thin body does not reach
}

TEST(Collection, HealingTakesTheActorAttacksNever) {
  for (int16_t type : {ATK_PHYSICAL, ATK_MAGIC, ATK_HEAL}) {
    TestBattle b;
    // The actor, a fellow hero and an enemy in a self-centred area, and an enemy outside it.
    b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(101.0f, 101.5f, false), Fighter(99.0f, 98.7f, true),
                Fighter(120.0f, 120.0f, true)});
    // Both flags start set, so the checks show CollectTargets clearing them and not merely leaving
    // them unset.
    b.lpCharData[0].State = ST_TARGET | ST_CANDIDATE;
    b.ActionChar = 0;
    // Half side 3 at distance 0 centres the square on the actor, spanning 97 to 103 on both axes,
    // which holds units 1 and 2 but not unit 3 at 120.
    SquareArea(&b.Atk, 3.0f, 0.0f, 6, type);
    b.Atk.MultiFlg = true;
    b.UpdateTargetSelect(&b.Atk, &b.lpCharData[0]);
    b.CollectTargets();
    SCOPED_TRACE(type);
    EXPECT_EQ(Target(b.lpCharData[0]), type == ATK_HEAL);
    EXPECT_FALSE(Candidate(b.lpCharData[0]));
    EXPECT_TRUE(Target(b.lpCharData[1]));  // no side is spared
    EXPECT_TRUE(Target(b.lpCharData[2]));
    EXPECT_FALSE(Target(b.lpCharData[3]));
  }
}

TEST(Collection, FallenAndFarUnitsAreNoTargets) {
  TestBattle b;
  b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(100.5f, 103.0f, true), Fighter(100.0f, 140.0f, true)});
  b.lpCharData[1].LiveFlg = 0;
  b.lpCharData[1].State = ST_TARGET;
  // Both units start marked as targets, so the test shows the flags being cleared.
  b.lpCharData[2].State = ST_TARGET;  // straight ahead, but beyond the range
  Aim(b, ATK_PHYSICAL);
  b.Atk.MultiFlg = true;
  b.CollectTargets();
  EXPECT_FALSE(Target(b.lpCharData[1]));
  EXPECT_FALSE(Target(b.lpCharData[2]));
}

TEST(Collection, SingleTargetKeepsTheChosenNumberTheOthersBecomeCandidates) {
  struct Case {
    int16_t targetNo;
    int chosen;  // unit index, -1 none
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, -1}};
  for (const Case& c : cases) {
    TestBattle b;
    b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(99.0f, 102.5f, true), Fighter(100.5f, 103.0f, false),
                Fighter(101.0f, 104.2f, true)});
    b.TargetNo = c.targetNo;
    Aim(b, ATK_PHYSICAL);
    b.Atk.MultiFlg = false;
    b.CollectTargets();
    SCOPED_TRACE(c.targetNo);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(Target(b.lpCharData[i]), i == c.chosen) << i;
      EXPECT_EQ(Candidate(b.lpCharData[i]), i != c.chosen) << i;
    }
  }
}

TEST(Collection, ALoneUnitInASingleTargetAreaIsTheTargetWhateverTheNumber) {
  TestBattle b;
  b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(100.5f, 103.0f, true)});
  // In the three-unit case above, a number past the last unit picks nothing, but with a single
  // unit in the area, number 2 still picks it.
  b.TargetNo = 2;
  Aim(b, ATK_PHYSICAL);
  b.CollectTargets();
  EXPECT_TRUE(Target(b.lpCharData[1]));
  EXPECT_FALSE(Candidate(b.lpCharData[1]));
}
