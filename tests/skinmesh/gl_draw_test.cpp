// The unit model on the OpenGL device: the same updates and draws give the same tracked points as on the
// null device, and the skinned meshes reach the picture.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/device_factory.h"
#include "platform/win/window.h"
#include "skinmesh_test_util.h"
#include "tests/support/gl_window.h"

namespace {

// Two devices side by side: the GL device borrowed from a headless window, and a null device that
// the fixture creates and releases.
class GLModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Open("test"));
    gl_ = window_.device;
    null_ = CreateNullDevice();
  }
  // Both models are destroyed first, while both of their devices still exist.
  void TearDown() override {
    glModel_.reset();
    nullModel_.reset();
    // The last draw left the program-wide device pointing at `gl_`, so it is cleared before the
    // window closes.
    lpD3DDevice = nullptr;
    SafeRelease(null_);
    window_.Close();
  }

  // The global device is set before loading because the model loads through it. Both models play
  // the walk on a loop, so their updates stay in step.
  std::unique_ptr<SkinMesh> LoadOn(Device* device) {
    lpD3DDevice = device;
    auto m = std::make_unique<SkinMesh>();
    EXPECT_EQ(m->LoadSkinMesh(SkinFixture("skin_tree.x").c_str()), S_OK);
    m->SelectAnimetion(ANIM_WALK, PLAY_LOOP);
    return m;
  }

  HeadlessGLWindow window_;
  Device* gl_ = nullptr;
  Device* null_ = nullptr;
  std::unique_ptr<SkinMesh> glModel_, nullModel_;
};

TEST_F(GLModelTest, SameTrackedPointsAsTheNullDeviceAndVisiblePixels) {
  nullModel_ = LoadOn(null_);
  glModel_ = LoadOn(gl_);

  D3DXMATRIX view, proj;
  const Vec3 eye(0, 3, -12), at(0, 3, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 100.0f);
  // Only `gl_` gets a camera and render states, so the matching tracked points below also show
  // that those points do not depend on them.
  gl_->SetTransform(D3DTS_VIEW, &view);
  gl_->SetTransform(D3DTS_PROJECTION, &proj);
  gl_->SetRenderState(D3DRS_LIGHTING, FALSE);
  gl_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  gl_->SetRenderState(D3DRS_ZENABLE, TRUE);

  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, -1, 0, 0);
  for (int frame = 0; frame < 20; ++frame) {
    // Both models write into the same outputs each frame; only the models themselves are compared.
    bool flag = false;
    int no = 0;
    nullModel_->UpdateAnimetion(0.015f, &flag, &no);
    glModel_->UpdateAnimetion(0.015f, &flag, &no);

    // The global is switched before each draw, since the draw goes through it.
    lpD3DDevice = null_;
    nullModel_->DrawSkinMesh(world, "ガルデン");
    lpD3DDevice = gl_;
    // The clear colour has zero in its low 24 bits, so a pixel left cleared never counts as lit
    // below.
    ASSERT_EQ(gl_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(gl_->BeginScene(), S_OK);
    glModel_->DrawSkinMesh(world, "ガルデン");
    ASSERT_EQ(gl_->EndScene(), S_OK);

    // Exact equality is required, so both devices must produce identical numbers from the same
    // frame; the failing frame is named.
    ASSERT_EQ(glModel_->TrackPosA, nullModel_->TrackPosA) << "frame " << frame;
    ASSERT_EQ(glModel_->TrackPosB, nullModel_->TrackPosB);
    ASSERT_EQ(glModel_->TrackFrontB, nullModel_->TrackFrontB);
    ASSERT_EQ(glModel_->TrackMatB, nullModel_->TrackMatB);
  }
  // The sentinel 99 shows that the call wrote a value: the draws left vertex blending at 0.
  DWORD blend = 99;
  gl_->GetRenderState(D3DRS_VERTEXBLEND, &blend);
  EXPECT_EQ(blend, 0u);

  std::vector<uint32_t> pixels;
  ASSERT_TRUE(gl_->ReadBackBuffer(&pixels));
  size_t lit = 0;
  for (uint32_t p : pixels)
    if (p & 0x00FFFFFF) ++lit;
  EXPECT_GT(lit, 100u);
}

}  // namespace
