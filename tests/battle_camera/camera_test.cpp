// The battle camera: where the eye goes and what it looks at in each mode, how long glides take, the
// opening pan, and the flip of the action-view indicator.
#include <ostream>
#include <string>

#include "tests/battle_camera/fixture.h"

namespace {

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

const D3DXVECTOR3 kCursor(50.0f, 1.0f, 60.0f);
const D3DXVECTOR3 kAboveCursor(50.0f, 6.0f, 60.0f);
const D3DXVECTOR3 kActorB(70.0f, 3.0f, 40.0f);

class Camera : public BattleOnRecorder {
 protected:
  void SetUp() override {
    BattleOnRecorder::SetUp();
    ASSERT_GE(b->CharNum, 5);
    // Every unit gets tracked points of its own, so that a wrong unit shows.
    for (int i = 0; i < b->CharNum; ++i) {
      CHARDATA_2& u = b->lpCharData[i];
      u.State = 0;
      const float k = static_cast<float>(i);
      u.lpSkinMesh->TrackPosA = D3DXVECTOR3(10.0f + k, 1.5f, 20.0f + k);
      u.lpSkinMesh->TrackPosB = D3DXVECTOR3(30.0f + k, 2.5f, 40.0f + 3.0f * k);
      u.lpSkinMesh->TrackFrontB = D3DXVECTOR3(60.0f - k, 0.5f, 10.0f + k);
    }
    b->lpCharData[0].lpSkinMesh->TrackPosB = kActorB;
    b->ActionChar = 0;
    b->CursorPos = kCursor;
    b->RotX = 40.0f;
    b->RotY = 0.0f;
    b->CameraDis = -30.0f;
    b->Atk.MultiFlg = false;
    // The glide's progress outlives battles: a frame in another mode makes every test start a fresh glide.
    b->Camera = CAMERA_CURSOR;
    Step();
  }

  D3DXVECTOR3 Step() {
    D3DXVECTOR3 look(0.0f, 0.0f, 0.0f);
    b->UpdateCamera(&look);
    return look;
  }

  // The eye of the circling modes for the battle's current angles.
  D3DXVECTOR3 Offset() const {
    const float pitch = b->RotX * 0.017453292f, yaw = b->RotY * 0.017453292f;
    const float d = -b->CameraDis;
    return D3DXVECTOR3(-d * std::cos(pitch) * std::sin(yaw), d * std::sin(pitch), -d * std::cos(pitch) * std::cos(yaw));
  }
};

struct CircleCase {
  const char* label;
  float rotX, rotY, dis;
  D3DXVECTOR3 eye;  // relative to the circled point
};
void PrintTo(const CircleCase& c, std::ostream* os) { *os << c.label; }


class Circling : public Camera, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(Circling, EyeSitsBehindAndAboveTheCircledPoint) {
  const CircleCase& c = GetParam();
  b->RotX = c.rotX;
  b->RotY = c.rotY;
  b->CameraDis = c.dis;

  b->Camera = CAMERA_CURSOR;
  D3DXVECTOR3 look = Step();
  EXPECT_EQ(look, kCursor);
  ExpectNear(b->CameraPos - kAboveCursor, c.eye, 0.01f);

  // The actor's camera circles the actor's tracked point itself, and looks at it.
  b->Camera = CAMERA_ACTOR;
  look = Step();
  EXPECT_EQ(look, kActorB);
  ExpectNear(b->CameraPos - kActorB, c.eye, 0.01f);
  EXPECT_NEAR(Distance(b->CameraPos, kActorB), -c.dis, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, Circling,
    ::testing::Values(CircleCase{"Start", 40.0f, 0.0f, -30.0f, D3DXVECTOR3(0.0f, 19.28f, -22.98f)},
                      CircleCase{"AfterTheOpening", 30.0f, 0.0f, -30.0f, D3DXVECTOR3(0.0f, 15.0f, -25.98f)},
                      CircleCase{"LookingEast", 40.0f, 90.0f, -30.0f, D3DXVECTOR3(-22.98f, 19.28f, 0.0f)},
                      CircleCase{"SteepAndNearLookingSouth", 80.0f, 180.0f, -10.0f, D3DXVECTOR3(0.0f, 9.848f, 1.736f)},
                      CircleCase{"FlatAndFarLookingWest", 4.0f, 270.0f, -40.0f, D3DXVECTOR3(39.903f, 2.790f, 0.0f)},
                      CircleCase{"YawBeyondAFullTurn", 40.0f, 450.0f, -30.0f, D3DXVECTOR3(-22.98f, 19.28f, 0.0f)}),
    [](const ::testing::TestParamInfo<CircleCase>& info) { return std::string(info.param.label); });

struct GlideCase {
  const char* label;
  int16_t from;
  int16_t to;
  D3DXVECTOR3 start;
  D3DXVECTOR3 end;
  int frames;  // until the look-at point reaches the end
};
void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.label; }


// The hovered unit the glides head for: the last one in unit order that is hovered.
const D3DXVECTOR3 kHovered(33.0f, 2.5f, 49.0f);

class Glide : public Camera, public ::testing::WithParamInterface<GlideCase> {};

TEST_P(Glide, ReachesItsEndInTheFramesOfTenSinglePrecisionSteps) {
  const GlideCase& c = GetParam();
  b->lpCharData[1].State |= ST_HOVER;
  b->lpCharData[3].State |= ST_HOVER;
  ASSERT_EQ(b->lpCharData[3].lpSkinMesh->TrackPosB, kHovered);
  b->Camera = c.from;
  Step();

  b->Camera = c.to;
  for (int k = 1; k <= c.frames; ++k) {
    SCOPED_TRACE(k);
    const D3DXVECTOR3 look = Step();
    if (k < c.frames) {
      ExpectNear(look, c.start + (c.end - c.start) * (0.1f * static_cast<float>(k)), 1e-3f);
      EXPECT_GT(Distance(look, c.end), 0.01f);
    } else {
      ExpectNear(look, c.end, 1e-4f);
    }
    ExpectNear(b->CameraPos - look, Offset(), 1e-3f);
  }
  // Then it rides on the end point, which is read afresh every frame.
  ExpectNear(Step(), c.end, 1e-4f);
  b->CursorPos = kCursor + D3DXVECTOR3(5.0f, 0.0f, 0.0f);
  b->lpCharData[0].lpSkinMesh->TrackPosB = kActorB + D3DXVECTOR3(5.0f, 0.0f, 0.0f);
  b->lpCharData[3].lpSkinMesh->TrackPosB = kHovered + D3DXVECTOR3(5.0f, 0.0f, 0.0f);
  ExpectNear(Step(), c.end + D3DXVECTOR3(5.0f, 0.0f, 0.0f), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Glide,
    ::testing::Values(GlideCase{"CursorToActor", CAMERA_CURSOR, CAMERA_TO_ACTOR, kAboveCursor, kActorB, 10},
                      GlideCase{"ActorBackToCursor", CAMERA_CURSOR, CAMERA_TO_CURSOR, kActorB, kAboveCursor, 10},
                      GlideCase{"CursorToHoveredUnit", CAMERA_CURSOR, CAMERA_TO_HOVER, kAboveCursor, kHovered, 10},
                      GlideCase{"AfterAGlideBackToHoveredUnit", CAMERA_TO_CURSOR, CAMERA_TO_HOVER, kAboveCursor,
                                kHovered, 10},
                      GlideCase{"FromTheActorsViewAtOnce", CAMERA_ACTOR, CAMERA_TO_HOVER, kAboveCursor, kHovered, 1}),
    [](const ::testing::TestParamInfo<GlideCase>& info) { return std::string(info.param.label); });

TEST_F(Camera, ChangeOfGlideMidwayRestartsFromTheUnit) {
  b->Camera = CAMERA_TO_ACTOR;
  for (int k = 0; k < 5; ++k) Step();
  b->Camera = CAMERA_TO_CURSOR;
  ExpectNear(Step(), kActorB + (kAboveCursor - kActorB) * 0.1f, 1e-3f);
}

struct ActionCase {
  const char* label;
  int32_t rot;
  D3DXVECTOR3 ahead;  // eye relative to the actor's tracked point
};
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.label; }


class ActionView : public Camera, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionView, EyeJustAheadOfTheActorLookingAtTheLastTargetOrAhead) {
  const ActionCase& c = GetParam();
  b->lpCharData[0].Rot = c.rot;
  b->lpCharData[2].State |= ST_TARGET;
  b->lpCharData[4].State |= ST_TARGET | ST_HOVER;
  b->lpCharData[5].State |= ST_CANDIDATE;
  b->Camera = CAMERA_ACTION;

  D3DXVECTOR3 look = Step();
  EXPECT_EQ(look, b->lpCharData[4].lpSkinMesh->TrackPosA);
  ExpectNear(b->CameraPos - kActorB, c.ahead, 1e-5f);

  // An action on every unit in its area looks where the actor faces.
  b->Atk.MultiFlg = true;
  look = Step();
  EXPECT_EQ(look, b->lpCharData[0].lpSkinMesh->TrackFrontB);
  ExpectNear(b->CameraPos - kActorB, c.ahead, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Headings, ActionView,
                         ::testing::Values(ActionCase{"North", 0, D3DXVECTOR3(0.0f, 0.0f, 0.27f)},
                                           ActionCase{"East", 90, D3DXVECTOR3(0.27f, 0.0f, 0.0f)},
                                           ActionCase{"South", 180, D3DXVECTOR3(0.0f, 0.0f, -0.27f)},
                                           ActionCase{"Thirty", 30, D3DXVECTOR3(0.135f, 0.0f, 0.23383f)}),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.label); });

// With nothing to look at the camera holds its last look-at point instead of swinging to the world's origin.
TEST_F(Camera, NothingToLookAtKeepsTheLastLookAtPoint) {
  b->Camera = CAMERA_ACTOR;
  const D3DXVECTOR3 before = Step();
  ASSERT_EQ(before, kActorB);

  b->Camera = CAMERA_ACTION;  // a single-target action with no target marked
  EXPECT_EQ(Step(), before);
  EXPECT_EQ(Step(), before);

  b->Camera = CAMERA_CURSOR;
  const D3DXVECTOR3 atCursor = Step();
  b->Camera = CAMERA_TO_HOVER;  // no unit hovered
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Step(), atCursor);
    ExpectNear(b->CameraPos - atCursor, Offset(), 1e-3f);
  }
}

// Before the first unit is picked there is no actor to follow: the camera stays on the cursor.
TEST_F(Camera, ModesThatFollowTheActorFallBackToTheCursorWithoutOne) {
  b->ActionChar = -1;
  for (int16_t mode : {CAMERA_TO_ACTOR, CAMERA_TO_CURSOR, CAMERA_ACTOR, CAMERA_ACTION}) {
    SCOPED_TRACE(mode);
    b->Camera = mode;
    EXPECT_EQ(Step(), kCursor);
    ExpectNear(b->CameraPos - kAboveCursor, Offset(), 1e-3f);
  }
}

TEST_F(Camera, UnknownModeWritesNothing) {
  b->CameraPos = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  b->Camera = 6;
  EXPECT_EQ(Step(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(b->CameraPos, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
}

TEST_F(Camera, OpeningPanTurnsAFifthOfADegreeAFrameAndWrapsAfterEightHundred) {
  b->Camera = CAMERA_START;
  b->RotX = 40.0f;
  b->RotY = 200.0f;
  const D3DXVECTOR3 eye(100.0f, 100.0f, 100.0f);
  b->CameraPos = eye;
  int frames = 0;
  float last = b->RotY;
  while (b->RotY >= last && frames < 1000) {
    last = b->RotY;
    Step();
    ++frames;
  }
  EXPECT_EQ(frames, 800);
  EXPECT_GT(last, 359.0f);
  EXPECT_EQ(b->RotY, 0.0f);
  EXPECT_EQ(b->CameraPos, eye);

  // One unit ahead along yaw and pitch, from the fixed eye.
  b->RotY = -0.2f;  // the next frame turns it to 0
  const D3DXVECTOR3 look = Step();
  ExpectNear(look - eye, D3DXVECTOR3(0.0f, -0.6428f, 0.7660f), 1e-4f);
}

TEST_F(Camera, HoldingTheRightButtonStopsThePanAndReleasingResumesIt) {
  b->Camera = CAMERA_START;
  b->RotY = 200.0f;
  for (int k = 0; k < 5; ++k) Step();
  const float held = b->RotY;
  EXPECT_NEAR(held, 201.0f, 1e-3f);
  ScriptedInput::Hold(VK_RBUTTON);
  for (int k = 0; k < 20; ++k) Step();
  EXPECT_EQ(b->RotY, held);
  ScriptedInput::Release(VK_RBUTTON);
  Step();
  EXPECT_EQ(b->RotY, held + 0.2f);
}

// The indicator's mode name and its width in each frame of a flip.
struct Shown {
  float srcTop;
  float width;
  float left;
};

TEST_F(Camera, IndicatorFlipsInTwelveFramesAndThenAcceptsTheKeyAgain) {
  // The player has just chosen the action view with C.
  b->BattleCamera = true;
  b->Input.CameraChangeFlg = true;
  std::vector<Shown> shown;
  std::vector<bool> waiting;
  for (int k = 0; k < 14; ++k) {
    Quads().clear();
    b->RenderCameraMode(b->BattleCamera);
    ASSERT_EQ(Quads().size(), 2u);
    const SpriteQuad& label = Quads()[0];
    EXPECT_EQ(label.texture, b->lpMenuTex);
    EXPECT_EQ((std::array<float, 4>{label.x, label.y, label.right, label.bottom}),
              (std::array<float, 4>{20, 500, 220, 530}));
    EXPECT_TRUE(label.Cell(200, 320, 400, 350));
    const SpriteQuad& name = Quads()[1];
    EXPECT_EQ(name.color, 0xFFFFFFFFu);
    EXPECT_EQ(name.y, 530.0f);
    EXPECT_EQ(name.r - name.l, 140);
    shown.push_back(Shown{static_cast<float>(name.t), name.right - name.x, name.x});
    waiting.push_back(b->Input.CameraChangeFlg);
  }
  const float widths[14] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, -0.2f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_NEAR(shown[k].width, 140.0f * widths[k], 1e-3f);
    EXPECT_NEAR(shown[k].left, 45.0f * widths[k], 1e-3f);  // scaled about the screen's origin
    // The circling view's name until the sixth frame, the actor's view's from then on.
    EXPECT_EQ(shown[k].srcTop, k < 5 ? 350.0f : 380.0f);
    EXPECT_EQ(waiting[k], k < 11);
  }
  EXPECT_TRUE(b->BattleCameraDisp);
  // The sprite is left as the other drawings expect it.
  D3DXMATRIX m;
  b->lpSprite->GetTransform(&m);
  EXPECT_EQ(m, D3DXMATRIX::Identity());
}

}  // namespace
