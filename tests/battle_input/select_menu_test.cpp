// Selection on the field, the glides, the command menu and skill list, the status screen and the turn menu.
#include <cmath>
#include <string>
#include <vector>

#include "battle/run_state.h"
#include "tests/battle_input/input_fixture.h"
#include "tests/support/scripted_input.h"

namespace {

// Builds a point on the ground plane at height 0 from the field's x and z.
D3DXVECTOR3 At(float x, float z) { return D3DXVECTOR3(x, 0.0f, z); }

// ---- Opening -----------------------------------------------------------------------------------------

TEST_F(InputTest, AClickEndsTheOpeningWithTheFieldCameraAndRewindsTheBanner) {
  Units({Hero(20.0f, 20.0f)});
  b.Fov = 35;
  b.RotX = 12.0f;
  b.RotY = 250.0f;
  b.CameraDis = -17.0f;
  b.CursorPos = At(100.0f, 100.0f);
  // The banner counters start non-zero so the test can see the click rewind both to 0.
  RenderStartCounters.Cnt = 500;
  RenderStartCounters.Alpha = 200;
  // The mouse is moved off the window centre before the click. The cursor staying at (100, 100)
  // afterwards shows this offset was undone before the selection read any motion.
  ScriptedInput::Place(650, 20);
  // The opening ends on the button's release, not its press, so the press gets a frame of its own.
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  EXPECT_EQ(b.Phase, PHASE_START);  // the press alone does nothing
  ScriptedInput::Release(VK_LBUTTON);
  Frame();
  EXPECT_EQ(b.Phase, PHASE_SELECT);
  EXPECT_EQ(b.Fov, 60);
  EXPECT_EQ(b.RotX, 30.0f);
  EXPECT_EQ(b.RotY, 0.0f);
  EXPECT_EQ(b.CameraDis, -30.0f);
  EXPECT_EQ(b.Camera, CAMERA_CURSOR);  // the selection ran in the same frame and picked nothing
  EXPECT_EQ(RenderStartCounters.Cnt, 0);
  EXPECT_EQ(RenderStartCounters.Alpha, 0);
  EXPECT_EQ(b.CursorPos, At(100.0f, 100.0f));  // the mouse was put back before the selection read it
  EXPECT_EQ(Mouse().x, kCentreX);
  EXPECT_EQ(Mouse().y, kCentreY);
}

TEST_F(InputTest, OpeningZoomsTheFieldOfViewWithinTenToHundredAndTurnsWithTheRightButton) {
  Units({Hero(20.0f, 20.0f)});
  ScriptedInput::Hold('R');
  // Zoom stops at 10 with R and at 100 with F. These are the bounds that the long holds of 60 and
  // 100 frames run into.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(b.Fov, 10);
  ScriptedInput::Release('R');
  ScriptedInput::Hold('F');
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(b.Fov, 100);
  ScriptedInput::Release('F');

  b.RotX = 40.0f;
  b.RotY = 200.0f;
  // With the right button held, the mouse turns the view a quarter degree per pixel. (-40, 18)
  // takes RotY from 200 to 190 and RotX from 40 to 44.5. A further 400 pixels down would give
  // 144.5, but RotX stops at 80.
  ScriptedInput::Hold(VK_RBUTTON);
  Move(-40, 18);
  EXPECT_EQ(b.RotY, 190.0f);
  EXPECT_EQ(b.RotX, 44.5f);
  Move(0, 400);
  EXPECT_EQ(b.RotX, 80.0f);
  EXPECT_EQ(Mouse().x, kCentreX);
  // Zooming and turning leave the opening in place; only a click ends it.
  EXPECT_EQ(b.Phase, PHASE_START);
}

// ---- Selection ---------------------------------------------------------------------------------------

struct PickCase {
  const char* label;
  std::vector<CHARDATA_2> units;
  int before;  // ActionChar before the frame
  // ActionChar expected after the frame, -1 for none.
  int picked;
  // Camera mode expected after the frame.
  int16_t camera;
};
// Makes gtest print only the case's label.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.label; }

class Picking : public InputTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Picking, TheNearestLiveUnitNearerThanThreeIsPickedAndAloneHovered) {
  const PickCase& c = GetParam();
  // The fixture's units are dropped and freed so the case's own units can fill a fresh array of
  // the case's size.
  b.SetUnits({});
  b.FreeUnits();
  b.CharNum = static_cast<int>(c.units.size());
  b.lpCharData = new CHARDATA_2[b.CharNum];
  for (int i = 0; i < b.CharNum; ++i) {
    b.lpCharData[i] = c.units[i];
    b.lpCharData[i].State = ST_HOVER;  // stale marks go
    b.lpCharData[i].lpSkinMesh = new SkinMesh;
  }
  b.Phase = PHASE_SELECT;
  b.ActionChar = c.before;
  // Every case measures distance from (100, 100), so a unit at (100, 102.99) is 2.99 away and one
  // at (100, 103) exactly 3.
  b.CursorPos = At(100.0f, 100.0f);
  Frame();
  EXPECT_EQ(b.ActionChar, c.picked);
  EXPECT_EQ(b.Camera, c.camera);
  for (int i = 0; i < b.CharNum; ++i) {
    const bool hovered = (b.lpCharData[i].State & ST_HOVER) != 0;
    // A unit stays hovered only when it is the pick and the camera heads to it. When the last pick
    // is kept with CAMERA_TO_CURSOR, no unit is left hovered.
    EXPECT_EQ(hovered, i == c.picked && c.camera == CAMERA_TO_HOVER) << i;
  }
}

// A pick must be strictly nearer than 3: 2.99 picks, 3.0 does not. With two heroes both 2 away at
// indices 1 and 2, index 1 wins, so a later unit replaces the pick only when strictly nearer. A
// dead slime 0.5 away loses to a live hero about 1.41 away.
INSTANTIATE_TEST_SUITE_P(
    Cases, Picking,
    ::testing::Values(
        PickCase{"JustInside", {Hero(100.0f, 102.99f)}, -1, 0, CAMERA_TO_HOVER},
        PickCase{"ExactlyThreeIsTooFar", {Hero(100.0f, 103.0f)}, -1, -1, CAMERA_CURSOR},
        PickCase{"NoneNearKeepsTheLastPick", {Hero(100.0f, 103.0f), Slime(10.0f, 10.0f)}, 1, 1, CAMERA_TO_CURSOR},
        PickCase{"NearestWins", {Hero(102.0f, 100.0f), Slime(100.0f, 101.0f)}, -1, 1, CAMERA_TO_HOVER},
        PickCase{"FirstAmongEquals", {Slime(10.0f, 10.0f), Hero(98.0f, 100.0f), Hero(102.0f, 100.0f)}, -1, 1,
                 CAMERA_TO_HOVER},
        PickCase{"DeadUnitsAreSkipped", {Slime(100.0f, 100.5f, false), Hero(101.0f, 101.0f)}, -1, 1,
                 CAMERA_TO_HOVER}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.label); });

struct MotionCase {
  const char* label;
  // CursorSpeed set before the move.
  int16_t speed;
  float rotY;
  // Pixel offset from the window centre, read in one frame.
  int dx, dy;
  D3DXVECTOR3 start;
  D3DXVECTOR3 expected;
};
void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.label; }

class GroundCursor : public InputTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(GroundCursor, FollowsTheMouseAtTheCursorSpeedWithinTheField) {
  const MotionCase& c = GetParam();
  Units({Slime(10.0f, 10.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorSpeed = c.speed;
  b.RotY = c.rotY;
  b.CursorPos = c.start;
  // Move shifts the mouse for one frame; afterwards it is back at the window centre.
  Move(c.dx, c.dy);
  EXPECT_NEAR(b.CursorPos.x, c.expected.x, 1e-5f);
  EXPECT_NEAR(b.CursorPos.z, c.expected.z, 1e-5f);
  EXPECT_EQ(Mouse().x, kCentreX);
  EXPECT_EQ(Mouse().y, kCentreY);
}

// The cases show 10, 30 and 50 pixels per unit at speeds 0, 2 and 4. A move up the screen adds to
// z, and with RotY at 180 a move right lowers x. A step that would leave the field is dropped
// whole, not clamped: 199 + 1 reaches 200 and is kept, 199.5 + 1 is refused, and 1 - 1 reaches 0,
// which counts as outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroundCursor,
    ::testing::Values(MotionCase{"ThirtyPixelsAreOneUnitAtSpeedTwo", 2, 0.0f, 30, 0, At(50, 50), At(51, 50)},
                      MotionCase{"UpIsAwayFromTheViewer", 2, 0.0f, 0, -60, At(50, 50), At(50, 52)},
                      MotionCase{"SpeedZeroTenPixels", 0, 0.0f, 30, 0, At(50, 50), At(53, 50)},
                      MotionCase{"SpeedFourFiftyPixels", 4, 0.0f, -50, 0, At(50, 50), At(49, 50)},
                      MotionCase{"TurnedWithTheView", 2, 180.0f, 30, 0, At(50, 50), At(49, 50)},
                      MotionCase{"TheFarEdgeIsInside", 2, 0.0f, 30, 0, At(199, 50), At(200, 50)},
                      MotionCase{"BeyondTheEdgeStays", 2, 0.0f, 30, 0, At(199.5f, 50), At(199.5f, 50)},
                      MotionCase{"ZeroIsOutside", 2, 0.0f, 0, 30, At(50, 1), At(50, 1)}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.label); });

TEST_F(InputTest, AClickOnAPickedHeroOpensItsCommandMenuAndOnAnEnemyItsStatus) {
  Units({Hero(100.0f, 101.0f), Slime(150.0f, 151.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  Tap(VK_LBUTTON);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(b.ActionChar, 0);
  // One sound for the click that opens the menu.
  EXPECT_EQ(Sounds(), 1);
  EXPECT_EQ(CursorCount(), 0);  // shown
  EXPECT_EQ(b.lpSkill, nullptr);

  b.Phase = PHASE_SELECT;
  // Hides the mouse again so the second click is seen to show it, with the count going from -1
  // back to 0.
  ShowCursor(FALSE);
  b.CursorPos = At(150.0f, 150.0f);
  Tap(VK_LBUTTON);
  EXPECT_EQ(b.Phase, PHASE_STATUS);
  EXPECT_EQ(b.ActionChar, 1);
  EXPECT_EQ(Sounds(), 2);
  EXPECT_EQ(CursorCount(), 0);
  ASSERT_NE(b.lpSkill, nullptr);
  // Opening the status screen for an enemy loads that enemy's skill table, whose first entry is
  // checked by name.
  EXPECT_EQ(std::string(b.lpSkill[0].Name), "体当たり");
}

TEST_F(InputTest, TReleasedWithTheClickThatOpensTheCommandMenuLeavesTheTurnMenuShut) {
  Units({Hero(100.0f, 101.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  // T goes down with the button and both are released in one frame. The click opens the menu and
  // T's release is used up instead of opening the turn menu, so the mouse is shown only once.
  ScriptedInput::Hold(VK_LBUTTON);
  ScriptedInput::Hold('T');
  Frame();
  ScriptedInput::Release(VK_LBUTTON);
  ScriptedInput::Release('T');
  Frame();
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(CursorCount(), 0);  // shown once, not twice
  EXPECT_FALSE(b.Input.TDown);
}

TEST_F(InputTest, AClickWithNoUnitUnderTheCursorDoesNothing) {
  // The only hero is exactly 3 away, which is too far to pick.
  Units({Hero(100.0f, 103.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  Tap(VK_LBUTTON);
  EXPECT_EQ(b.Phase, PHASE_SELECT);
  EXPECT_EQ(Sounds(), 0);
  // The mouse stays hidden, count -1.
  EXPECT_EQ(CursorCount(), -1);
  // The click is used up; no press stays latched for later frames.
  EXPECT_FALSE(b.Input.LDown);
}

TEST_F(InputTest, TheRightButtonAloneMovesNothingButTheViewAndBothButtonsTurnTheViewWithoutAClick) {
  Units({Hero(100.0f, 101.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  b.RotX = 40.0f;
  b.RotY = 0.0f;
  // With only the right button held the view does not turn, but the ground cursor follows the 30
  // pixels by one unit, from 100 to 101.
  ScriptedInput::Hold(VK_RBUTTON);
  Move(30, 0);  // the right alone: the ground cursor still follows
  EXPECT_EQ(b.RotY, 0.0f);
  EXPECT_EQ(b.CursorPos.x, 101.0f);

  ScriptedInput::Release(VK_RBUTTON);
  // The left button is latched in a frame of its own before the right goes down, so the pair
  // counts as a two-button drag.
  Frame();
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  ScriptedInput::Hold(VK_RBUTTON);
  // Both buttons turn the view a quarter degree per pixel. (-20, -100) gives RotY 0 - 5 = -5, with
  // no wrap to 355, and RotX 40 - 25 = 15. The next -100 would give -10, which stops at 4.
  Move(-20, -100);
  EXPECT_EQ(b.RotY, -5.0f);
  EXPECT_EQ(b.RotX, 15.0f);
  Move(0, -100);
  EXPECT_EQ(b.RotX, 4.0f);
  EXPECT_EQ(b.CursorPos.x, 101.0f);  // a drag leaves the ground cursor
  EXPECT_TRUE(b.Input.LRDown);
  ScriptedInput::Release(VK_LBUTTON);
  ScriptedInput::Release(VK_RBUTTON);
  // Releasing both in one frame ends the drag and is neither a left nor a right click, so no phase
  // change or sound follows.
  Frame();
  EXPECT_EQ(b.Phase, PHASE_SELECT);  // the end of a drag is no click
  EXPECT_FALSE(b.Input.LRDown);
  EXPECT_FALSE(b.Input.LDown);
  EXPECT_FALSE(b.Input.RDown);
  EXPECT_EQ(Sounds(), 0);
}

TEST_F(InputTest, CameraDistanceStepsBySinglePrecisionTenthsWithinTenToForty) {
  Units({Hero(20.0f, 20.0f)});
  b.Phase = PHASE_SELECT;
  b.CameraDis = -30.0f;
  ScriptedInput::Hold('R');
  // One frame of R adds 0.3 to the distance. The literal 0.300000012f is that float written out,
  // so the sum compares exactly.
  Frame();
  EXPECT_EQ(b.CameraDis, -30.0f + 0.300000012f);
  // About 67 steps of 0.3 carry -29.7 past -10, so a hundred frames end on the -10 bound.
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(b.CameraDis, -10.0f);
  ScriptedInput::Hold('F');  // both: R's step, then F's
  Frame();
  // With both keys held at -10 the result is -10.3: R's step is held at the bound while F still
  // takes 0.3 off.
  EXPECT_EQ(b.CameraDis, -10.0f - 0.3f);
  ScriptedInput::Release('R');
  // Two hundred frames of F alone go past what is needed and end on the -40 bound.
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(b.CameraDis, -40.0f);
}

TEST_F(InputTest, TheCameraKeyTogglesOnReleaseAndOneReleaseWaitsForTheIndicator) {
  Units({Hero(20.0f, 20.0f)});
  b.Phase = PHASE_SELECT;
  // The camera toggles on the release of C, which also raises CameraChangeFlg for the indicator.
  Tap('C');
  EXPECT_TRUE(b.BattleCamera);
  EXPECT_TRUE(b.Input.CameraChangeFlg);
  // Two more taps while the flag is up change nothing yet.
  Tap('C');
  Tap('C');
  EXPECT_TRUE(b.BattleCamera);  // held back while the indicator shows the change
  // Clearing the flag stands for the indicator finishing; the next frame applies the one waiting
  // toggle.
  b.Input.CameraChangeFlg = false;
  Frame();
  EXPECT_FALSE(b.BattleCamera);
  // A second clearing applies nothing more, so the two releases made one toggle, neither
  // cancelling nor repeating.
  b.Input.CameraChangeFlg = false;
  Frame();
  EXPECT_FALSE(b.BattleCamera);  // two releases made one waiting toggle
}

// ---- Glides ------------------------------------------------------------------------------------------

TEST_F(InputTest, SpaceGlidesTenFramesTowardTheNearestUnitBeyondThree) {
  // The dead slime at index 2 is 10 away, as far as the hero at index 1; the live slime at index 0
  // is about 56.6 away.
  Units({Slime(60.0f, 60.0f), Hero(100.0f, 110.0f), Slime(100.0f, 90.0f, false)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  // Holding Space picks the goal at once, while the camera still follows the cursor.
  ScriptedInput::Hold(VK_SPACE);
  Frame();
  EXPECT_EQ(b.ActionChar, 1);  // the dead one nearer is not a goal
  EXPECT_EQ(b.Camera, CAMERA_CURSOR);
  ScriptedInput::Release(VK_SPACE);
  ScriptedInput::Place(kCentreX + 30, kCentreY);  // moved during the glide
  // For nine frames the glide keeps the camera on the cursor and the goal hovered, and ignores the
  // mouse's 30-pixel offset.
  for (int frame = 1; frame <= 9; ++frame) {
    Frame();
    EXPECT_EQ(b.Camera, CAMERA_CURSOR) << frame;
    EXPECT_EQ(b.lpCharData[1].State & ST_HOVER, ST_HOVER);
  }
  EXPECT_EQ(b.CursorPos.x, 100.0f);
  // The tenth step brings the fraction to 1.0000001 in single precision and ends the glide; the cursor is
  // left 9!/10^9 of the way short.
  Frame();
  EXPECT_EQ(b.Camera, CAMERA_TO_HOVER);
  // 9!/10^9 is 362880 / 10^9 = 0.00036288 of the 10-unit glide, about 0.0036 short.
  EXPECT_NEAR(110.0f - b.CursorPos.z, 10.0f * 0.00036288f, 5e-5f);
  EXPECT_EQ(Mouse().x, kCentreX + 30);  // a glide does not put the mouse back
  Frame();
  // After the glide, the 30 pixels of mouse motion move x one unit, to 101.
  EXPECT_NEAR(b.CursorPos.x, 101.0f, 1e-5f);  // the motion made meanwhile, in one step
  EXPECT_EQ(b.ActionChar, 1);
  EXPECT_EQ(b.Camera, CAMERA_TO_HOVER);
}

TEST_F(InputTest, SpaceDoesNothingWhenTheNearestUnitIsThreeAway) {
  Units({Hero(100.0f, 103.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  // A unit exactly 3 away is no goal for Space, so neither the pick nor the cursor moves.
  Tap(VK_SPACE);
  Frame();
  EXPECT_EQ(b.ActionChar, -1);
  EXPECT_EQ(b.CursorPos, At(100.0f, 100.0f));
}

struct ClickInGlideCase {
  int releaseFrame;  // glide frame in which the button is released
  // Phase expected after the ten glide frames.
  int phase;
};
void PrintTo(const ClickInGlideCase& c, std::ostream* os) { *os << "released in glide frame " << c.releaseFrame; }

class ClickInGlide : public InputTest, public ::testing::WithParamInterface<ClickInGlideCase> {};

TEST_P(ClickInGlide, OnlyTheGlidesLastFrameTakesAClick) {
  Units({Hero(100.0f, 120.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  Tap('D');  // the glide starts at the end of the release's frame
  for (int frame = 1; frame <= 10; ++frame) {
    // The button is down only in the frame before releaseFrame, so its release, the click, falls
    // in releaseFrame.
    ScriptedInput::Set(VK_LBUTTON, frame == GetParam().releaseFrame - 1);
    Frame();
  }
  // A release in glide frame 9 is dropped; one in frame 10 opens the hero's command menu.
  EXPECT_EQ(b.Phase, GetParam().phase);
}

INSTANTIATE_TEST_SUITE_P(Frames, ClickInGlide,
                         ::testing::Values(ClickInGlideCase{9, PHASE_SELECT}, ClickInGlideCase{10, PHASE_COMMAND}));

TEST_F(InputTest, DAndSGlideToTheNextAndPreviousLiveUnitWrappingRound) {
  // Units 0 and 3 are dead, so D and S visit only units 1 and 2.
  Units({Slime(10.0f, 10.0f, false), Hero(40.0f, 40.0f), Slime(70.0f, 70.0f), Slime(90.0f, 90.0f, false)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(150.0f, 150.0f);
  Tap('D');
  EXPECT_EQ(b.ActionChar, 1);  // from none to the first live unit
  Tap('D');
  EXPECT_EQ(b.ActionChar, 2);  // turns the running glide
  Tap('D');
  EXPECT_EQ(b.ActionChar, 1);  // past the dead, round to the start
  // Twelve frames let the turned glide finish on unit 1, with the camera then heading to it.
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_NEAR(b.CursorPos.x, 40.0f, 0.1f);
  EXPECT_EQ(b.Camera, CAMERA_TO_HOVER);

  b.ActionChar = -1;
  Tap('S');
  EXPECT_EQ(b.ActionChar, 2);  // from none to the last live unit
}

TEST_F(InputTest, ANewBattleDropsAGlideLeftPending) {
  Units({Hero(100.0f, 120.0f)});
  b.Phase = PHASE_SELECT;
  b.CursorPos = At(100.0f, 100.0f);
  // T and D are released in the same frame. The turn menu opens and the glide starts together, so
  // the glide is left pending once the selection stops running.
  ScriptedInput::Hold('T');
  ScriptedInput::Hold('D');
  Frame();
  ScriptedInput::Release('T');
  ScriptedInput::Release('D');
  Frame();  // the turn menu opens with the glide started
  EXPECT_EQ(b.Phase, PHASE_TURN_MENU);

  // The next battle, before its first pick.
  TestBattle next;
  // A second battle is built by hand, with one hero at (30, 30).
  next.SetUnits({Hero(30.0f, 30.0f)});
  next.lpCharData[0].lpSkinMesh = new SkinMesh;
  // InputInit binds the input state to the new battle before Input_0 runs one selection step for
  // it.
  next.Input.InputInit(&next);
  next.Phase = PHASE_SELECT;
  next.RotY = 0.0f;
  next.CursorPos = At(50.0f, 50.0f);
  // The mouse is 30 pixels right of centre, which moves the cursor one unit to 51 when no glide
  // runs; a glide carried over would move the cursor instead.
  ScriptedInput::Place(kCentreX + 30, kCentreY);
  next.Input.Input_0();
  EXPECT_EQ(next.CursorPos, At(51.0f, 50.0f));  // moved by the mouse, not gliding
  EXPECT_EQ(next.ActionChar, -1);
}

// ---- Command menu -------------------------------------------------------------------------------------

class CommandMenu : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    Units({Hero(50.0f, 50.0f), Slime(150.0f, 150.0f)});
    // An unusual heading, so the aiming cases can find it saved unchanged in SaveCharRot.
    b.lpCharData[0].Rot = 123;
    b.Phase = PHASE_COMMAND;
    b.ActionChar = 0;
    // The menu runs with the mouse shown, so CursorCount starts at 0.
    ShowCursor(TRUE);
  }
  CHARDATA_2& hero() { return b.lpCharData[0]; }
};

struct EdgeCase {
  int x, y;
  int expected;  // row, or -1 where the point is outside
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.x << "_" << c.y; }

class CommandRows : public CommandMenu, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CommandRows, RowsByHeightInsideExclusiveBounds) {
  // 7 matches no row, so finding 7 afterwards shows that hovering left the cursor alone.
  b.Input.CommandCursor = 7;
  ScriptedInput::Place(GetParam().x, GetParam().y);
  Frame();
  EXPECT_EQ(b.Input.CommandCursor, GetParam().expected == -1 ? 7 : GetParam().expected);
}

// Rows lie strictly inside x 402 to 498 and y 302 to 420. Row 0 runs to y 329 and each later row
// is 30 tall from 330, so 359 is row 1, 360 row 2 and 419 row 3. The window centre is outside the
// menu.
INSTANTIATE_TEST_SUITE_P(Edges, CommandRows,
                         ::testing::Values(EdgeCase{402, 310, -1}, EdgeCase{403, 303, 0}, EdgeCase{497, 329, 0},
                                           EdgeCase{498, 310, -1}, EdgeCase{450, 302, -1}, EdgeCase{450, 330, 1},
                                           EdgeCase{450, 359, 1}, EdgeCase{450, 360, 2}, EdgeCase{450, 390, 3},
                                           EdgeCase{450, 419, 3}, EdgeCase{450, 420, -1},
                                           EdgeCase{kCentreX, kCentreY, -1}));

class SkillRows : public CommandMenu, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(SkillRows, RowsByHeightOnlyWhereASkillIs) {
  // CommandLevel 1 is the open skill list.
  b.Input.CommandLevel = 1;
  b.Input.SkillCursor = 7;
  ScriptedInput::Place(GetParam().x, GetParam().y);
  Frame();
  EXPECT_EQ(b.Input.SkillCursor, GetParam().expected == -1 ? 7 : GetParam().expected);
}

// The list starts right of x 502 and below y 362. Row 0 covers 363 to 393, rows 1 and 2 start at
// 394 and 424, so 454 would open a fourth row.
INSTANTIATE_TEST_SUITE_P(Edges, SkillRows,
                         ::testing::Values(EdgeCase{502, 380, -1}, EdgeCase{503, 363, 0}, EdgeCase{600, 393, 0},
                                           EdgeCase{799, 380, 0},  // the list runs past the screen's right edge
                                           EdgeCase{600, 362, -1}, EdgeCase{600, 394, 1},
                                           EdgeCase{600, 453, 2}, EdgeCase{600, 454, -1},  // no fourth skill
                                           EdgeCase{600, 484, -1}));

struct CommandCase {
  const char* label;
  // Click height at x 450: 310 is move, 340 attack, 370 special and 400 status.
  int y;
  // Hero State flags before the click.
  int16_t state;
  int phase;
  // CommandLevel after the click; 1 means the skill list is open.
  int level;
  int sounds;
  int cursorCount;  // 0 shown, -1 hidden
  // Whether a skill table is loaded afterwards.
  bool tableLoaded;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.label; }

class Commands : public CommandMenu, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, AClickActsOnTheRowOrIsUsedUpWhenRefused) {
  const CommandCase& c = GetParam();
  hero().State = c.state;
  ClickAt(450, c.y);
  EXPECT_EQ(b.Phase, c.phase);
  EXPECT_EQ(b.Input.CommandLevel, c.level);
  EXPECT_EQ(Sounds(), c.sounds);
  EXPECT_EQ(CursorCount(), c.cursorCount);
  EXPECT_EQ(b.lpSkill != nullptr, c.tableLoaded);
  // Whether acted on or refused, the click is used up and nothing stays latched.
  EXPECT_FALSE(b.Input.LDown);
  // Outcomes that hide the mouse also put it back at the window centre.
  if (c.cursorCount == -1) {
    EXPECT_EQ(Mouse().x, kCentreX);
    EXPECT_EQ(Mouse().y, kCentreY);
  }
  // Entering aim saves the hero's spot and heading for a cancel, starts at target 0 and puts the
  // camera on the actor.
  if (c.phase == PHASE_TARGET) {
    EXPECT_EQ(b.Input.SaveCharPos, hero().Pos);
    EXPECT_EQ(b.Input.SaveCharRot, 123);
    EXPECT_EQ(b.TargetNo, 0);
    EXPECT_EQ(b.Camera, CAMERA_ACTOR);
  }
  if (c.phase == PHASE_MOVE_SELECT) {
    EXPECT_EQ(b.Camera, CAMERA_TO_CURSOR);
  }
}

// Move is refused once ST_MOVED is set; attack and special are refused once ST_ACTED is set,
// though attack still works after a walk. A refusal makes no sound and leaves the menu shown.
// Status opens whatever the flags, with the table loaded.
INSTANTIATE_TEST_SUITE_P(
    Rows, Commands,
    ::testing::Values(CommandCase{"Move", 310, 0, PHASE_MOVE_SELECT, 0, 1, -1, false},
                      CommandCase{"MoveRefusedAfterTheWalk", 310, ST_MOVED, PHASE_COMMAND, 0, 0, 0, false},
                      CommandCase{"Attack", 340, ST_MOVED, PHASE_TARGET, 0, 1, -1, true},
                      CommandCase{"AttackRefusedAfterActing", 340, ST_ACTED, PHASE_COMMAND, 0, 0, 0, false},
                      CommandCase{"Special", 370, 0, PHASE_COMMAND, 1, 1, 0, true},
                      CommandCase{"SpecialRefusedAfterActing", 370, ST_ACTED, PHASE_COMMAND, 0, 0, 0, false},
                      CommandCase{"StatusAlways", 400, ST_ACTED | ST_MOVED, PHASE_STATUS, 0, 1, 0, true}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.label); });

TEST_F(CommandMenu, APressInsideReleasedOutsideStaysLatchedUntilTheCursorComesBack) {
  // The press lands on the move row; the release happens off the menu at x 600.
  ScriptedInput::Place(450, 310);
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  ScriptedInput::Place(600, 310);
  ScriptedInput::Release(VK_LBUTTON);
  Frame();
  // The press stays latched and nothing is chosen.
  EXPECT_TRUE(b.Input.LDown);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  // With the button up, the latched press acts on whichever row the cursor reaches next, here
  // status at y 400, not the move row where it was pressed.
  ScriptedInput::Place(450, 400);
  Frame();
  EXPECT_EQ(b.Phase, PHASE_STATUS);  // the row under the cursor now
}

struct SkillCase {
  const char* label;
  // Hero SP before the skill list opens.
  int16_t sp;
  int hover;  // height hovered first, 0 for none
  int y;      // height of the click
  int phase;
};
void PrintTo(const SkillCase& c, std::ostream* os) { *os << c.label; }

class Skills : public CommandMenu, public ::testing::WithParamInterface<SkillCase> {};

TEST_P(Skills, AClickChoosesTheHighlightedSkillWhenTheSpSuffices) {
  const SkillCase& c = GetParam();
  hero().SP = c.sp;
  ClickAt(450, 370);  // 特殊
  ASSERT_EQ(b.Input.CommandLevel, 1);
  // A hover first sets the highlighted skill without clicking.
  if (c.hover) {
    ScriptedInput::Place(600, c.hover);
    Frame();
  }
  ClickAt(600, c.y);
  EXPECT_EQ(b.Phase, c.phase);
  EXPECT_EQ(Sounds(), 2);  // the menu sound also when the SP is short
  EXPECT_EQ(b.TargetNo, 0);
  // A chosen skill hides the mouse for aiming; a refusal leaves it shown.
  EXPECT_EQ(CursorCount(), c.phase == PHASE_TARGET ? -1 : 0);
}

// The first skill costs 8 and the second 14: SP of 8 and 14 pass, 7 and 13 fall short. A click at
// 470, below the last row, takes the second skill highlighted by the hover at 410, under the same
// cost check.
INSTANTIATE_TEST_SUITE_P(Cases, Skills,
                         ::testing::Values(SkillCase{"CostEqualToSp", 8, 0, 380, PHASE_TARGET},
                                           SkillCase{"OneSpShort", 7, 0, 380, PHASE_COMMAND},
                                           SkillCase{"SecondSkill", 14, 0, 410, PHASE_TARGET},
                                           SkillCase{"SecondSkillShort", 13, 0, 410, PHASE_COMMAND},
                                           SkillCase{"BelowTheLastRowTakesTheHighlight", 14, 410, 470, PHASE_TARGET},
                                           SkillCase{"BelowTheLastRowHighlightShort", 13, 410, 470, PHASE_COMMAND}),
                         [](const ::testing::TestParamInfo<SkillCase>& info) { return std::string(info.param.label); });

TEST_F(CommandMenu, AHeroWithoutSkillsChoosesNothingFromItsEmptyList) {
  // With no skills the list is empty, and a click on its first row finds nothing.
  hero().SkillNum = 0;
  hero().SP = 99;
  ClickAt(450, 370);
  ASSERT_EQ(b.Input.CommandLevel, 1);
  ClickAt(600, 380);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(b.Input.SkillCursor, 0);
}

TEST_F(CommandMenu, RightClicksCloseTheSkillListThenGoBackToTheSelection) {
  ClickAt(450, 370);
  ASSERT_EQ(b.Input.CommandLevel, 1);
  // Set off 0 so the later return to the selection can be seen to reset it.
  b.Input.SkillCursor = 2;
  // The first right click only closes the list. It sets level 0 and CommandReset 2 and frees the
  // table, and the mouse stays shown.
  ClickAt(100, 100, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(b.Input.CommandLevel, 0);
  EXPECT_EQ(b.Input.CommandReset, 2);
  EXPECT_EQ(b.lpSkill, nullptr);
  EXPECT_EQ(CursorCount(), 0);

  b.Input.CommandCursor = 3;
  // The second right click leaves for the selection. It hides and centres the mouse, clears all
  // three menu fields, sets CommandReset 1 and puts the camera on the actor.
  ClickAt(100, 100, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_SELECT);
  EXPECT_EQ(b.Camera, CAMERA_ACTOR);
  EXPECT_EQ(CursorCount(), -1);
  EXPECT_EQ(Mouse().x, kCentreX);
  EXPECT_EQ(b.Input.CommandLevel, 0);
  EXPECT_EQ(b.Input.CommandCursor, 0);
  EXPECT_EQ(b.Input.SkillCursor, 0);
  EXPECT_EQ(b.Input.CommandReset, 1);
  // The one sound came from the special row; neither right click made one.
  EXPECT_EQ(Sounds(), 1);
}

// ---- Status screen ------------------------------------------------------------------------------------

class StatusScreen : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    Units({Hero(50.0f, 50.0f), Slime(150.0f, 150.0f)});
    b.Phase = PHASE_STATUS;
    b.ActionChar = 1;
    b.StatusState = STATUS_PAGE1;
    // Loads the enemy's skill table for the screen.
    b.InitSkildataLoad(&b.lpCharData[1]);
    // The screen runs with the mouse shown.
    ShowCursor(TRUE);
  }
};

TEST_F(StatusScreen, ThePageButtonTurnsOnThePressInsideItsBox) {
  // The page button lies relative to the window centre: x from +302 to +350 and y up to +244, with
  // +211 still inside. The press itself, not its release, turns STATUS_PAGE1 into
  // STATUS_PAGE1_OUT.
  const struct {
    int x, y;
    int16_t state;
  } cases[] = {{kCentreX + 301, kCentreY + 230, STATUS_PAGE1},
               {kCentreX + 302, kCentreY + 211, STATUS_PAGE1_OUT},
               {kCentreX + 350, kCentreY + 244, STATUS_PAGE1_OUT},
               {kCentreX + 351, kCentreY + 230, STATUS_PAGE1},
               {kCentreX + 320, kCentreY + 245, STATUS_PAGE1}};
  for (const auto& c : cases) {
    b.StatusState = STATUS_PAGE1;
    // Clears the latch so each case starts with no press carried over from the one before.
    b.Input.LDown = false;
    ScriptedInput::Place(c.x, c.y);
    ScriptedInput::Hold(VK_LBUTTON);
    Frame();
    EXPECT_EQ(b.StatusState, c.state) << c.x << "," << c.y;
    // The release gets its own frame so the next case's press is fresh.
    ScriptedInput::Release(VK_LBUTTON);
    Frame();
  }
  b.StatusState = STATUS_PAGE2_IN;  // while the page changes the button is not looked at
  ScriptedInput::Place(kCentreX + 320, kCentreY + 230);
  ScriptedInput::Hold(VK_LBUTTON);
  Frame();
  EXPECT_EQ(b.StatusState, STATUS_PAGE2_IN);
  // Once the page settles, the button still held since the last press turns it at once.
  b.StatusState = STATUS_PAGE2;
  Frame();
  EXPECT_EQ(b.StatusState, STATUS_PAGE2_OUT);  // held, it turns again
}

TEST_F(StatusScreen, SkillRowsAnswerToHoverOnTheSecondPage) {
  b.lpCharData[1].SkillNum = 2;
  b.StatusState = STATUS_PAGE2;
  // The rows span x 106 to 319. Row 0 covers y 161 to 189 and row 1 sits 60 lower around 235, with
  // 190 and 220 falling between them.
  const EdgeCase cases[] = {{200, 175, 0},  {200, 235, 1},  {106, 161, 0}, {319, 189, 0},
                            {200, 190, -1}, {200, 220, -1}, {105, 175, -1}, {320, 175, -1},
                            {200, 295, -1}};  // a third row only with a third skill
  for (const EdgeCase& c : cases) {
    // 5 is no row, so finding it unchanged shows the hover missed.
    b.StatusSkill = 5;
    ScriptedInput::Place(c.x, c.y);
    Frame();
    EXPECT_EQ(b.StatusSkill, c.expected == -1 ? 5 : c.expected) << c.x << "," << c.y;
  }
  b.StatusSkill = 5;
  // The same point on the first page leaves StatusSkill alone.
  b.StatusState = STATUS_PAGE1;
  ScriptedInput::Place(200, 175);
  Frame();
  EXPECT_EQ(b.StatusSkill, 5);  // not on the first page
}

TEST_F(StatusScreen, ARightClickClosesItBackToTheSelectionForAnEnemy) {
  b.StatusState = STATUS_PAGE1_OUT;  // also while the page changes
  b.StatusSkill = 1;
  b.StatusScale = 0.7f;
  // Cleared so the close can be seen to set it.
  b.Input.CommandReset = 0;
  // For an enemy, the right click goes back to the selection. It hides and centres the mouse,
  // resets the screen to STATUS_ZOOM_IN at scale 0 with skill row 0, and frees the table.
  ClickAt(700, 50, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_SELECT);
  EXPECT_EQ(CursorCount(), -1);
  EXPECT_EQ(Mouse().x, kCentreX);
  EXPECT_EQ(b.StatusState, STATUS_ZOOM_IN);
  EXPECT_EQ(b.StatusSkill, 0);
  EXPECT_EQ(b.StatusScale, 0.0f);
  EXPECT_EQ(b.Input.CommandReset, 1);
  EXPECT_EQ(b.lpSkill, nullptr);
}

TEST_F(StatusScreen, ARightClickReturnsAHeroToItsCommandMenuWithTheMouseShown) {
  // With the hero as actor, the same click returns to its command menu, shows the mouse and leaves
  // it where it clicked.
  b.ActionChar = 0;
  ClickAt(700, 50, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(CursorCount(), 0);
  EXPECT_EQ(Mouse().x, 700);
}

// ---- Turn menu ----------------------------------------------------------------------------------------

class TurnMenu : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Two live heroes, a live slime and a knocked-out slime, so the end of the turn is checked on
    // each kind.
    Units({Hero(50.0f, 50.0f), Hero(60.0f, 60.0f), Slime(150.0f, 150.0f), Slime(160.0f, 160.0f, false)});
    b.Phase = PHASE_SELECT;
  }
};

TEST_F(TurnMenu, TOpensAndClosesTheListAndARightClickClosesItToo) {
  Tap('T');
  EXPECT_EQ(b.Phase, PHASE_TURN_MENU);
  EXPECT_EQ(CursorCount(), 0);
  // The mouse is off centre when T closes the list, so its return to the centre can be seen.
  ScriptedInput::Place(700, 100);
  Tap('T');
  EXPECT_EQ(b.Phase, PHASE_SELECT);
  EXPECT_EQ(CursorCount(), -1);
  EXPECT_EQ(Mouse().x, kCentreX);
  EXPECT_EQ(b.Input.TurnMenuReset, 1);
  EXPECT_EQ(b.Input.TurnMenuCursor, 0);

  Tap('T');
  ClickAt(100, 100, VK_RBUTTON);
  EXPECT_EQ(b.Phase, PHASE_SELECT);
  EXPECT_EQ(CursorCount(), -1);
}

TEST_F(TurnMenu, ListRowsByHeightInsideExclusiveBounds) {
  b.Phase = PHASE_TURN_MENU;
  // The list lies strictly inside x 662 to 758 and y 42 to 190. Row 0 ends at 69 and each later
  // row is 30 tall from 70, which gives five rows, the last from 160 to 189.
  const EdgeCase cases[] = {{662, 50, -1},  {663, 43, 0},   {757, 69, 0},  {758, 50, -1}, {700, 42, -1},
                            {700, 70, 1},   {700, 100, 2},  {700, 159, 3}, {700, 160, 4}, {700, 189, 4},
                            {700, 190, -1}, {kCentreX, kCentreY, -1}};
  for (const EdgeCase& c : cases) {
    b.Input.TurnMenuCursor = 7;
    ScriptedInput::Place(c.x, c.y);
    Frame();
    EXPECT_EQ(b.Input.TurnMenuCursor, c.expected == -1 ? 7 : c.expected) << c.x << "," << c.y;
  }
}

TEST_F(TurnMenu, EndingTheTurnClearsEveryUnitAndHandsOverToTheEnemyAfterItsBanner) {
  Tap('T');
  b.ActionChar = 1;
  b.TarnCount = 3;
  // Every unit, the knocked-out one included, gets all three marks and a used allowance of 4.5.
  for (int i = 0; i < b.CharNum; ++i) {
    b.lpCharData[i].State = ST_ACTED | ST_MOVED | ST_HOVER;
    b.lpCharData[i].MoveUse = 4.5f;
  }
  // Row 0 ends the turn, taking the count from 3 to 4.
  ClickAt(700, 50);
  EXPECT_EQ(b.Phase, PHASE_ENEMY);
  EXPECT_TRUE(b.TarnFlg);
  EXPECT_EQ(b.TarnCount, 4);
  EXPECT_EQ(b.CutInNo, CUTIN_ENEMY);
  EXPECT_EQ(b.ActionChar, -1);
  EXPECT_EQ(b.Camera, CAMERA_CURSOR);
  EXPECT_EQ(CursorCount(), -1);
  EXPECT_EQ(Sounds(), 1);
  for (int i = 0; i < b.CharNum; ++i) {
    EXPECT_EQ(b.lpCharData[i].State, 0) << i;  // the knocked-out one too
    EXPECT_EQ(b.lpCharData[i].MoveUse, 0.0f) << i;
  }
}

TEST_F(TurnMenu, TReleasedWithTheClickThatEndsTheTurnDoesNotComeBackToTheSelection) {
  Tap('T');
  // The click and T's release fall in one frame. The end of the turn takes the click and T's
  // release is used up, so the mouse is hidden once, count -1, not -2.
  ScriptedInput::Place(700, 50);
  ScriptedInput::Hold(VK_LBUTTON);
  ScriptedInput::Hold('T');
  Frame();
  ScriptedInput::Release(VK_LBUTTON);
  ScriptedInput::Release('T');
  Frame();
  EXPECT_EQ(b.Phase, PHASE_ENEMY);
  EXPECT_EQ(CursorCount(), -1);  // hidden once, not twice
  EXPECT_FALSE(b.Input.TDown);
}

TEST_F(TurnMenu, ScreensOfTheListComeBackToItAndRetreatDoesNothing) {
  Tap('T');
  ClickAt(700, 140);  // 退却
  // Retreat plays the menu sound but leaves the list as it was.
  EXPECT_EQ(b.Phase, PHASE_TURN_MENU);
  EXPECT_EQ(b.Input.TurnMenuLevel, TURNMENU_LIST);
  EXPECT_EQ(Sounds(), 1);

  // Row 1 opens the victory conditions.
  ClickAt(700, 80);  // 勝敗条件
  EXPECT_EQ(b.Input.TurnMenuLevel, TURNMENU_VICTORY);
  EXPECT_EQ(b.Input.TurnMenuReset, 1);
  // Cleared so the return can be seen to set it again.
  b.Input.TurnMenuReset = 0;
  ClickAt(20, 580);  // anywhere
  // Any click on that screen goes back to the list.
  EXPECT_EQ(b.Input.TurnMenuLevel, TURNMENU_LIST);
  EXPECT_EQ(b.Input.TurnMenuReset, 1);
  EXPECT_EQ(b.Phase, PHASE_TURN_MENU);
}

TEST_F(TurnMenu, TheSpeedRowCyclesTwoOneZeroFourThreeAndTheHelpRowToggles) {
  b.Phase = PHASE_TURN_MENU;
  b.Input.TurnMenuLevel = TURNMENU_SETTINGS;
  b.CursorSpeed = 2;
  std::vector<int> speeds;
  for (int i = 0; i < 5; ++i) {
    // Each click on the speed row lowers CursorSpeed by one and wraps 0 to 4: 2, 1, 0, 4, 3, then
    // 2.
    ClickAt(400, 295);
    speeds.push_back(b.CursorSpeed);
  }
  EXPECT_EQ(speeds, (std::vector<int>{1, 0, 4, 3, 2}));
  // The speed row is row 1 of the settings.
  EXPECT_EQ(b.Input.TurnMenuCursor, 1);
  ClickAt(400, 280);  // between the rows
  // The click between the rows changes neither setting.
  EXPECT_EQ(b.CursorSpeed, 2);
  EXPECT_TRUE(b.HelpFlg);
  // (301, 251) lies on the help row, row 0, and toggles HelpFlg off.
  ClickAt(301, 251);
  EXPECT_FALSE(b.HelpFlg);
  EXPECT_EQ(b.Input.TurnMenuCursor, 0);
  // The six sounds are five speed clicks and one help click; the click between the rows made none.
  EXPECT_EQ(Sounds(), 6);

  // The right release goes back to the list even after both buttons.
  ScriptedInput::Hold(VK_LBUTTON);
  // The right goes down with the left still held. Releasing only the right still counts as leaving
  // the settings.
  ScriptedInput::Hold(VK_RBUTTON);
  Frame();
  ScriptedInput::Release(VK_RBUTTON);
  Frame();
  EXPECT_EQ(b.Input.TurnMenuLevel, TURNMENU_LIST);
}

TEST_F(TurnMenu, ToTitleStartsOnNoAndYesOnceHoveredTakesAClickAnywhere) {
  Tap('T');
  ClickAt(700, 170);  // タイトルへ
  EXPECT_EQ(b.Input.TurnMenuLevel, TURNMENU_TO_TITLE);
  // The confirmation starts with cursor 1, which is No.
  EXPECT_EQ(b.Input.TurnMenuCursor, 1);
  // With No chosen, a click anywhere goes back to the list and sets no scene.
  ClickAt(100, 500);
  EXPECT_EQ(b.Input.TurnMenuLevel, TURNMENU_LIST);
  EXPECT_EQ(b.NextScene, NEXT_NONE);

  ClickAt(700, 170);
  ScriptedInput::Place(390, 315);  // the edge is not the button
  Frame();
  EXPECT_EQ(b.Input.TurnMenuCursor, 1);
  // (317, 301) is on the Yes button, which sets the cursor to 0.
  ScriptedInput::Place(317, 301);
  Frame();
  EXPECT_EQ(b.Input.TurnMenuCursor, 0);
  const int sounds = Sounds();
  // With Yes chosen, a click anywhere, here far from the button, sends the game to the title.
  ClickAt(100, 500);
  EXPECT_EQ(b.NextScene, NEXT_TITLE);
  EXPECT_EQ(Sounds(), sounds);  // no sound
  EXPECT_EQ(CursorCount(), 0);  // the title gets the mouse shown
}

}  // namespace
