// The 2D drawing on the OpenGL device, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gfx/device_factory.h"
#include "platform/gfx/font.h"
#include "platform/gfx/sprite.h"
#include "platform/win/window.h"
#include "tests/support/gl_window.h"

// Mesa keeps memory of its own until the process ends; leaks are checked by the tests without OpenGL.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

// Each test draws into the back buffer of an 800 x 600 headless window. The buffer is cleared to
// kBackground inside an open scene, then read back. TearDown ends the scene before closing the
// window.
class Sprite2DOnGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Open("2d"));
    dev_ = window_.device;
    // The fixed state the game sets at start-up: depth on, linear sampling with mipmaps, lighting off.
    dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), S_OK);
    // Clearing colour and depth before BeginScene makes every untouched pixel exactly kBackground,
    // which the edge checks compare against.
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), S_OK);
    ASSERT_EQ(dev_->BeginScene(), S_OK);
  }
  void TearDown() override {
    SafeRelease(sprite_);
    if (dev_) dev_->EndScene();
    window_.Close();
  }
  const std::vector<uint32_t>& Read() {
    pixels_.clear();
    EXPECT_TRUE(dev_->ReadBackBuffer(&pixels_));
    EXPECT_EQ(pixels_.size(), 800u * 600u);
    return pixels_;
  }
  // Indexes the last Read row by row, 800 wide, and forces alpha to 0xFF, so pixels compare with
  // opaque colours whatever alpha the buffer holds.
  uint32_t At(int x, int y) const { return pixels_[size_t(y) * 800 + x] | 0xFF000000u; }

  static constexpr uint32_t kBackground = 0xFF102030u;
  HeadlessGLWindow window_;
  Device* dev_ = nullptr;
  Sprite* sprite_ = nullptr;
  std::vector<uint32_t> pixels_;
};

// Byte k of a packed colour, lowest first: for 0xFF102030, channel 0 is 0x30 and channel 2 is
// 0x10.
int Channel(uint32_t c, int k) { return int((c >> (8 * k)) & 0xFF); }

TEST_F(Sprite2DOnGL, CellLandsTexelForPixelAndColourModulates) {
  Texture* tex = nullptr;
  ASSERT_EQ(dev_->CreateTexture(64, 64, 1, true, &tex), S_OK);
  for (UINT y = 0; y < 64; ++y)
    for (UINT x = 0; x < 64; ++x) tex->Texels()[y * 64 + x] = 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x * 7 + y * 13) & 0xFF);
  tex->MarkDirty();

  // The cell is 32 x 24 texels from (8, 4). Drawn at (123, 77), it covers pixels 123 to 154 across
  // and 77 to 100 down.
  const RECT cell{8, 4, 40, 28};
  const Vec3 at(123, 77, 0), dimmed(300, 400, 0);
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  sprite_->Draw(tex, &cell, nullptr, &at, 0xFFFFFFFFu);
  sprite_->Draw(tex, &cell, nullptr, &dimmed, 0xFF808080u);
  ASSERT_EQ(sprite_->End(), S_OK);
  Read();

  int wrong = 0, off = 0;
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 32; ++i) {
      const uint32_t texel = tex->Texel(8 + i, 4 + j) | 0xFF000000u;
      wrong += At(123 + i, 77 + j) != texel;
      const uint32_t got = At(300 + i, 400 + j);
      // Colour 0x80 should scale each channel to texel * 128 / 255; e.g. 200 becomes 100, and a
      // difference above 1 counts as off.
      for (int k = 0; k < 3; ++k) off += std::abs(Channel(got, k) - Channel(texel, k) * 128 / 255) > 1;
    }
  EXPECT_EQ(wrong, 0) << "every texel of the cell on its own pixel, unblurred";
  EXPECT_EQ(off, 0) << "colour 0x808080 halves every channel";
  // Nothing beyond the cell's edges.
  for (int i = -1; i <= 32; ++i) {
    // Rows 76 and 101 are just above and below the 24 drawn rows; columns 122 and 155 are just
    // left and right of the 32 drawn columns.
    EXPECT_EQ(At(123 + i, 76), kBackground);
    EXPECT_EQ(At(123 + i, 101), kBackground);
  }
  EXPECT_EQ(At(122, 80), kBackground);
  EXPECT_EQ(At(155, 80), kBackground);
  tex->Release();
}

TEST_F(Sprite2DOnGL, TransparentTexelsDrawNothingAndRectanglesPastTheEdgeClamp) {
  Texture* tex = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 1, 1, true, &tex), S_OK);
  const uint32_t row[4] = {0xFFFF0000u, 0x00000000u, 0xFF00FF00u, 0xFF0000FFu};  // texel 1 keyed out
  std::copy(row, row + 4, tex->Texels());
  tex->MarkDirty();
  const RECT past{0, 0, 8, 1};  // four columns beyond a four-texel texture, as the cut-in slides out
  const Vec3 at(10, 10, 0);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  sprite_->Draw(tex, &past, nullptr, &at, 0xFFFFFFFFu);
  sprite_->End();
  Read();
  EXPECT_EQ(At(10, 10), 0xFFFF0000u);
  // Texel 1 has alpha 0, so its pixel keeps the background.
  EXPECT_EQ(At(11, 10), kBackground);
  EXPECT_EQ(At(12, 10), 0xFF00FF00u);
  // The rectangle's four columns past the texture repeat the last texel, so pixels 13 to 17 are
  // all blue. The 8-column rectangle ends before pixel 18.
  for (int x = 13; x < 18; ++x) EXPECT_EQ(At(x, 10), 0xFF0000FFu) << x;
  EXPECT_EQ(At(18, 10), kBackground);
  tex->Release();
}

TEST_F(Sprite2DOnGL, FontDrawsGlyphPixelsWithinItsCell) {
  Font* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev_, 20, 0, 1000, 1, FALSE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                            nullptr, &font),
            S_OK);
  RECT rect{100, 200, 300, 240};
  EXPECT_EQ(font->DrawTextA(nullptr, "状態", -1, &rect, DT_NOCLIP, 0xFFFFFF00u), 20);
  Read();
  int lit = 0, outside = 0, bright = 0;
  for (int y = 150; y < 280; ++y)
    for (int x = 50; x < 350; ++x) {
      const uint32_t p = At(x, y);
      if (p == kBackground) continue;
      ++lit;
      // Two 20-pixel cells from (100, 200), plus one pixel to the right: x from 100 to 140, y from
      // 200 to 219.
      outside += x < 100 || x >= 141 || y < 200 || y >= 220;
      // Yellow glyphs: red and green rise, blue never goes above the background's.
      EXPECT_LE(Channel(p, 0), Channel(kBackground, 0));
      // Channels 2 and 1 are red and green: a fully bright yellow pixel counts.
      bright += Channel(p, 2) == 0xFF && Channel(p, 1) == 0xFF;
    }
  EXPECT_GT(lit, 80);
  EXPECT_GT(bright, 20);
  EXPECT_EQ(outside, 0);
  font->Release();
}

}  // namespace
