// Static models and textures as every scene loads them: on the null device for the records, on the
// OpenGL device for where the texels land.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/device_factory.h"
#include "platform/gfx/sprite.h"
#include "shell/app.h"
#include "shell/xfile.h"
#include "tests/support/gl_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/recording_device.h"

namespace {

class StaticModels : public ::testing::Test {
 protected:
  // Each test runs on a fresh RecordingDevice as the global device, so the loaders and DrawMesh
  // are seen through its draw observer; TearDown hands it to SafeRelease after every test.
  void SetUp() override { lpD3DDevice = new RecordingDevice; }
  void TearDown() override { SafeRelease(lpD3DDevice); }
};

TEST_F(StaticModels, MaterialsTakeTheirDiffuseAsAmbientAndMissingTexturesStayNull) {
  XFILE model;
  LoadMesh(&model, "x/static_scene.x");
  ASSERT_NE(model.lpMesh, nullptr);
  ASSERT_GE(model.NumMaterials, 2u);
  // Every material's ambient must equal its diffuse, compared as packed D3DCOLOR values.
  for (DWORD i = 0; i < model.NumMaterials; ++i) {
    const D3DMATERIAL9& m = model.lpMaterials[i];
    EXPECT_EQ(static_cast<D3DCOLOR>(m.Ambient), static_cast<D3DCOLOR>(m.Diffuse)) << "material " << i;
  }
  // The first material names a texture that is not there: it draws untextured.
  EXPECT_EQ(model.lpTextures[0], nullptr);
  EXPECT_EQ(static_cast<D3DCOLOR>(model.lpMaterials[0].Diffuse), 0xFFFF0000u);

  std::vector<const Texture*> drawnWith;
  // Each draw event records its texture, so DrawMesh must make one draw per material, and every
  // one of them untextured.
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) { drawnWith.push_back(e.texture); };
  DrawMesh(&model);
  EXPECT_EQ(drawnWith.size(), model.NumMaterials);
  for (const Texture* t : drawnWith) EXPECT_EQ(t, nullptr);

  ReleaseMesh(&model);
  EXPECT_EQ(model.lpMesh, nullptr);
  // The second ReleaseMesh runs on a record already emptied, and the material array must stay
  // null.
  ReleaseMesh(&model);  // a second release does nothing
  EXPECT_EQ(model.lpMaterials, nullptr);
}

TEST_F(StaticModels, AFailedLoadLeavesAnEmptyRecordThatDrawsNothing) {
  const TempDir dir;
  const std::string brokenPath = dir.File("broken_model.x");
  const char* broken = brokenPath.c_str();
  FILE* f = std::fopen(broken, "wb");
  ASSERT_NE(f, nullptr);
  // A text X header and a Mesh that declares three vertices but gives only one, so the parser runs
  // out of data.
  std::fputs("xof 0302txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n", f);  // cut off in the middle
  std::fclose(f);
  for (const char* path : {"x/no_such_model.x", broken}) {
    XFILE model;
    // A nonzero count before the load shows that a failed LoadMesh resets the record rather than
    // just leaving a fresh one untouched.
    model.NumMaterials = 7;  // whatever was there before
    LoadMesh(&model, path);
    EXPECT_EQ(model.lpMesh, nullptr) << path;
    EXPECT_EQ(model.NumMaterials, 0u) << path;
    EXPECT_EQ(model.lpMaterials, nullptr) << path;
    int draws = 0;
    AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent&) { ++draws; };
    DrawMesh(&model);
    ReleaseMesh(&model);
    EXPECT_EQ(draws, 0) << path;
  }
  std::remove(broken);
}

TEST_F(StaticModels, AMissingOrBrokenImageGivesANullTexture) {
  const TempDir dir;
  const std::string brokenPath = dir.File("broken_image.png");
  const char* broken = brokenPath.c_str();
  FILE* f = std::fopen(broken, "wb");
  ASSERT_NE(f, nullptr);
  // A real PNG signature followed by junk, so the image is taken as a PNG and then fails to
  // decode.
  std::fputs("\x89PNG\r\n\x1a\n garbage", f);
  std::fclose(f);
  for (const char* path : {"BMP/none.png", broken}) {
    // A non-null dummy value before the call shows that LoadText writes null on failure instead of
    // leaving the caller's pointer as it was.
    LPDIRECT3DTEXTURE9 tex = reinterpret_cast<LPDIRECT3DTEXTURE9>(1);
    LoadText(&tex, path, 0, 0, 0);
    EXPECT_EQ(tex, nullptr) << path;
  }
  std::remove(broken);
}

// A 24-bit bottom-up BMP of w x h pixels given top row first as 0xRRGGBB.
void WriteBmp(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes: w = 3 gives 9 bytes, and (9 + 3) & ~3 = 12.
  int row = (w * 3 + 3) & ~3;
  std::vector<unsigned char> px(static_cast<size_t>(row) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = rgb[y * w + x];
      // Bottom-up storage puts top row y = 0 in the last stored row, and each pixel is written in
      // B, G, R byte order.
      unsigned char* p = &px[static_cast<size_t>(h - 1 - y) * row + x * 3];
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  auto le32 = [](std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF);
  };
  std::vector<unsigned char> out = {'B', 'M'};
  // File size is the 14-byte file header plus the 40-byte info header (54) plus the pixels,
  // followed by reserved 0, pixel offset 54 and info size 40.
  le32(out, 54 + px.size());
  le32(out, 0);
  le32(out, 54);
  le32(out, 40);
  le32(out, w);
  le32(out, h);
  // Planes 1 and 24 bits per pixel as two little-endian 16-bit fields; the six zero dwords fill
  // compression, image size, resolutions and colour counts.
  out.push_back(1), out.push_back(0), out.push_back(24), out.push_back(0);
  for (int i = 0; i < 6; ++i) le32(out, 0);
  out.insert(out.end(), px.begin(), px.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

TEST(LoadTextOnScreen, TexelsLandUnscaledAndTheColourKeyDrawsNothing) {
  HeadlessGLWindow window;
  ASSERT_TRUE(window.Open("shell"));
  lpD3DDevice = window.device;
  SetStartupDeviceState(lpD3DDevice);

  // 4 x 2 image: red, green, magenta (the key), blue / white, black, yellow, cyan.
  const TempDir dir;
  const std::string path = dir.File("loadtext.bmp");
  WriteBmp(path, 4, 2, {0xFF0000, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF});
  LPDIRECT3DTEXTURE9 tex = nullptr;
  // An 8 x 4 texture is asked for with opaque magenta as the key; the 4 x 2 image lands unscaled
  // at its top-left corner.
  LoadText(&tex, path.c_str(), 8, 4, 0xFFFF00FF);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->Width(), 8u);
  EXPECT_EQ(tex->Height(), 4u);

  LPD3DXSPRITE sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(lpD3DDevice, &sprite), S_OK);
  const D3DCOLOR background = 0xFF404040;
  // Clearing to grey 0x404040 makes every transparent texel show as that colour.
  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
  lpD3DDevice->BeginScene();
  sprite->Begin(D3DXSPRITE_ALPHABLEND);
  RECT cell{0, 0, 8, 4};
  Vec3 pos(100, 200, 0);
  sprite->Draw(tex, &cell, nullptr, &pos, 0xFFFFFFFF);
  sprite->End();
  lpD3DDevice->EndScene();
  std::vector<uint32_t> px;
  ASSERT_TRUE(lpD3DDevice->ReadBackBuffer(&px));
  // Maps texel (x, y) to the back buffer pixel under the sprite at (100, 200) on an 800-pixel-wide
  // buffer, keeping only RGB.
  auto at = [&](int x, int y) { return px[static_cast<size_t>(200 + y) * 800 + 100 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(1, 0), 0x00FF00u);
  EXPECT_EQ(at(2, 0), 0x404040u);  // keyed: transparent
  EXPECT_EQ(at(3, 0), 0x0000FFu);
  EXPECT_EQ(at(0, 1), 0xFFFFFFu);
  EXPECT_EQ(at(3, 1), 0x00FFFFu);
  EXPECT_EQ(at(5, 0), 0x404040u);  // beyond the image: transparent black
  EXPECT_EQ(at(1, 3), 0x404040u);

  SafeRelease(sprite);
  SafeRelease(tex);
  // The global pointer only borrowed window.device, so it is cleared before the window closes.
  lpD3DDevice = nullptr;
  window.Close();
}

}  // namespace
