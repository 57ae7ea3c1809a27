// Drawing order and orientation of the effects, recorded from the null device.
#include <cmath>
#include <vector>

#include "effect/crt_random.h"
#include "effect_test_util.h"

namespace {

// One draw call as the recorder reported it: the primitive type, the world matrix in force, and
// the bound texture, kept so tests can check order and orientation after the frame.
struct Drawn {
  D3DPRIMITIVETYPE type;
  D3DXMATRIX world;
  const Texture* texture;
};

class EffectDrawTest : public EffectTest {
 protected:
  // Each test gets its own 64×64 texture, and every draw the null device records is appended to
  // drawn_ in the order the effects issue it.
  void SetUp() override {
    EffectTest::SetUp();
    device_->CreateTexture(64, 64, 1, true, &texture_);
    AsRecorder(device_).onDraw = [this](const DrawEvent& e) { drawn_.push_back({e.type, e.world, e.texture}); };
  }
  // The draw hook is detached before the effects are ended and re-initialised. The texture is
  // released only after that.
  void TearDown() override {
    AsRecorder(device_).onDraw = nullptr;
    fx_.End();
    fx_.Init(device_);
    SafeRelease(texture_);
    EffectTest::TearDown();
  }
  // The same point is given as both positions, and every effect shares the fixture's texture, so
  // the tests can compare texture pointers.
  void StartAt(UINT kind, D3DXVECTOR3 first) { Start(kind, first, first, texture_); }
  // Draws once from a camera at `eye` looking at `look`, as the battle does: the camera matrix is a translation.
  void Render(D3DXVECTOR3 eye, D3DXVECTOR3 look) {
    D3DXMATRIX camera;
    D3DXMatrixTranslation(&camera, eye.x, eye.y, eye.z);
    // Clearing here means drawn_ holds exactly one frame's draws after each Render.
    drawn_.clear();
    fx_.RenderEffect(&camera, &look);
  }
  // D3DX matrices are row-vector, so the translation sits in the fourth row.
  static D3DXVECTOR3 Place(const D3DXMATRIX& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
  // Local +Z is transformed as a direction, which ignores translation, then normalised, giving the
  // quad's facing regardless of where it is placed.
  static D3DXVECTOR3 FrontOf(const D3DXMATRIX& m) {
    D3DXVECTOR3 z(0, 0, 1), out, unit;
    D3DXVec3TransformNormal(&out, &z, &m);
    D3DXVec3Normalize(&unit, &out);
    return unit;
  }
  static bool Finite(const D3DXMATRIX& m) {
    for (auto& row : m.m)
      for (float v : row)
        if (!std::isfinite(v)) return false;
    return true;
  }

  Texture* texture_ = nullptr;
  std::vector<Drawn> drawn_;
};

TEST_F(EffectDrawTest, FarthestFirstByWorldZDistanceFromTheCamera) {
  // Keys from a camera at z = -50: 50, 60, 30, 80, and 0 for the particle beside the camera.
  const float zs[] = {0, 10, -20, 30, -50};
  // Only the particle at z = -50 is moved to x = 20, off the camera's own point. Its key is still
  // 0, so only the z difference from the camera counts.
  for (float z : zs) StartAt(EK_FLASH_0, {z == -50 ? 20.0f : 0.0f, 0, z});
  fx_.UpdateEffect();
  Render({0, 0, -50}, {0, 0, 0});
  ASSERT_EQ(drawn_.size(), 5u);
  const float expected[] = {30, 10, 0, -20, -50};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(drawn_[i].type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(Place(drawn_[i].world).z, expected[i]) << i;
    EXPECT_EQ(drawn_[i].texture, texture_);
  }
  EXPECT_EQ(device_->GetFVF(), FVF_TLVERTEX_EF);
  // Every slot that is still in use must have its first particle's Drawflg cleared once the frame
  // is rendered.
  for (EFFECT* e : fx_.lpEffect) {
    if (e) {
      EXPECT_FALSE(e->lpData[0].Drawflg);
    }
  }
}

TEST_F(EffectDrawTest, EqualKeysDrawTheLaterSlotFirst) {
  StartAt(EK_FLASH_0, {1, 0, 10});    // slot 0, key 60
  // z = -110 is behind the camera, yet |-110 - (-50)| = 60 matches the others. The key is
  // therefore an absolute distance, and all three keys tie.
  StartAt(EK_FLASH_0, {2, 0, -110});  // slot 1, key 60
  StartAt(EK_FLASH_0, {3, 0, 10});    // slot 2, key 60
  fx_.UpdateEffect();
  Render({0, 0, -50}, {0, 0, 0});
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(Place(drawn_[0].world).x, 3);
  EXPECT_EQ(Place(drawn_[1].world).x, 2);
  EXPECT_EQ(Place(drawn_[2].world).x, 1);
}

TEST_F(EffectDrawTest, FinishedParticlesAreSkippedAndTheRestKeepTheirOrder) {
  StartAt(EK_SPREAD_0, {0, 0, 0});
  fx_.UpdateEffect();
  EFFECT* e = fx_.lpEffect[0];
  // Positions are overwritten after the update, so particle i has key 50 + i. Alive particles
  // should then come out in strictly falling z.
  for (UINT i = 0; i < 30; ++i) e->lpData[i].Pos = D3DXVECTOR3(0, 0, static_cast<float>(i));
  e->lpData[29].Aliveflg = false;  // the farthest
  e->lpData[10].Aliveflg = false;
  // Two of the 30 are dead, so 28 draws are expected, and the first is z = 28 because 29 is
  // skipped.
  Render({0, 0, -50}, {0, 0, 0});
  ASSERT_EQ(drawn_.size(), 28u);
  float previous = 1e9f;
  for (const Drawn& d : drawn_) {
    float z = Place(d.world).z;
    EXPECT_LT(z, previous);
    EXPECT_NE(z, 10.0f);
    previous = z;
  }
  EXPECT_EQ(Place(drawn_.front().world).z, 28.0f);
}

TEST_F(EffectDrawTest, FullScreenSpriteTakesItsPlaceByItsOrigin) {
  StartAt(EK_FLASH_0, {0, 0, -20});       // key 30: over the sprite
  // The sprite's key comes from its origin, |0 + 50| = 50. That falls between 30 and 60, so it is
  // drawn second, as a triangle list with the shared texture.
  StartAt(EK_S_FADEOUT_0, {0, 0, 0});     // key 50
  StartAt(EK_FLASH_0, {0, 0, 10});        // key 60: under it
  fx_.UpdateEffect();
  Render({0, 0, -50}, {0, 0, 0});
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[0].type, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(Place(drawn_[0].world).z, 10.0f);
  EXPECT_EQ(drawn_[1].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(drawn_[1].texture, texture_);
  EXPECT_EQ(drawn_[2].type, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(Place(drawn_[2].world).z, -20.0f);
  // The sprite leaves the device as it found it, so the quad after it still has the effect format.
  EXPECT_EQ(device_->GetFVF(), FVF_TLVERTEX_EF);
}

TEST_F(EffectDrawTest, UnknownDrawTypeDrawsNothing) {
  StartAt(EK_FLASH_0, {0, 0, 0});
  fx_.UpdateEffect();
  // 7 is a draw type the renderer has no case for, so the slot must be skipped without any draw.
  fx_.lpEffect[0]->DrawType = 7;
  Render({0, 0, -50}, {0, 0, 0});
  EXPECT_TRUE(drawn_.empty());
}

TEST_F(EffectDrawTest, BillboardsFaceAlongTheViewFromEveryCamera) {
  const D3DXVECTOR3 eyes[] = {{0, 0, 50}, {0, 0, -50}, {30, 20, -40}, {-30, 40, 10},
                              {-5, -30, -5}, {0, 60, 0}, {0, -60, 0}, {0.001f, 80, 0}};
  StartAt(EK_FLASH_0, {0, 0, 0});
  fx_.UpdateEffect();
  for (const D3DXVECTOR3& eye : eyes) {
    D3DXVECTOR3 look(0, 0, 0);
    Render(eye, look);
    ASSERT_EQ(drawn_.size(), 1u);
    ASSERT_TRUE(Finite(drawn_[0].world));
    D3DXVECTOR3 view = look - eye, d;
    D3DXVec3Normalize(&d, &view);
    D3DXVECTOR3 front = FrontOf(drawn_[0].world);
    EXPECT_NEAR(front.x, d.x, 1e-4f) << eye.x << "," << eye.y << "," << eye.z;
    EXPECT_NEAR(front.y, d.y, 1e-4f) << eye.x << "," << eye.y << "," << eye.z;
    EXPECT_NEAR(front.z, d.z, 1e-4f) << eye.x << "," << eye.y << "," << eye.z;
  }
}

TEST_F(EffectDrawTest, FlatKindLiesWithItsFrontUp) {
  StartAt(EK_SCALE_1, {0, 0, 0});
  fx_.UpdateEffect();
  // The camera is almost straight above, yet the flat kind's front must point -Y regardless.
  Render({0, 50, -1}, {0, 0, 0});
  ASSERT_EQ(drawn_.size(), 1u);
  D3DXVECTOR3 front = FrontOf(drawn_[0].world);
  // A viewer sees the front when looking along the quad's +Z: here straight down.
  EXPECT_NEAR(front.x, 0.0f, 1e-6f);
  EXPECT_NEAR(front.y, -1.0f, 1e-6f);
  EXPECT_NEAR(front.z, 0.0f, 1e-6f);
}

struct ViewCase {
  D3DXVECTOR3 eye, look;
  float pitch, yaw;
};

TEST_F(EffectDrawTest, RotMatGivesHeadingAndDownwardPitch) {
  // 57.29578 converts radians to degrees. An eye 30 above and 40 back sees the target about 36.87°
  // below the horizon.
  const float down = std::atan2(3.0f, 4.0f) * 57.29578f;
  // Yaw is the heading of look - eye measured from +Z toward +X, for example view (-10, 0, -10)
  // gives -135. A vertical view, or eye equal to look, is expected to give pitch 90 and yaw 90.
  const ViewCase cases[] = {
      {{0, 0, 50}, {0, 0, 0}, 0, 180},     {{0, 0, -50}, {0, 0, 0}, 0, 0},
      {{-50, 0, 0}, {0, 0, 0}, 0, 90},     {{50, 0, 0}, {0, 0, 0}, 0, -90},
      {{-10, 0, -10}, {0, 0, 0}, 0, 45},   {{10, 0, 10}, {0, 0, 0}, 0, -135},
      {{0, 30, -40}, {0, 0, 0}, down, 0},  {{0, -30, -40}, {0, 0, 0}, -down, 0},
      {{0, 50, 0}, {0, 0, 0}, 90, 90},     {{7, 7, 7}, {7, 7, 7}, 90, 90},
  };
  for (const ViewCase& c : cases) {
    // Both outputs start at -1, so a RotMat that leaves them unwritten fails every case except one
    // expecting -1.
    float pitch = -1, yaw = -1;
    fx_.RotMat(&pitch, &yaw, &c.eye, &c.look);
    EXPECT_NEAR(pitch, c.pitch, 1e-3f) << c.eye.x << "," << c.eye.y << "," << c.eye.z;
    EXPECT_NEAR(yaw, c.yaw, 1e-3f) << c.eye.x << "," << c.eye.y << "," << c.eye.z;
  }
}

TEST_F(EffectDrawTest, RotZLinesTheQuadUpWithTheFlightOnScreen) {
  D3DXMATRIX camera;
  D3DXMatrixTranslation(&camera, 0, 0, -50);
  // rotX and rotY are passed in radians, and the roll comes back in degrees.
  const float quarter = 1.5707964f;
  struct Case {
    float rotX, rotY, roll;
  };
  const Case cases[] = {
      {0, quarter, 0},        // straight up
      {0, 0, -90},            // to the right (+x)
      {2 * quarter, 0, 90},   // to the left
      {0, -quarter, 180},     // straight down
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(fx_.RotZ(camera, D3DXVECTOR3(0, 0, 0), c.rotX, c.rotY), c.roll, 1e-2f) << c.rotX << "," << c.rotY;
  }
}

TEST_F(EffectDrawTest, FlightAlongTheViewGivesANumberNotNaN) {
  // The flight direction projects onto the screen as exactly nothing here.
  D3DXMATRIX camera;
  D3DXMatrixTranslation(&camera, 1000, 0, -50);
  // Only finiteness is checked, since any roll is acceptable when the flight has no on-screen
  // direction.
  float roll = fx_.RotZ(camera, D3DXVECTOR3(1000, 0, 0), 1.5707964f, 0.0f);
  EXPECT_TRUE(std::isfinite(roll));
}

TEST_F(EffectDrawTest, StreaksSeenStraightDownStayFinite) {
  StartAt(EK_SPREAD_0_STREAK, {0, 0, 0});
  StartAt(EK_SPREAD_4, {0, 0, 0});
  for (int frame = 0; frame < 30; ++frame) {
    fx_.UpdateEffect();
    Render({0, 40, 0}, {0, 0, 0});
    // The two effects together give 60 particles every frame, all seen from directly above for 30
    // updates.
    ASSERT_EQ(drawn_.size(), 60u);
    for (const Drawn& d : drawn_) ASSERT_TRUE(Finite(d.world)) << "frame " << frame;
  }
}

TEST_F(EffectDrawTest, OrientationsAreFiniteForAnyViewAndFlight) {
  // A fixed seed makes the 5000 random views the same on every run.
  CrtSrand(12345);
  // CrtRand() % 201 - 100 spans -100..100, so each coordinate is a multiple of 0.25 within [-25,
  // 25].
  auto coord = [] { return static_cast<float>(CrtRand() % 201 - 100) / 4.0f; };
  for (int i = 0; i < 5000; ++i) {
    D3DXVECTOR3 eye(coord(), coord(), coord());
    // Every third case keeps the eye's x and z, making the view vertical. If the y values also
    // match, eye and look coincide.
    D3DXVECTOR3 look = i % 3 == 0 ? D3DXVECTOR3(eye.x, coord(), eye.z) : D3DXVECTOR3(coord(), coord(), coord());
    float pitch, yaw;
    fx_.RotMat(&pitch, &yaw, &eye, &look);
    ASSERT_TRUE(std::isfinite(pitch) && std::isfinite(yaw)) << i;
    D3DXMATRIX camera;
    D3DXMatrixTranslation(&camera, eye.x, eye.y, eye.z);
    float roll = fx_.RotZ(camera, look, static_cast<float>(CrtRand() % 360), static_cast<float>(CrtRand() % 360));
    ASSERT_TRUE(std::isfinite(roll)) << i;
  }
}

}  // namespace
