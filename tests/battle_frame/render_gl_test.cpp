// The battle field drawn on the OpenGL device offscreen: ground, trees and units reach the picture, and the
// picture matches its reference. KALDO_UPDATE_REFERENCE=1 writes the reference anew from this run.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "platform/gfx/image.h"
#include "skinmesh/skinmesh.h"
#include "tests/support/direct_battle.h"

namespace {

const std::string kReference = std::string(KALDO_REFERENCE_DIR) + "/battle_field.png";

// Writes row-major ARGB pixels, which must hold w*h entries, as an 8-bit RGB PNG with alpha
// dropped; returns false if the file cannot be opened or libpng reports an error.
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // Any later libpng error jumps back here, so this branch frees the structs and closes the file
  // before failing.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(p, f);
  png_set_IHDR(p, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = argb[static_cast<size_t>(y) * w + x];
      // The ARGB word splits into red (bits 16-23), green (8-15) and blue (0-7); the clear colour
      // 0xFF0000FF becomes (0, 0, 255).
      row[x * 3 + 0] = static_cast<png_byte>(c >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(c >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(c);
    }
    png_write_row(p, row.data());
  }
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  // Buffered data is flushed on close, so a failed fclose means the file may be incomplete.
  return std::fclose(f) == 0;
}

// Largest absolute difference over the blue, green and red bytes, ignoring alpha: 0x00102030
// against 0x00152010 gives red 5, green 0, blue 32, so 32.
int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    if (d > worst) worst = d;
  }
  return worst;
}

class BattleOnGL : public DirectBattle {
 protected:
  // Set in the constructor, so it already holds when the fixture's SetUp runs.
  BattleOnGL() { openGL_ = true; }

  // The field alone from a fixed camera over the heroes' side: no overlay, help or cut-in.
  std::vector<uint32_t> DrawField(Battle* b) {
    b->Phase = PHASE_ENEMY;
    b->HelpFlg = false;
    b->CutInNo = CUTIN_NONE;
    b->CameraPos = D3DXVECTOR3(100.0f, 40.0f, -10.0f);
    D3DXVECTOR3 look(100.0f, 0.0f, 80.0f);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view_, &b->CameraPos, &look, &up);
    // A 60-degree field of view with a 4:3 aspect, matching the 800x600 picture.
    D3DXMatrixPerspectiveFovLH(&proj_, 60 * kDegToRad, 1.3333334f, 1.0f, 1000.0f);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
    light.Direction = D3DXVECTOR3(0.3f, -1.0f, 0.8f);
    lpD3DDevice->SetLight(0, &light);
    lpD3DDevice->LightEnable(0, TRUE);
    // The clear colour is opaque blue; the ground check later counts pixels whose low 24 bits
    // equal 0x0000FF.
    lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    lpD3DDevice->BeginScene();
    lpD3DDevice->SetTransform(D3DTS_VIEW, &view_);
    lpD3DDevice->SetTransform(D3DTS_PROJECTION, &proj_);
    b->GameRenderProc(&view_, &proj_, &look);
    std::vector<uint32_t> pixels;
    // Read before EndScene and Present, so the pixels are the frame just drawn.
    EXPECT_TRUE(lpD3DDevice->ReadBackBuffer(&pixels));
    lpD3DDevice->EndScene();
    lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    return pixels;
  }

  // Pixels that differ between two pictures inside a box around a point.
  static int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int cx, int cy, int half) {
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
      for (int x = cx - half; x <= cx + half; ++x)
        if (x >= 0 && x < 800 && y >= 0 && y < 600 && ChannelDiff(a[y * 800 + x], b[y * 800 + x]) > 16) ++n;
    return n;
  }

  bool ContentPresent(const Battle* b) const {
    // A missing mesh, texture or unit skeleton means the generated content is absent, and the test
    // skips instead of failing.
    if (!b->MoriMesh.lpMesh || !b->TreeMesh.lpMesh || !b->lpGroundTex || !b->lpWallTex) return false;
    for (int i = 0; i < b->CharNum; ++i)
      if (!b->lpCharData[i].lpSkinMesh->pFrameRoot) return false;
    return true;
  }

  D3DXMATRIX view_, proj_;
};

TEST_F(BattleOnGL, FieldShowsGroundTreesAndUnitsAsInTheReference) {
  Battle* b = StartBattle({1, 1, 1, 1}, MODE_NORMAL);
  if (!ContentPresent(b)) GTEST_SKIP() << "the generated models and pictures are missing: build the content first";

  // A whole frame of the scene runs on this device too.
  RunFrame();
  ASSERT_EQ(lpD3DDevice->FrameCount(), 1u);

  const std::vector<uint32_t> field = DrawField(b);
  ASSERT_EQ(field.size(), 800u * 600u);

  // The ground fills the lower half: hardly any of the clear colour shows there.
  int clear = 0;
  for (int y = 300; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if ((field[y * 800 + x] & 0xFFFFFF) == 0x0000FF) ++clear;
  // Fewer than 1% of the lower half, so under 2400 of its 240000 pixels.
  EXPECT_LT(clear, 800 * 300 / 100);

  // Each unit in view changes the pixels where it stands.
  for (int i = 0; i < b->CharNum; ++i) b->lpCharData[i].LiveFlg = 0;
  const std::vector<uint32_t> noUnits = DrawField(b);
  for (int i = 0; i < b->CharNum; ++i) b->lpCharData[i].LiveFlg = 1;
  D3DVIEWPORT9 vp;
  const D3DXMATRIX world = D3DXMATRIX::Identity();
  int unitsInView = 0;
  for (int i = 0; i < b->CharNum; ++i) {
    const CHARDATA_2& u = b->lpCharData[i];
    // The point one sphere radius above the unit's position is projected; units landing within 10
    // pixels of an edge are skipped.
    D3DXVECTOR3 centre = u.Pos + D3DXVECTOR3(0.0f, u.lpSkinMesh->SphereRadius, 0.0f), s;
    D3DXVec3Project(&s, &centre, &vp, &proj_, &view_, &world);
    if (s.x < 10 || s.x > 790 || s.y < 10 || s.y > 590) continue;
    ++unitsInView;
    // More than 10 changed pixels in the 25x25 box around the projected point.
    EXPECT_GT(Changed(field, noUnits, static_cast<int>(s.x), static_cast<int>(s.y), 12), 10) << "unit " << i;
  }
  EXPECT_GE(unitsInView, 4);

  // And the trees change the picture too.
  const int trees = b->TreeNum;
  // TreeNum 0 draws no trees for this picture, and the count is put back right after.
  b->TreeNum = 0;
  const std::vector<uint32_t> noTrees = DrawField(b);
  b->TreeNum = trees;
  EXPECT_GT(Changed(field, noTrees, 400, 300, 400), 1000);

  const char* update = std::getenv("KALDO_UPDATE_REFERENCE");
  // Only the exact value "1" rewrites the reference, and that run returns without comparing.
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(kReference, field, 800, 600));
    std::printf("wrote %s\n", kReference.c_str());
    return;
  }
  std::ifstream in(kReference, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no reference picture; run with KALDO_UPDATE_REFERENCE=1 to write " << kReference;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Image ref;
  std::string error;
  // The decoded pixels are compared index by index in the same layout as the captured ARGB words.
  ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &ref, &error)) << error;
  ASSERT_EQ(ref.width, 800u);
  ASSERT_EQ(ref.height, 600u);
  // Rasterisers may differ a little at edges and in filtering; the picture as a whole must not.
  int off = 0;
  for (size_t k = 0; k < field.size(); ++k)
    if (ChannelDiff(field[k], ref.pixels[k]) > 24) ++off;
  // Fewer than 1% of the picture, under 4800 pixels, may differ by more than 24 in some channel.
  EXPECT_LT(off, static_cast<int>(field.size() / 100)) << off << " pixels differ from " << kReference;
}

}  // namespace
