// Choosing a walk's destination, walking, aiming (turning, stepping, choosing the target, starting or
// cancelling the action), the action itself and the phases that take no input.
#include <string>
#include <vector>

#include "tests/battle_input/input_fixture.h"

namespace {

// Builds a point on the ground plane at height 0 from the field's x and z.
D3DXVECTOR3 At(float x, float z) { return D3DXVECTOR3(x, 0.0f, z); }

class WalkTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The hero at (50, 50) chooses where to walk, with the ground cursor at (60, 60).
    Units({Hero(50.0f, 50.0f), Slime(150.0f, 150.0f)});
    b.ActionChar = 0;
    b.Phase = PHASE_MOVE_SELECT;
    b.CursorPos = At(60.0f, 60.0f);
  }
  CHARDATA_2& hero() { return b.lpCharData[0]; }
};

TEST_F(WalkTest, AClickStartsTheWalkToTheGroundCursorWhereverItIs) {
  // Set so the click can be seen to clear it.
  hero().State = ST_ARRIVE;
  const D3DXVECTOR3 start = hero().Pos;  // the walk's first step is taken in the frame of the click
  // 30 pixels right and 30 up move the cursor one unit each way, to (61, 61).
  Move(30, -30);
  EXPECT_EQ(b.CursorPos, At(61.0f, 61.0f));
  ScriptedInput::Place(kCentreX + 300, kCentreY);  // far beyond the hero's movement, still taken
  // A frame with the mouse still where it was placed: 300 pixels count as 10 units, x from 61 to
  // 71.
  Move(0, 0);
  EXPECT_EQ(b.CursorPos, At(71.0f, 61.0f));
  // The click starts the walk at once. It makes no sound, hides the mouse, heads the camera to the
  // actor, and SavePos keeps where the hero stood.
  Tap(VK_LBUTTON);
  EXPECT_EQ(b.Phase, PHASE_MOVING);
  EXPECT_EQ(b.Camera, CAMERA_TO_ACTOR);
  EXPECT_EQ(b.SavePos, start);
  EXPECT_EQ(hero().State & ST_ARRIVE, 0);
  EXPECT_EQ(b.CursorPos, At(71.0f, 61.0f));
  EXPECT_EQ(Sounds(), 0);
  EXPECT_EQ(CursorCount(), -1);
}

TEST_F(WalkTest, DuringTheWalkClicksAreNotTakenButAButtonStillHeldCountsWhenTheChoiceReturns) {
  Tap(VK_LBUTTON);
  ASSERT_EQ(b.Phase, PHASE_MOVING);
  // While walking, the held left button and a right drag are ignored: LDown is not latched and the
  // view does not turn.
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  ScriptedInput::Hold(VK_RBUTTON);
  Move(50, 50);
  ScriptedInput::Release(VK_RBUTTON);
  Frame();
  EXPECT_EQ(b.Phase, PHASE_MOVING);
  EXPECT_FALSE(b.Input.LDown);
  EXPECT_EQ(b.RotY, 0.0f);
  // The camera key still works while walking.
  Tap('C');
  EXPECT_TRUE(b.BattleCamera);  // the camera key is still taken

  b.Phase = PHASE_MOVE_SELECT;  // the leg ended, movement is left
  // The left button, held since the walk began, is released now and counts as a click on the
  // returned choice, which starts another walk.
  Frame();                      // the left button is still down
  ScriptedInput::Release(VK_LBUTTON);
  Frame();
  EXPECT_EQ(b.Phase, PHASE_MOVING);
}

TEST_F(WalkTest, ARightClickGoesBackToTheMenuAndLeavesTheGroundCursorWhereItWasMoved) {
  // Set off their reset values so the return to the menu can be seen to reset them.
  b.Input.CommandCursor = 2;
  b.Input.CommandReset = 0;
  // 60 pixels left take the cursor two units back, to 58, and the right click keeps it there.
  Move(-60, 0);
  ClickAt(kCentreX, kCentreY, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(b.Camera, CAMERA_TO_ACTOR);
  EXPECT_EQ(CursorCount(), 0);
  EXPECT_EQ(b.CursorPos, At(58.0f, 60.0f));
  EXPECT_EQ(b.Input.CommandCursor, 0);
  EXPECT_EQ(b.Input.CommandReset, 1);
  EXPECT_EQ(Mouse().x, kCentreX);
}

TEST_F(WalkTest, WithTheRightButtonDownTheMouseOnlyTurnsTheViewAndOnlyWithTheLeftHeld) {
  b.RotY = 0.0f;
  b.RotX = 40.0f;
  ScriptedInput::Hold(VK_RBUTTON);
  // With only the right button down, 40 pixels each way move neither the ground cursor nor the
  // view.
  Move(40, 40);
  EXPECT_EQ(b.CursorPos, At(60.0f, 60.0f));
  EXPECT_EQ(b.RotY, 0.0f);
  EXPECT_EQ(Mouse().x, kCentreX);
  ScriptedInput::Release(VK_RBUTTON);
  // Releasing the right button alone is a right click, which returns to the command menu.
  Frame();
  EXPECT_EQ(b.Phase, PHASE_COMMAND);  // that was a right click
  b.Phase = PHASE_MOVE_SELECT;

  // The left is latched in a frame of its own before the right joins. Then the same 40-pixel move
  // turns the view a quarter degree per pixel, RotY 0 to 10 and RotX 40 to 50, and the cursor
  // stays put.
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  ScriptedInput::Hold(VK_RBUTTON);
  Move(40, 40);
  EXPECT_EQ(b.RotY, 10.0f);
  EXPECT_EQ(b.RotX, 50.0f);
  EXPECT_EQ(b.CursorPos, At(60.0f, 60.0f));
  ScriptedInput::Release(VK_LBUTTON);
  ScriptedInput::Release(VK_RBUTTON);
  Frame();
  EXPECT_EQ(b.Phase, PHASE_MOVE_SELECT);  // releasing both is neither click
  EXPECT_FALSE(b.Input.LDown || b.Input.RDown || b.Input.LRDown);
}

// ---- Aiming -------------------------------------------------------------------------------------------

class AimTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    b.RotY = 0.0f;
  }
  // The hero aims from where it stands; the other units as given.
  void Aim(CHARDATA_2 actor, const std::vector<CHARDATA_2>& others) {
    // The actor goes first, so it is index 0, the ActionChar.
    std::vector<CHARDATA_2> all{actor};
    all.insert(all.end(), others.begin(), others.end());
    b.CharNum = static_cast<int>(all.size());
    b.lpCharData = new CHARDATA_2[b.CharNum];
    for (int i = 0; i < b.CharNum; ++i) {
      b.lpCharData[i] = all[i];
      b.lpCharData[i].lpSkinMesh = new SkinMesh;
    }
    b.ActionChar = 0;
    b.Phase = PHASE_TARGET;
    // The saved spot and heading are what a cancel puts back.
    b.Input.SaveCharPos = actor.Pos;
    b.Input.SaveCharRot = static_cast<short>(actor.Rot);
  }
  CHARDATA_2& hero() { return b.lpCharData[0]; }
  // Holds E for a frame so that the mouse steps from the next frame on.
  void HoldE() {
    ScriptedInput::Hold('E');
    Frame();
  }
};

struct TurnCase {
  int start;
  int dx;  // per frame
  int frames;
  int expected;
};
void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << "from " << c.start << " by " << c.dx << " for " << c.frames << (c.frames == 1 ? " frame" : " frames");
}

class Turning : public AimTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turning, WholeDegreesPerFrameAndBeyond359BackToNought) {
  const TurnCase& c = GetParam();
  CHARDATA_2 h = Hero(50.0f, 50.0f);
  h.Rot = c.start;
  Aim(h, {});
  // The dy of 37 does not move the hero while it turns.
  for (int i = 0; i < c.frames; ++i) Move(c.dx, 37);
  EXPECT_EQ(hero().Rot, c.expected);
  EXPECT_EQ(hero().Pos, At(50.0f, 50.0f));
  EXPECT_EQ(Mouse().x, kCentreX);
}

// The heading changes by dx / 5 per frame, truncated toward zero: 4 pixels give 0, 5 give 1 and
// -14 gives -2. Headings may go negative, and a result past 359 or below -359 goes to 0. So 355 +
// 10 and -355 - 10 both give 0, while 350 + 9 = 359 is kept.
INSTANTIATE_TEST_SUITE_P(Cases, Turning,
                         ::testing::Values(TurnCase{0, 4, 5, 0}, TurnCase{0, 5, 3, 3}, TurnCase{0, -5, 2, -2},
                                           TurnCase{10, 14, 1, 12}, TurnCase{10, -14, 1, 8},
                                           TurnCase{355, 50, 1, 0}, TurnCase{-355, -50, 1, 0},
                                           TurnCase{350, 45, 1, 359}));

struct StepCase {
  const char* label;
  D3DXVECTOR3 start;
  float moveUse;
  int16_t state;
  std::vector<CHARDATA_2> others;
  int dx, dy, steps;
  D3DXVECTOR3 expected;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.label; }

class Stepping : public AimTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Stepping, WithEHeldFortyPixelsStepOneUnitWithinTheAllowanceAndTheField) {
  const StepCase& c = GetParam();
  CHARDATA_2 h = Hero(c.start.x, c.start.z);
  h.MoveUse = c.moveUse;
  h.State = c.state;
  h.Rot = 30;
  Aim(h, c.others);
  HoldE();  // the area is placed for the hero's heading in this frame
  // A step asks for the area anew, which the target step of the same frame then places: an area left
  // where it was shows that nothing asked.
  const D3DXVECTOR3 unplaced(-1.0f, -1.0f, -1.0f);
  // A false flag and an impossible position mark the area as not yet placed.
  b.Atk.ReAimFlg = false;
  b.Atk.ActionPos = unplaced;
  for (int i = 0; i < c.steps; ++i) Move(c.dx, c.dy);
  EXPECT_NEAR(hero().Pos.x, c.expected.x, 1e-5f);
  EXPECT_NEAR(hero().Pos.z, c.expected.z, 1e-5f);
  EXPECT_EQ(hero().Rot, 30);  // stepping does not turn
  // The area is placed again exactly when the hero moved, at the new position plus AreaOffsetRot.
  const bool placedAnew = !(b.Atk.ActionPos == unplaced);
  EXPECT_EQ(placedAnew, !(hero().Pos == c.start));
  if (placedAnew) {
    EXPECT_EQ(b.Atk.ActionPos, hero().Pos + b.Atk.AreaOffsetRot);
  }
  EXPECT_EQ(Mouse().x, kCentreX);
}

// Forty pixels make one unit and a move up adds to z, so (40, -80) gives (51, 52). With 10 of the
// allowance already used, three steps stop after two. A step ending under 2 from a live unit is
// refused: 52 is 1.5 from the slime at 53.5, so the hero stops at 51, yet a dead slime lets it
// reach 53. Steps from 199 to 200 and from 0.5 to -0.5 are refused, and ST_MOVED stops all steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stepping,
    ::testing::Values(
        StepCase{"FortyPixelsOneUnit", At(50, 50), 0.0f, 0, {}, 40, -80, 1, At(51, 52)},
        StepCase{"NoFartherThanTheAllowanceLeft", At(50, 50), 10.0f, 0, {}, 40, 0, 3, At(52, 50)},
        StepCase{"NotNearerThanTwoToALiveUnit", At(50, 50), 0.0f, 0, {Slime(53.5f, 50.0f)}, 40, 0, 3, At(51, 50)},
        StepCase{"DeadUnitsDoNotBlock", At(50, 50), 0.0f, 0, {Slime(53.5f, 50.0f, false)}, 40, 0, 3, At(53, 50)},
        StepCase{"ReachingTwoHundredIsRefused", At(198, 50), 0.0f, 0, {}, 40, 0, 2, At(199, 50)},
        StepCase{"BelowNoughtIsRefused", At(0.5f, 50), 0.0f, 0, {}, -40, 0, 1, At(0.5f, 50)},
        StepCase{"NoStepsAfterTheMovementIsUsedUp", At(50, 50), 0.0f, ST_MOVED, {}, 40, 0, 2, At(50, 50)}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.label); });

TEST_F(AimTest, AHeroWithoutMovementStillTurns) {
  CHARDATA_2 h = Hero(50.0f, 50.0f);
  h.State = ST_MOVED;
  Aim(h, {});
  // 25 pixels turn the hero 5 degrees though ST_MOVED bars its steps.
  Move(25, 0);
  EXPECT_EQ(hero().Rot, 5);
}

TEST_F(AimTest, WithTheRightButtonDownTheActorNeitherTurnsNorStepsAndBothButtonsTurnTheViewBySixths) {
  Aim(Hero(50.0f, 50.0f), {});
  b.RotX = 40.0f;
  ScriptedInput::Hold(VK_RBUTTON);
  // The right button alone blocks both turning and stepping, even with E held.
  Move(60, 0);
  HoldE();
  Move(60, 0);
  EXPECT_EQ(hero().Rot, 0);
  EXPECT_EQ(hero().Pos, At(50.0f, 50.0f));
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();  // the left button is latched after the mouse is read
  // Here both buttons turn the view a sixth of a degree per pixel: 60 gives RotY 10, and -12 takes
  // RotX from 40 to 38.
  Move(60, -12);
  EXPECT_EQ(b.RotY, 10.0f);
  EXPECT_EQ(b.RotX, 38.0f);
  ScriptedInput::Release(VK_LBUTTON);
  ScriptedInput::Release(VK_RBUTTON);
  // Releasing both is no right click, so aiming goes on.
  Frame();
  EXPECT_EQ(b.Phase, PHASE_TARGET);
}

TEST_F(AimTest, AClickWithATargetStartsTheActionChargingTheSteppedDistance) {
  Aim(Hero(50.0f, 50.0f), {Slime(50.5f, 53.0f)});
  SquareArea(&b.Atk, 2.0f, 3.0f, 10, ATK_MAGIC);  // centred three ahead of the hero
  // 1.5 of the allowance is already used before aiming.
  hero().MoveUse = 1.5f;
  b.lpSkill = new SKILL[1];
  b.Input.CommandLevel = 1;
  b.Input.CommandCursor = 2;
  b.Input.SkillCursor = 1;
  HoldE();
  // Three 40-pixel moves down step the hero from z 50 to 47.
  Move(0, 40);
  Move(0, 40);
  Move(0, 40);
  ScriptedInput::Release('E');
  EXPECT_EQ(hero().Pos, At(50.0f, 47.0f));

  Tap(VK_LBUTTON);  // nothing in the area yet
  EXPECT_EQ(b.Phase, PHASE_TARGET);
  EXPECT_FALSE(b.Input.LDown);

  b.lpCharData[1].Pos = At(50.5f, 50.0f);  // the slime now stands in the area, which targets it
  Tap(VK_LBUTTON);
  EXPECT_EQ(b.Phase, PHASE_ACTION);
  EXPECT_EQ(hero().State & ST_ACTING, ST_ACTING);
  // The three units stepped are charged on top of the 1.5, giving 4.5.
  EXPECT_NEAR(hero().MoveUse, 4.5f, 1e-6f);
  EXPECT_EQ(b.lpSkill, nullptr);
  // Starting the action clears the command menu's level and cursors and frees the skill table.
  EXPECT_EQ(b.Input.CommandLevel, 0);
  EXPECT_EQ(b.Input.CommandCursor, 0);
  EXPECT_EQ(b.Input.SkillCursor, 0);
  EXPECT_EQ(b.Input.CommandReset, 1);
  EXPECT_EQ(b.Camera, CAMERA_ACTOR);  // the action's handler ran in the same frame
  EXPECT_EQ(CursorCount(), -1);
  EXPECT_EQ(Sounds(), 0);
}

TEST_F(AimTest, ARightClickCancelsRestoringPositionAndHeadingAndChargingNothing) {
  CHARDATA_2 h = Hero(50.0f, 50.0f);
  h.Rot = 77;
  h.MoveUse = 2.0f;
  Aim(h, {});
  b.lpSkill = new SKILL[4];
  b.Atk.lpEffectPoint = new EfectPoint[3];
  // 50 pixels turn the hero from 77 to 87 before E is held for a step.
  Move(50, 0);
  HoldE();
  Move(40, 40);
  ScriptedInput::Release('E');
  ASSERT_EQ(hero().Rot, 87);
  ASSERT_FALSE(hero().Pos == At(50.0f, 50.0f));
  // The right click puts back the saved spot and heading and leaves MoveUse at 2 without charging
  // the step. It also frees the skill table and effect points and shows the mouse.
  ClickAt(700, 500, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(hero().Pos, At(50.0f, 50.0f));
  EXPECT_EQ(hero().Rot, 77);
  EXPECT_EQ(hero().MoveUse, 2.0f);
  EXPECT_EQ(b.lpSkill, nullptr);
  EXPECT_EQ(b.Atk.lpEffectPoint, nullptr);
  EXPECT_EQ(CursorCount(), 0);
  EXPECT_EQ(Mouse().x, kCentreX);
  EXPECT_EQ(b.Input.CommandReset, 1);
}

struct CycleCase {
  const char* label;
  bool multi;
  std::vector<int16_t> marks;  // per unit after the actor
  int key;
  std::vector<int> expected;  // TargetNo after each tap from 0
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.label; }

class TargetCycle : public AimTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(TargetCycle, DAndSStepTheChosenTarget) {
  const CycleCase& c = GetParam();
  std::vector<CHARDATA_2> others;
  // The marked slimes stand in the area, a square of 14 around (59.5, 60); the others well outside it.
  for (size_t i = 0; i < c.marks.size(); ++i)
    others.push_back(Slime(55.0f + static_cast<float>(i) * 3.0f, c.marks[i] ? 60.0f : 90.0f));
  others.push_back(Slime(90.0f, 90.0f, false));  // knocked out, still marked: not counted
  Aim(Hero(50.0f, 50.0f), others);
  SquareArea(&b.Atk, 7.0f, 0.0f, 20, ATK_MAGIC);
  b.Atk.AreaOffset = D3DXVECTOR3(9.5f, 0.0f, 10.0f);
  // The marks go on the units Aim copied into the new array.
  for (size_t i = 0; i < c.marks.size(); ++i) b.lpCharData[i + 1].State = c.marks[i];
  b.lpCharData[b.CharNum - 1].State = ST_TARGET | ST_CANDIDATE;
  b.Atk.MultiFlg = c.multi;
  b.TargetNo = 0;
  std::vector<int> seen;
  for (size_t i = 0; i < c.expected.size(); ++i) {
    Tap(c.key);
    seen.push_back(b.TargetNo);
  }
  EXPECT_EQ(seen, c.expected);
}

// In a single-target area, D moves TargetNo forward and S back over the candidates, wrapping.
// Three candidates give 1, 2, 0, 1 and 2, 1, 0, 2; one gives 0 each time. A multi-target area
// cycles its four targets 1, 2, 3, 0, and with none S gives -1. The knocked-out marked slime never
// adds a place.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetCycle,
    ::testing::Values(
        CycleCase{"SingleThreeInTheAreaForward", false, {ST_TARGET, ST_CANDIDATE, ST_CANDIDATE}, 'D', {1, 2, 0, 1}},
        CycleCase{"SingleThreeInTheAreaBack", false, {ST_CANDIDATE, ST_TARGET, ST_CANDIDATE}, 'S', {2, 1, 0, 2}},
        CycleCase{"SingleOneInTheArea", false, {ST_TARGET}, 'D', {0, 0}},
        CycleCase{"AreaFourTargets", true, {ST_TARGET, ST_TARGET, ST_TARGET, ST_TARGET}, 'D', {1, 2, 3, 0}},
        CycleCase{"AreaFourTargetsBack", true, {ST_TARGET, ST_TARGET, ST_TARGET, ST_TARGET}, 'S', {3, 2}},
        CycleCase{"AreaWithoutTargetsBack", true, {0}, 'S', {-1, -1}}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.label); });

// ---- Action, damage, end ------------------------------------------------------------------------------

TEST_F(AimTest, DuringTheActionARightClickDoesNothingAndTheCameraKeySwitchesTheViewAtOnce) {
  Aim(Hero(50.0f, 50.0f), {});
  b.Phase = PHASE_ACTION;
  // A right click during the action neither cancels it nor moves the camera.
  ClickAt(100, 100, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_ACTION);
  EXPECT_EQ(b.Camera, CAMERA_ACTOR);
  // C switches to CAMERA_ACTION in the frame of its release.
  ScriptedInput::Hold('C');
  Frame();
  ScriptedInput::Release('C');
  Frame();
  EXPECT_EQ(b.Camera, CAMERA_ACTION);

  b.RotY = 0.0f;
  b.RotX = 40.0f;
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  ScriptedInput::Hold(VK_RBUTTON);
  // Both buttons turn the view a quarter degree per pixel: 40 gives RotY 10, and 8 takes RotX from
  // 40 to 42.
  Move(40, 8);
  EXPECT_EQ(b.RotY, 10.0f);
  EXPECT_EQ(b.RotX, 42.0f);
  EXPECT_FALSE(b.Input.LRDown);  // this drag does not keep the two-button latch
}

TEST_F(AimTest, TheDamageAndEndPhasesTakeNoInput) {
  Aim(Hero(50.0f, 50.0f), {});
  // In both phases every input is tried: both clicks, C, R held and a mouse move.
  for (int phase : {PHASE_DAMAGE, PHASE_END}) {
    b.Phase = phase;
    const float rotY = b.RotY;
    Tap(VK_LBUTTON);
    Tap(VK_RBUTTON);
    Tap('C');
    ScriptedInput::Hold('R');
    Move(80, 80);
    ScriptedInput::Release('R');
    EXPECT_EQ(b.Phase, phase);
    EXPECT_FALSE(b.Input.LDown || b.Input.RDown || b.Input.CDown);
    EXPECT_FALSE(b.BattleCamera);
    // -30 is the distance as set, so R's zoom did not run.
    EXPECT_EQ(b.CameraDis, -30.0f);
    EXPECT_EQ(b.RotY, rotY);
    EXPECT_EQ(hero().Rot, 0);
  }
}

}  // namespace
