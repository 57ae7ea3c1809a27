// Walking toward a goal, detours around trees, spacing, arrival and the movement allowance; the rays
// that stop the ground cursor and the line of fire.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/battle/battle_fixture.h"

namespace {

int Walk(TestBattle& b, int who, D3DXVECTOR3 goal, int maxSteps) {
  const D3DXVECTOR3 start = b.lpCharData[who].Pos;
  for (int n = 1; n <= maxSteps; ++n) {
    b.UpdateMoving(&b.lpCharData[who], goal, start);
    if (b.lpCharData[who].State & (ST_ARRIVE | ST_MOVED)) return n;
  }
  return -1;
}

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TEST(Walking, TenUnitsWithAllowanceTwelveArriveOnStep24ChargedTheDistanceBeforeTheLastStep) {
  TestBattle b;
  b.SetUnits({Unit(50.0f, 50.0f, false, 12.0f)});
  CHARDATA_2& hero = b.lpCharData[0];
  const D3DXVECTOR3 goal(50.0f, 0.0f, 60.0f);
  ASSERT_EQ(Walk(b, 0, goal, 100), 24);
  EXPECT_EQ(hero.State, ST_ARRIVE);
  EXPECT_EQ(hero.Pos, goal);  // put on the goal itself
  EXPECT_NEAR(hero.MoveUse, 9.6f, 1e-4f);  // 24 single-precision steps of 0.4
  EXPECT_EQ(hero.Rot, 0);

  // A second straight leg ends for the turn on the first step that takes it more than 2.4 from its start.
  hero.State = 0;
  const D3DXVECTOR3 start = hero.Pos;
  const float used = hero.MoveUse;
  const D3DXVECTOR3 far(50.0f, 0.0f, 90.0f);
  for (int n = 1; n <= 20; ++n) {
    b.UpdateMoving(&hero, far, start);
    D3DXVECTOR3 walked = hero.Pos - start;
    const float leg = D3DXVec3Length(&walked);
    if (hero.State & ST_MOVED) {
      EXPECT_GT(leg + used, 12.0f);
      EXPECT_EQ(hero.MoveUse, 0.0f);
      EXPECT_EQ(hero.State & ST_ARRIVE, 0);
      EXPECT_GE(n, 6);
      EXPECT_LE(n, 7);
      return;
    }
    EXPECT_LE(leg + used, 12.0f) << n;
  }
  FAIL() << "the allowance never ran out";
}

TEST(Walking, HeadingPointsAtTheGoalTruncatedToWholeDegrees) {
  struct Case {
    float dx, dz;
    int rot;
  } cases[] = {{10, 0, 90}, {-10, 0, -90}, {0, -10, 180}, {-10, -10, -135}, {10, 20, 26}, {-10, 20, -26}};
  for (const Case& c : cases) {
    TestBattle b;
    b.SetUnits({Unit(100.0f, 100.0f, false, 50.0f)});
    b.UpdateMoving(&b.lpCharData[0], D3DXVECTOR3(100.0f + c.dx, 0.0f, 100.0f + c.dz), b.lpCharData[0].Pos);
    EXPECT_EQ(b.lpCharData[0].Rot, c.rot) << c.dx << " " << c.dz;
  }
}

TEST(Walking, StepFollowsTheGroundHeight) {
  TestBattle b;
  for (auto& col : b.Height)
    for (float& h : col) h = 2.0f;
  b.SetUnits({Unit(50.0f, 50.0f, false, 50.0f)});
  b.UpdateMoving(&b.lpCharData[0], D3DXVECTOR3(50.0f, 2.0f, 70.0f), b.lpCharData[0].Pos);
  EXPECT_FLOAT_EQ(b.lpCharData[0].Pos.y, 2.0f);
}

TEST(Walking, WalkToItsOwnPositionArrivesAtOnceWithoutNaN) {
  TestBattle b;
  b.SetUnits({Unit(30.0f, 30.0f, true), Unit(80.0f, 80.0f, false)});
  b.EnemyNo = 0;
  b.lpCharData[0].MoveUse = 4.0f;
  const D3DXVECTOR3 here = b.lpCharData[0].Pos;
  b.UpdateMoving(&b.lpCharData[0], here, here);
  EXPECT_TRUE(Finite(b.lpCharData[0].Pos));
  EXPECT_EQ(b.lpCharData[0].Pos, here);
  EXPECT_EQ(b.lpCharData[0].State, ST_ARRIVE);
  EXPECT_EQ(b.lpCharData[0].MoveUse, 0.0f);  // an enemy's arrival clears it
}

// A walker at (50, 50) heading for (50, 80), with trees placed around it; the tree trunk is 2 wide.
TEST(Walking, BlockedWalkerTurnsRightThenLeftThenHalfLeftWhileFacingTheGoal) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> trees;
    D3DXVECTOR3 expected;
  } cases[] = {
      {"free", {}, {50.0f, 0.0f, 50.4f}},
      {"ahead blocked: right", {{50.0f, 52.2f}}, {50.4f, 0.0f, 50.0f}},
      {"ahead and right blocked: left", {{50.0f, 52.2f}, {52.0f, 50.0f}}, {49.6f, 0.0f, 50.0f}},
      {"all three blocked: half left", {{50.0f, 52.2f}, {52.0f, 50.0f}, {48.0f, 50.0f}}, {49.717157f, 0.0f, 50.282843f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBattle b;
    b.MakeTree();
    for (auto [x, z] : c.trees) b.AddTree(x, z);
    b.SetUnits({Unit(50.0f, 50.0f, false, 50.0f)});
    b.UpdateMoving(&b.lpCharData[0], D3DXVECTOR3(50.0f, 0.0f, 80.0f), b.lpCharData[0].Pos);
    EXPECT_NEAR(b.lpCharData[0].Pos.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(b.lpCharData[0].Pos.z, c.expected.z, 1e-4f);
    EXPECT_EQ(b.lpCharData[0].Rot, 0);
  }
}

TEST(Walking, WalkerGoesAroundATreeAndStillArrives) {
  TestBattle b;
  b.MakeTree();
  b.AddTree(50.0f, 60.0f);
  b.SetUnits({Unit(50.0f, 50.0f, false, 100.0f)});
  const D3DXVECTOR3 goal(50.0f, 0.0f, 70.0f);
  ASSERT_GT(Walk(b, 0, goal, 400), 0);
  EXPECT_EQ(b.lpCharData[0].Pos, goal);
  EXPECT_EQ(b.lpCharData[0].State, ST_ARRIVE);
}

TEST(Walking, EnemyKeepsThreeFromEveryOtherUnitFallenOnesIncluded) {
  TestBattle b;
  // The walker is unit 1 (EnemyNo); a fallen hero stands 3.3 ahead, so the next step would come within 3.0.
  b.SetUnits({Unit(50.0f, 53.3f, false, 12.0f, false), Unit(50.0f, 50.0f, true, 40.0f)});
  b.EnemyNo = 1;
  b.UpdateMoving(&b.lpCharData[1], D3DXVECTOR3(50.0f, 0.0f, 80.0f), b.lpCharData[1].Pos);
  EXPECT_NEAR(b.lpCharData[1].Pos.x, 50.4f, 1e-4f);  // turned right instead
  EXPECT_NEAR(b.lpCharData[1].Pos.z, 50.0f, 1e-4f);
}

TEST(Walking, HeroIsStoppedWithinTwoOfALiveUnitOnlyAfterSteppingIn) {
  TestBattle b;
  b.SetUnits({Unit(50.0f, 50.0f, false, 40.0f), Unit(50.0f, 55.0f, true), Unit(50.0f, 53.0f, true, 1.0f, false)});
  // The fallen unit at 3.0 ahead does not stop it; the live one at 5.0 does once the hero is within 2.0.
  const int steps = Walk(b, 0, D3DXVECTOR3(50.0f, 0.0f, 80.0f), 100);
  CHARDATA_2& hero = b.lpCharData[0];
  EXPECT_EQ(hero.State, ST_ARRIVE);
  EXPECT_EQ(steps, 8);  // step 8 reaches 53.2, 1.8 from the unit, and is taken back
  EXPECT_NEAR(hero.Pos.z, 52.8f, 1e-4f);
  EXPECT_NEAR(hero.MoveUse, 3.2f, 1e-4f);  // charged the leg up to the step taken back
}

TEST(Walking, HeroEndingNearTheGoalStandsOnItEvenBesideAnotherUnit) {
  TestBattle b;
  // The last step comes within 2.0 of the other unit and is taken back, but it also ends 0.2 from the goal.
  b.SetUnits({Unit(50.0f, 50.0f, false, 40.0f), Unit(51.9f, 60.6f, true)});
  const D3DXVECTOR3 goal(50.0f, 0.0f, 60.2f);
  EXPECT_EQ(Walk(b, 0, goal, 100), 25);
  EXPECT_EQ(b.lpCharData[0].Pos, goal);
  EXPECT_EQ(b.lpCharData[0].State, ST_ARRIVE);
}

TEST(Walking, EnemyArrivingHasNothingCharged) {
  TestBattle b;
  b.SetUnits({Unit(50.0f, 50.0f, true, 20.0f)});
  b.EnemyNo = 0;
  ASSERT_GT(Walk(b, 0, D3DXVECTOR3(50.0f, 0.0f, 56.0f), 100), 0);
  EXPECT_EQ(b.lpCharData[0].State, ST_ARRIVE);
  EXPECT_EQ(b.lpCharData[0].MoveUse, 0.0f);
}

TEST(TreeRays, CursorRayStopsShortOrHoldsOrPasses) {
  TestBattle b;
  b.MakeTree();
  const D3DXVECTOR3 tree(50.0f, 0.0f, 60.0f);  // surface at z = 59
  struct Case {
    const char* what;
    float fromZ, move;
    int flag;
    float dis;
  } cases[] = {
      {"surface within the move", 55.0f, 6.0f, 1, 4.0f},
      {"surface beyond the move", 55.0f, 3.9f, 0, -1.0f},
      {"surface nearer than 1.5", 58.0f, 0.5f, 2, -1.0f},
      {"no move", 58.0f, 0.0f, 0, -1.0f},
      {"moving away", 55.0f, -6.0f, 0, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int flag = 0;
    float dis = -1.0f;
    b.UpdateFowRei(&b.TreeMesh, D3DXVECTOR3(0.0f, 0.0f, c.move), D3DXVECTOR3(50.0f, 0.5f, c.fromZ), tree, &flag, &dis);
    EXPECT_EQ(flag, c.flag);
    EXPECT_FLOAT_EQ(dis, c.dis);
  }
}

TEST(TreeRays, FlagIsNeverLoweredAndTheLastQualifyingTreeSetsTheDistance) {
  TestBattle b;
  b.MakeTree();
  int flag = 0;
  float dis = 0.0f;
  const D3DXVECTOR3 from(50.0f, 0.0f, 50.0f), move(0.0f, 0.0f, 9.0f);
  b.UpdateFowRei(&b.TreeMesh, move, from, D3DXVECTOR3(50.0f, 0.0f, 51.5f), &flag, &dis);  // 0.5 away
  EXPECT_EQ(flag, 2);
  b.UpdateFowRei(&b.TreeMesh, move, from, D3DXVECTOR3(50.0f, 0.0f, 55.0f), &flag, &dis);  // 4 away
  b.UpdateFowRei(&b.TreeMesh, move, from, D3DXVECTOR3(50.0f, 0.0f, 58.0f), &flag, &dis);  // 7 away
  b.UpdateFowRei(&b.TreeMesh, move, from, D3DXVECTOR3(50.0f, 0.0f, 70.0f), &flag, &dis);  // beyond
  EXPECT_EQ(flag, 2);
  EXPECT_FLOAT_EQ(dis, 7.0f);  // the last in order within the move, not the nearest
}

TEST(TreeRays, LineOfFireHitsAnywhereAheadAndIsNeverCleared) {
  TestBattle b;
  b.MakeTree();
  const D3DXVECTOR3 tree(50.0f, 0.0f, 60.0f), from(50.0f, 0.5f, 50.0f);
  int hit = 0;
  b.UpdateAtackRei(&b.TreeMesh, D3DXVECTOR3(0.0f, 0.0f, 1.0f), from, tree, &hit);
  EXPECT_EQ(hit, 1);  // 9 ahead, whatever the length of the direction
  hit = 0;
  b.UpdateAtackRei(&b.TreeMesh, D3DXVECTOR3(0.0f, 0.0f, -5.0f), from, tree, &hit);
  EXPECT_EQ(hit, 0);  // behind the attacker
  hit = 1;
  b.UpdateAtackRei(&b.TreeMesh, D3DXVECTOR3(1.0f, 0.0f, 0.0f), from, tree, &hit);
  EXPECT_EQ(hit, 1);
  hit = 0;
  b.UpdateAtackRei(&b.TreeMesh, D3DXVECTOR3(0.0f, 0.0f, 0.0f), from, tree, &hit);
  EXPECT_EQ(hit, 0);
}

TEST(TreeRays, MissingTreeModelStopsNothing) {
  TestBattle b;  // TreeMesh never loaded
  b.AddTree(50.0f, 51.0f);
  b.SetUnits({Unit(50.0f, 50.0f, false, 12.0f)});
  int flag = 0, hit = 0;
  float dis = 0.0f;
  b.UpdateFowRei(&b.TreeMesh, D3DXVECTOR3(0.0f, 0.0f, 5.0f), D3DXVECTOR3(50.0f, 0.0f, 50.0f), b.TreePos[0], &flag, &dis);
  b.UpdateAtackRei(&b.TreeMesh, D3DXVECTOR3(0.0f, 0.0f, 5.0f), D3DXVECTOR3(50.0f, 0.0f, 50.0f), b.TreePos[0], &hit);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(hit, 0);
  b.UpdateMoving(&b.lpCharData[0], D3DXVECTOR3(50.0f, 0.0f, 60.0f), b.lpCharData[0].Pos);
  EXPECT_NEAR(b.lpCharData[0].Pos.z, 50.4f, 1e-5f);
}
