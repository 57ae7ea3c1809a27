// Effects drawn by OpenGL on a headless window, read back before Present.
#include <gtest/gtest.h>

#include <vector>

#include "effect/effect.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "platform/win/window.h"
#include "tests/support/gl_window.h"

namespace {

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kBlack = 0xFF000000u;

class EffectGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 500);
    ASSERT_TRUE(window_.Open("effect", QuietProc));
    device_ = window_.device;

    // The state the battle draws its effects in.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    ASSERT_EQ(device_->CreateTexture(64, 64, 1, true, &texture_), S_OK);
    for (UINT y = 0; y < 64; ++y)
      for (UINT x = 0; x < 64; ++x) texture_->Texels()[y * 64 + x] = y < 32 ? kRed : kGreen;
    texture_->MarkDirty();
    fx_.Init(device_);
  }
  void TearDown() override {
    fx_.End();
    SafeRelease(texture_);
    window_.Close();
    ClockUseVirtual(false);
  }

  // One frame seen from `eye` looking at the origin; returns the picture before Present.
  std::vector<uint32_t> Frame(D3DXVECTOR3 eye) {
    D3DXVECTOR3 look(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, projection, camera;
    D3DXMatrixLookAtLH(&view, &eye, &look, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 45.0f * kDegToRad, 1.3333334f, 1.0f, 1000.0f);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixTranslation(&camera, eye.x, eye.y, eye.z);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    device_->BeginScene();
    fx_.RenderEffect(&camera, &look);
    device_->EndScene();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(device_->ReadBackBuffer(&pixels));
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[y * 800 + x] | 0xFF000000u; }

  HeadlessGLWindow window_;
  Device* device_ = nullptr;
  Texture* texture_ = nullptr;
  CEffect fx_;
};

TEST_F(EffectGlTest, FlashQuadFacesTheCameraWithItsCell) {
  // The red half of the texture, on a quad of half size 5 at the origin.
  fx_.SetEffect(texture_, D3DXVECTOR2(64, 64), D3DXVECTOR2(0, 0), D3DXVECTOR2(64, 32), D3DXVECTOR3(0, 0, 0),
                D3DXVECTOR3(0, 0, 0), EK_FLASH_0);
  fx_.UpdateEffect();
  // From either side the quad faces the camera, so culling never hides it. At distance 50 with a 45 degree
  // view, 5 units are about 72 pixels.
  for (D3DXVECTOR3 eye : {D3DXVECTOR3(0, 0, -50), D3DXVECTOR3(0, 0, 50), D3DXVECTOR3(0, 50, -0.01f)}) {
    std::vector<uint32_t> pixels = Frame(eye);
    ASSERT_EQ(pixels.size(), 800u * 600u);
    EXPECT_EQ(At(pixels, 400, 300), kRed) << eye.z;
    EXPECT_EQ(At(pixels, 400 + 50, 300 - 50), kRed) << eye.z;
    EXPECT_EQ(At(pixels, 400 + 100, 300), kBlack) << eye.z;
    EXPECT_EQ(At(pixels, 400, 300 + 100), kBlack) << eye.z;
    EXPECT_EQ(At(pixels, 5, 5), kBlack) << eye.z;
  }
}

TEST_F(EffectGlTest, ScreenFadeCoversTheScreenOnceOpaque) {
  // One green texel stretched a thousand times from the top-left corner.
  fx_.SetEffect(texture_, D3DXVECTOR2(64, 64), D3DXVECTOR2(1, 40), D3DXVECTOR2(1, 1), D3DXVECTOR3(0, 0, 0),
                D3DXVECTOR3(0, 0, 0), EK_S_FADEOUT_0);
  std::vector<uint32_t> first = Frame({0, 0, -50});
  EXPECT_EQ(At(first, 400, 300), kBlack);  // drawn with alpha 0 before its first step
  for (int n = 0; n < 32; ++n) fx_.UpdateEffect();
  std::vector<uint32_t> full = Frame({0, 0, -50});
  for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}, {799, 0}, {0, 599}}) {
    EXPECT_EQ(At(full, x, y), kGreen) << x << "," << y;
  }
}

}  // namespace
