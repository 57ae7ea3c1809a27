// Pixel tests of the OpenGL device: each draws into the off-screen picture and reads it back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gfx/device_factory.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/window.h"
#include "tests/support/gl_window.h"

namespace {

struct ColorVertex {
  float x, y, z;
  D3DCOLOR color;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

struct TexVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};

struct BlendVertex {
  float x, y, z;
  float weight;
  D3DCOLOR color;
};

// Half-red, quarter-green diffuse with a faint emissive glow and a white highlight.
D3DMATERIAL9 OrangeMaterial() {
  D3DMATERIAL9 m;
  m.Diffuse = ColorF(0.5f, 0.25f, 0.0f, 1.0f);
  m.Ambient = ColorF(1, 1, 1, 1);
  m.Specular = ColorF(1, 1, 1, 1);
  m.Power = 10;
  m.Emissive = ColorF(0.1f, 0.1f, 0.1f, 0.0f);
  return m;
}

class GLDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Open("test"));
    dev_ = window_.device;
    EXPECT_FALSE(dev_->Paced());

    // The state the game sets once at start-up.
    dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);

    // Camera ten units in front of the origin looking along +z, as the game's left-handed scenes do.
    Vec3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj_, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 100.0f);
    dev_->SetTransform(D3DTS_VIEW, &view_);
    dev_->SetTransform(D3DTS_PROJECTION, &proj_);
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(dev_->BeginScene(), S_OK);
  }
  void TearDown() override { window_.Close(); }

  // Screen pixel of a world point under the current camera and an identity world.
  POINT Project(float x, float y, float z) {
    D3DVIEWPORT9 vp;
    dev_->GetViewport(&vp);
    Matrix world = Matrix::Identity();
    Vec3 in(x, y, z), out;
    D3DXVec3Project(&out, &in, &vp, &proj_, &view_, &world);
    POINT p;
    p.x = static_cast<LONG>(std::floor(out.x));
    p.y = static_cast<LONG>(std::floor(out.y));
    return p;
  }
  uint32_t Pixel(int x, int y) {
    std::vector<uint32_t> px;
    EXPECT_TRUE(dev_->ReadBackBuffer(&px));
    if (px.size() != 800u * 600u) return 0;
    return px[static_cast<size_t>(y) * 800 + x];
  }
  uint32_t PixelAt(float x, float y, float z = 0) {
    POINT p = Project(x, y, z);
    return Pixel(p.x, p.y);
  }
  // A square in the z plane, clockwise on screen (the side the game's default culling keeps).
  void Square(float cx, float cy, float z, float half, D3DCOLOR color) {
    ColorVertex v[4] = {{cx - half, cy - half, z, color},
                        {cx - half, cy + half, z, color},
                        {cx + half, cy + half, z, color},
                        {cx + half, cy - half, z, color}};
    dev_->SetFVF(kColorFvf);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ColorVertex)), S_OK);
  }

  HeadlessGLWindow window_;
  Device* dev_ = nullptr;
  Matrix view_, proj_;
};

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

void ExpectColor(uint32_t got, int r, int g, int b, int tolerance, const char* what) {
  EXPECT_NEAR(Channel(got, 16), r, tolerance) << what << " red of " << std::hex << got;
  EXPECT_NEAR(Channel(got, 8), g, tolerance) << what << " green of " << std::hex << got;
  EXPECT_NEAR(Channel(got, 0), b, tolerance) << what << " blue of " << std::hex << got;
}

TEST_F(GLDeviceTest, ClearFillsTheWholePictureAndSurvivesPresent) {
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), S_OK);
  std::vector<uint32_t> px;
  ASSERT_TRUE(dev_->ReadBackBuffer(&px));
  ASSERT_EQ(px.size(), 800u * 600u);
  for (size_t i : {size_t{0}, size_t{799}, size_t{800 * 599}, size_t{800 * 600 - 1}, size_t{800 * 300 + 400}})
    EXPECT_EQ(px[i], 0xFF336699u) << i;

  dev_->EndScene();
  uint64_t frames = dev_->FrameCount();
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(dev_->FrameCount(), frames + 1);
  // Drawing after Present goes on into the same picture.
  dev_->BeginScene();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
  Square(0, 0, 0, 1, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(PixelAt(0, 0), 0xFFFFFFFFu);
}

// x to the right and y up in the world land right and up on screen, rows counted from the top.
TEST_F(GLDeviceTest, UntexturedFanLandsWhereViewAndProjectionPutIt) {
  Square(2, 1, 0, 0.5f, 0xFFFF0000);
  POINT c = Project(2, 1, 0);
  EXPECT_GT(c.x, 400);
  EXPECT_LT(c.y, 300);
  EXPECT_EQ(Pixel(c.x, c.y), 0xFFFF0000u);
  // Mirror images stay clear: no flip in either axis.
  EXPECT_EQ(PixelAt(-2, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(2, -1), 0xFF000000u);
  // The edges fall where the projection says, to within a pixel.
  POINT tl = Project(1.5f, 1.5f, 0), br = Project(2.5f, 0.5f, 0);
  EXPECT_EQ(Pixel(tl.x + 2, tl.y + 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(tl.x - 2, tl.y - 2), 0xFF000000u);
  EXPECT_EQ(Pixel(br.x - 2, br.y - 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(br.x + 2, br.y + 2), 0xFF000000u);
}

TEST_F(GLDeviceTest, IndexedDrawsOfBothIndexSizesMatchThePlainDraw) {
  ColorVertex v[4] = {{-1, -1, 0, 0xFF00FF00}, {-1, 1, 0, 0xFF00FF00}, {1, 1, 0, 0xFF00FF00}, {1, -1, 0, 0xFF00FF00}};
  const uint16_t i16[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t i32[6] = {0, 1, 2, 0, 2, 3};
  dev_->SetFVF(kColorFvf);
  ASSERT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, i16, D3DFMT_INDEX16, v, sizeof v[0]), S_OK);
  EXPECT_EQ(PixelAt(-0.5f, 0.5f), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(0.5f, -0.5f), 0xFF00FF00u);
  for (auto& x : v) x.color = 0xFF0000FF;
  ASSERT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, i32, D3DFMT_INDEX32, v, sizeof v[0]), S_OK);
  EXPECT_EQ(PixelAt(-0.5f, 0.5f), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(0.5f, -0.5f), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(1.5f, 0), 0xFF000000u);
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, i32, D3DFMT_UNKNOWN, v, sizeof v[0]),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 8), D3DERR_INVALIDCALL) << "stride below the format";
}

// The game redraws coplanar surfaces (rings on the ground); they must pass the depth test.
TEST_F(GLDeviceTest, CoplanarRedrawPassesLessEqualButNotLess) {
  Square(0, 0, 0, 1, 0xFFFF0000);
  Square(0, 0, 0, 1, 0xFF00FF00);
  EXPECT_EQ(PixelAt(0, 0), 0xFF00FF00u);
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  Square(0, 0, 0, 1, 0xFF0000FF);
  EXPECT_EQ(PixelAt(0, 0), 0xFF00FF00u);
  // Behind stays hidden, in front shows.
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  Square(0, 0, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(PixelAt(0, 0), 0xFF00FF00u);
  // With depth writes off a nearer square shows but leaves the depth as it was.
  dev_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Square(0, 0, -1, 0.2f, 0xFF0000FF);
  EXPECT_EQ(PixelAt(0, 0), 0xFF0000FFu);
  dev_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Square(0, 0, -0.5f, 0.2f, 0xFFFFFF00);
  EXPECT_EQ(PixelAt(0, 0), 0xFFFFFF00u);
  // Depth runs 0..1 from the near plane: a square closer than the near plane (distance 0.8 < 1) is cut away.
  Square(0, 0, -9.2f, 0.05f, 0xFFFF00FF);
  EXPECT_EQ(Pixel(400, 300), 0xFFFFFF00u);
}

TEST_F(GLDeviceTest, CullModeHidesTheNamedWindingOnScreen) {
  struct Case {
    bool clockwise;
    DWORD cull;
    bool visible;
  };
  const Case cases[] = {{true, D3DCULL_CCW, true},  {false, D3DCULL_CCW, false}, {false, D3DCULL_NONE, true},
                        {true, D3DCULL_NONE, true}, {true, D3DCULL_CW, false},   {false, D3DCULL_CW, true}};
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, c.cull);
    // Up, right, down-left is clockwise as seen on screen.
    ColorVertex v[3] = {{0, 1, 0, 0xFFFFFFFF}, {1, -1, 0, 0xFFFFFFFF}, {-1, -1, 0, 0xFFFFFFFF}};
    if (!c.clockwise) std::swap(v[1], v[2]);
    dev_->SetFVF(kColorFvf);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), S_OK);
    EXPECT_EQ(PixelAt(0, -0.5f) == 0xFFFFFFFFu, c.visible)
        << "clockwise " << c.clockwise << " cull " << c.cull;
  }
}

TEST_F(GLDeviceTest, SourceAlphaBlendingMixesWithThePicture) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  Square(0, 0, 0, 1, 0x80FF0000);
  ExpectColor(PixelAt(0, 0), 128, 0, 127, 2, "half red over blue");
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  Square(2, 0, 0, 0.5f, 0x80FF0000);
  EXPECT_EQ(PixelAt(2, 0), 0xFFFF0000u);
  // Alpha test drops what fails before it can blend or write depth.
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  dev_->SetRenderState(D3DRS_ALPHAREF, 0);
  Square(-2, 0, -1, 0.5f, 0x00FFFFFF);
  Square(-2, 0, 0, 0.5f, 0xFF00FF00);
  EXPECT_EQ(PixelAt(-2, 0), 0xFF00FF00u);
}

// Blending is left off only where every fragment has alpha 1, so that it could not change a pixel: each case
// draws red over blue and must show the blended result, and says whether GL still blended.
TEST_F(GLDeviceTest, BlendingIsSkippedOnlyWhereItCannotChangeThePicture) {
  struct Case {
    const char* what;
    bool textured, textureHasAlpha;
    D3DCOLOR texel, vertex;
    DWORD alphaOp;
    bool lit;
    float materialAlpha;
    DWORD srcBlend, destBlend, address;
    int r, b;
    bool blended;
  };
  const DWORD mod = D3DTOP_MODULATE, sel1 = D3DTOP_SELECTARG1, sel2 = D3DTOP_SELECTARG2;
  const DWORD sa = D3DBLEND_SRCALPHA, isa = D3DBLEND_INVSRCALPHA, one = D3DBLEND_ONE;
  const DWORD wrap = D3DTADDRESS_WRAP, border = D3DTADDRESS_BORDER;
  const Case cases[] = {
      {"opaque texel, opaque vertices", true, true, 0xFFFF0000, 0xFFFFFFFF, mod, false, 1, sa, isa, wrap, 255, 0, false},
      {"opaque texel, half vertex alpha", true, true, 0xFFFF0000, 0x80FFFFFF, mod, false, 1, sa, isa, wrap, 128, 127, true},
      {"half texel alpha", true, true, 0x80FF0000, 0xFFFFFFFF, mod, false, 1, sa, isa, wrap, 128, 127, true},
      {"texture without alpha", true, false, 0x00FF0000, 0xFFFFFFFF, mod, false, 1, sa, isa, wrap, 255, 0, false},
      {"alpha from the vertices only", true, true, 0x00FF0000, 0xFFFFFFFF, sel2, false, 1, sa, isa, wrap, 255, 0, false},
      {"alpha from the texel only", true, true, 0x80FF0000, 0xFFFFFFFF, sel1, false, 1, sa, isa, wrap, 128, 127, true},
      {"border outside the picture", true, true, 0xFFFF0000, 0xFFFFFFFF, mod, false, 1, sa, isa, border, 0, 255, true},
      {"untextured, opaque", false, false, 0, 0xFFFF0000, mod, false, 1, sa, isa, wrap, 255, 0, false},
      {"untextured, half alpha", false, false, 0, 0x80FF0000, mod, false, 1, sa, isa, wrap, 128, 127, true},
      {"lit, opaque material", false, false, 0, 0, mod, true, 1, sa, isa, wrap, 255, 0, false},
      {"lit, half material alpha", false, false, 0, 0, mod, true, 0.5f, sa, isa, wrap, 128, 127, true},
      {"adding blend", true, true, 0xFFFF0000, 0xFFFFFFFF, mod, false, 1, one, one, wrap, 255, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    dev_->SetRenderState(D3DRS_SRCBLEND, c.srcBlend);
    dev_->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
    dev_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
    dev_->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    Texture* tex = nullptr;
    if (c.textured) {
      ASSERT_EQ(dev_->CreateTexture(1, 1, 1, c.textureHasAlpha, &tex), S_OK);
      tex->Texels()[0] = c.texel;
      tex->MarkDirty();
    }
    dev_->SetTexture(0, tex);
    // Texture coordinates 2..3 lie wholly outside the picture: only the border case samples there.
    const float u0 = c.address == border ? 2.0f : 0.0f, u1 = u0 + 1.0f;
    if (c.lit) {
      dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
      D3DMATERIAL9 m{};
      m.Emissive = ColorF(1, 0, 0, 0);
      m.Diffuse = ColorF(0, 0, 0, c.materialAlpha);
      dev_->SetMaterial(&m);
      LitVertex v[4] = {{-1, -1, 0, 0, 0, -1}, {-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};
      dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
      ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
      dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    } else {
      TexVertex v[4] = {{-1, -1, 0, c.vertex, u0, u1}, {-1, 1, 0, c.vertex, u0, u0},
                        {1, 1, 0, c.vertex, u1, u0},   {1, -1, 0, c.vertex, u1, u1}};
      dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
      ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
    }
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blended);
    ExpectColor(PixelAt(0, 0), c.r, 0, c.b, 2, c.what);
    dev_->SetTexture(0, nullptr);
    if (tex) tex->Release();
  }
}

// Lit colour = emissive + material diffuse x light diffuse x max(0, N . -direction); no ambient at all.
TEST_F(GLDeviceTest, LightZeroLightsTheMaterial) {
  struct Case {
    Vec3 direction;
    int r, g, b;
  };
  const float d = 0.5f / std::sqrt(2.0f);
  const Case cases[] = {
      {Vec3(0, 0, 1), 153, 89, 26},  // straight at the surface (which faces the camera)
      {Vec3(3, 0, 3), static_cast<int>(std::lround((d + 0.1f) * 255)), static_cast<int>(std::lround((d / 2 + 0.1f) * 255)), 26},
      {Vec3(0, 0, -1), 26, 26, 26},  // from behind: emissive only
  };
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  const D3DMATERIAL9 m = OrangeMaterial();
  dev_->SetMaterial(&m);
  dev_->LightEnable(0, TRUE);
  for (const Case& c : cases) {
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = ColorF(1, 1, 1, 0);
    light.Direction = c.direction;
    dev_->SetLight(0, &light);
    LitVertex v[4] = {{-1, -1, 0, 0, 0, -1}, {-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};
    dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
    ExpectColor(PixelAt(0, 0), c.r, c.g, c.b, 2, "lit");
  }
  // A vertex colour stands in for the material's diffuse colour.
  D3DLIGHT9 front;
  front.Diffuse = ColorF(1, 1, 1, 0);
  front.Direction = Vec3(0, 0, 1);
  dev_->SetLight(0, &front);
  struct LitColorVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
  };
  const D3DCOLOR green = 0xFF00FF00;
  LitColorVertex lv[4] = {{-1, -1, 0, 0, 0, -1, green}, {-1, 1, 0, 0, 0, -1, green},
                          {1, 1, 0, 0, 0, -1, green},   {1, -1, 0, 0, 0, -1, green}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, lv, sizeof lv[0]), S_OK);
  ExpectColor(PixelAt(0, 0), 26, 255, 26, 2, "vertex colour under light");
  // ... and only for that draw: the next one without colours is lit from the material again.
  LitVertex again[4] = {{-1, -1, 0, 0, 0, -1}, {-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, again, sizeof again[0]), S_OK);
  ExpectColor(PixelAt(0, 0), 153, 89, 26, 2, "material after vertex colour");

  // The light lives in world space: seen from the side, a surface facing the light is still fully lit.
  Vec3 eye(-10, 0, 0), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
  dev_->SetTransform(D3DTS_VIEW, &view_);
  D3DLIGHT9 light;
  light.Diffuse = ColorF(1, 1, 1, 0);
  light.Direction = Vec3(1, 0, 0);
  dev_->SetLight(0, &light);
  LitVertex side[4] = {{0, -1, -1, -1, 0, 0}, {0, 1, -1, -1, 0, 0}, {0, 1, 1, -1, 0, 0}, {0, -1, 1, -1, 0, 0}};
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, side, sizeof side[0]), S_OK);
  ExpectColor(PixelAt(0, 0), 153, 89, 26, 2, "lit from the side");
}

// Texels are top row first; the stage multiplies them by the vertex colour; a one-level picture is
// sampled at full resolution even with the mip filter on.
TEST_F(GLDeviceTest, TexturedQuadIsModulatedByVertexColour) {
  Texture* tex = nullptr;
  ASSERT_EQ(dev_->CreateTexture(2, 2, 1, true, &tex), S_OK);
  uint32_t* t = tex->Texels();
  t[0] = 0xFFFF0000;  // top left
  t[1] = 0xFF00FF00;  // top right
  t[2] = 0xFF0000FF;  // bottom left
  t[3] = 0xFFFFFFFF;  // bottom right
  tex->MarkDirty();
  dev_->SetTexture(0, tex);
  const D3DCOLOR grey = 0xFF808080;
  TexVertex v[4] = {{-2, -2, 0, grey, 0, 1}, {-2, 2, 0, grey, 0, 0}, {2, 2, 0, grey, 1, 0}, {2, -2, 0, grey, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  ExpectColor(PixelAt(-1, 1), 128, 0, 0, 3, "top left");
  ExpectColor(PixelAt(1, 1), 0, 128, 0, 3, "top right");
  ExpectColor(PixelAt(-1, -1), 0, 0, 128, 3, "bottom left");
  ExpectColor(PixelAt(1, -1), 128, 128, 128, 3, "bottom right");
  // A stage change between draws takes effect: texture alone, then the product again.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  ExpectColor(PixelAt(-1, 1), 255, 0, 0, 3, "texture alone");
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  ExpectColor(PixelAt(-1, 1), 128, 0, 0, 3, "modulated again");

  // Changed texels reach the screen once marked; texel alpha modulates and blends.
  t[0] = 0x00FFFFFF;
  tex->MarkDirty();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  ExpectColor(PixelAt(-1, 1), 0, 0, 0, 3, "transparent texel");

  // Without a texture the diffuse colour alone is drawn.
  dev_->SetTexture(0, nullptr);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  ExpectColor(PixelAt(-1, 1), 128, 128, 128, 1, "untextured");
  tex->Release();
}

TEST_F(GLDeviceTest, TextureWithoutAlphaIsOpaque) {
  Texture* tex = nullptr;
  ASSERT_EQ(dev_->CreateTexture(1, 1, 1, false, &tex), S_OK);
  tex->Texels()[0] = 0x00FF0000;
  tex->MarkDirty();
  dev_->SetTexture(0, tex);
  TexVertex v[4] = {{-1, -1, 0, 0xFFFFFFFF, 0, 1}, {-1, 1, 0, 0xFFFFFFFF, 0, 0},
                    {1, 1, 0, 0xFFFFFFFF, 1, 0},   {1, -1, 0, 0xFFFFFFFF, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  EXPECT_EQ(PixelAt(0, 0), 0xFFFF0000u);
  dev_->SetTexture(0, nullptr);
  tex->Release();
}

// Filtering and wrapping belong to each texture in GL but to the stage here: whichever texture a draw binds
// samples as the stage says at that draw, whatever the other texture was last drawn with. Two texels side
// by side across a quad twice as wide as the picture: a quarter in, a point takes the left texel and a
// linear filter mixes in a quarter of the right one; a quarter past the right edge, wrapping takes the left
// texel again and clamping the right one.
TEST_F(GLDeviceTest, EveryTextureBoundSamplesAsTheStageSays) {
  const auto twoTexels = [this](D3DCOLOR left, D3DCOLOR right) {
    Texture* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(2, 1, 1, false, &t), S_OK);
    if (t) {
      t->Texels()[0] = left;
      t->Texels()[1] = right;
      t->MarkDirty();
    }
    return t;
  };
  Texture* a = twoTexels(0xFFFF0000, 0xFF0000FF);
  Texture* b = twoTexels(0xFF00FF00, 0xFFFFFFFF);
  ASSERT_TRUE(a && b);
  const DWORD point = D3DTEXF_POINT, linear = D3DTEXF_LINEAR, clamp = D3DTADDRESS_CLAMP, wrap = D3DTADDRESS_WRAP;
  const struct {
    const char* what;
    Texture* texture;
    DWORD filter, address;
  } draws[] = {
      {"first, point and clamp", a, point, clamp},
      {"second, as the first", b, point, clamp},
      {"second, linear and wrap", b, linear, wrap},
      {"first, as the second", a, linear, wrap},
      {"first, point and clamp again", a, point, clamp},
  };
  TexVertex v[4] = {{-2, -2, 0, 0xFFFFFFFF, 0, 1}, {-2, 2, 0, 0xFFFFFFFF, 0, 0},
                    {2, 2, 0, 0xFFFFFFFF, 2, 0},   {2, -2, 0, 0xFFFFFFFF, 2, 1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  for (const auto& d : draws) {
    SCOPED_TRACE(d.what);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetTexture(0, d.texture);
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, d.filter);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, d.filter);
    dev_->SetSamplerState(0, D3DSAMP_ADDRESSU, d.address);
    dev_->SetSamplerState(0, D3DSAMP_ADDRESSV, d.address);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
    const uint32_t left = d.texture->Texel(0, 0), right = d.texture->Texel(1, 0);
    const auto quarterIn = [&](int shift) {
      return d.filter == linear ? (3 * Channel(left, shift) + Channel(right, shift) + 2) / 4 : Channel(left, shift);
    };
    ExpectColor(PixelAt(-1.25f, 0), quarterIn(16), quarterIn(8), quarterIn(0), 4, "a quarter in");
    const uint32_t past = d.address == clamp ? right : left;
    ExpectColor(PixelAt(0.5f, 0), Channel(past, 16), Channel(past, 8), Channel(past, 0), 4, "a quarter past");
  }
  dev_->SetTexture(0, nullptr);
  a->Release();
  b->Release();
}

// A texture that allows it gives up its CPU copy once uploaded; reading it back then gives the same texels
// (alpha kept), and changing them reaches the screen as before. One that does not allow it keeps its copy.
TEST_F(GLDeviceTest, UploadedTextureDropsItsCopyAndReadsBackTheSameTexels) {
  const std::vector<uint32_t> texels = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF123456};
  Texture* tex = nullptr;
  ASSERT_EQ(dev_->CreateTexture(2, 2, 1, true, std::vector<uint32_t>(texels), &tex), S_OK);
  tex->AllowDroppingTexels();
  Texture* kept = nullptr;
  ASSERT_EQ(dev_->CreateTexture(2, 2, 1, true, std::vector<uint32_t>(texels), &kept), S_OK);
  TexVertex v[4] = {{-2, -2, 0, 0xFFFFFFFF, 0, 1}, {-2, 2, 0, 0xFFFFFFFF, 0, 0},
                    {2, 2, 0, 0xFFFFFFFF, 1, 0},   {2, -2, 0, 0xFFFFFFFF, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  for (Texture* t : {tex, kept}) {
    dev_->SetTexture(0, t);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  }
  EXPECT_FALSE(tex->HoldsTexels());
  EXPECT_TRUE(kept->HoldsTexels());
  for (UINT i = 0; i < 4; ++i) EXPECT_EQ(tex->Texel(i % 2, i / 2), texels[i]) << "texel " << i;
  EXPECT_TRUE(tex->HoldsTexels()) << "read back on demand";

  tex->Texels()[0] = 0xFF0000FF;
  tex->MarkDirty();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev_->SetTexture(0, tex);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  ExpectColor(PixelAt(-1, 1), 0, 0, 255, 1, "changed texel after a read-back");
  dev_->SetTexture(0, nullptr);
  tex->Release();
  kept->Release();
}

// Each frame reads back what it drew, not what an earlier frame left, whatever the device draws into.
TEST_F(GLDeviceTest, ReadBackShowsTheFrameBeingDrawn) {
  ColorVertex quad[4] = {{-1, -1, 0, 0}, {-1, 1, 0, 0}, {1, 1, 0, 0}, {1, -1, 0, 0}};
  dev_->SetFVF(kColorFvf);
  dev_->EndScene();
  for (D3DCOLOR c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    for (ColorVertex& q : quad) q.color = c;
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), S_OK);
    EXPECT_EQ(PixelAt(0, 0), c);
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }
}

// At a battle's end the device makes the driver free what deleted textures held: the picture drawn so far
// stays as it was, and the draws after it (twice over) land in the same picture, textured as before.
TEST_F(GLDeviceTest, ReleasingFreedResourcesLeavesThePictureAndTheDrawsAfterIt) {
  Texture* gone = nullptr;
  ASSERT_EQ(dev_->CreateTexture(64, 64, 1, false, std::vector<uint32_t>(64 * 64, 0xFF0000FF), &gone), S_OK);
  Texture* kept = nullptr;
  ASSERT_EQ(dev_->CreateTexture(1, 1, 1, false, std::vector<uint32_t>(1, 0xFFFF0000), &kept), S_OK);
  TexVertex v[4] = {{-1, -1, 0, 0xFFFFFFFF, 0, 1}, {-1, 1, 0, 0xFFFFFFFF, 0, 0},
                    {1, 1, 0, 0xFFFFFFFF, 1, 0},   {1, -1, 0, 0xFFFFFFFF, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  dev_->SetTexture(0, gone);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
  dev_->SetTexture(0, nullptr);
  gone->Release();
  std::vector<uint32_t> before, after;
  ASSERT_TRUE(dev_->ReadBackBuffer(&before));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    dev_->ReleaseFreedResources();
    ASSERT_TRUE(dev_->ReadBackBuffer(&after));
    EXPECT_TRUE(after == before) << "the picture changed";
    const float x = round == 0 ? -2.5f : 2.5f;
    TexVertex w[4] = {{x - 0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 1}, {x - 0.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0},
                      {x + 0.5f, 0.5f, 0, 0xFFFFFFFF, 1, 0},  {x + 0.5f, -0.5f, 0, 0xFFFFFFFF, 1, 1}};
    dev_->SetTexture(0, kept);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, w, sizeof w[0]), S_OK);
    EXPECT_EQ(PixelAt(x, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(0, 0), 0xFF0000FFu);
    ASSERT_TRUE(dev_->ReadBackBuffer(&before));
  }
  dev_->SetTexture(0, nullptr);
  kept->Release();
}

// The release's clears are for llvmpipe's ring of scenes alone (zink on lavapipe has it too); a driver on a
// graphics card, whatever compiler built its shaders, and softpipe, which keeps no scenes, go without them.
TEST(GLRenderer, OnlyLlvmpipeHasTheRingOfScenesThatHoldsDeletedTextures) {
  struct Case {
    const char* renderer;
    bool ring;
  };
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                        Case{"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
                        Case{"softpipe", false}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
                        Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false}, Case{"", false}, Case{nullptr, false}})
    EXPECT_EQ(GLDevice::RendererHasSceneRing(c.renderer), c.ring) << (c.renderer ? c.renderer : "no renderer");
}

// Blended vertices: the first weight goes to world 0, what is left to world 1.
TEST_F(GLDeviceTest, VertexBlendingMixesTwoWorldMatrices) {
  Matrix left, right;
  D3DXMatrixTranslation(&left, -2, 0, 0);
  D3DXMatrixTranslation(&right, 2, 0, 0);
  dev_->SetTransform(D3DTS_WORLDMATRIX(0), &left);
  dev_->SetTransform(D3DTS_WORLDMATRIX(1), &right);
  struct Case {
    DWORD blend;
    float weight;
    float wantX;
  };
  const Case cases[] = {{1, 0.5f, 0.0f}, {1, 1.0f, -2.0f}, {1, 0.0f, 2.0f}, {1, 0.75f, -1.0f}, {0, 0.0f, -2.0f}};
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
    const float h = 0.3f;
    BlendVertex v[4] = {{-h, -h, 0, c.weight, 0xFFFFFFFF},
                        {-h, h, 0, c.weight, 0xFFFFFFFF},
                        {h, h, 0, c.weight, 0xFFFFFFFF},
                        {h, -h, 0, c.weight, 0xFFFFFFFF}};
    dev_->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), S_OK);
    EXPECT_EQ(PixelAt(c.wantX, 0), 0xFFFFFFFFu) << "blend " << c.blend << " weight " << c.weight;
    for (float other : {-2.0f, 0.0f, 2.0f}) {
      if (other == c.wantX) continue;
      EXPECT_EQ(PixelAt(other, 0), 0xFF000000u) << "blend " << c.blend << " weight " << c.weight << " at " << other;
    }
  }
  dev_->SetRenderState(D3DRS_VERTEXBLEND, 0);
}

// The device sends GL only the state that changed since the draw before, so a draw must look the same
// whatever was drawn before it: here every draw of a table, after each draw of the table, against the same
// draw made first on a new device, both with the state diffed and with all of it sent before every draw.
// The draws cover everything kept between draws: switches, matrices (with and without a world on GL),
// lights and their place under the view, the material and its tracking of the vertex colour, the current
// normal and colour, textures and their sampling, and a texture's name given again after it was freed.
class GLDeviceOrderTest : public ::testing::Test {
 protected:
  struct Textures {
    Texture* a = nullptr;
    Texture* b = nullptr;
  };
  using Draw = void (*)(Device*, Textures&);

  static Texture* First(Device* d) { return Checker(d, 0xFFFFFFFF, 0x80FF8000); }
  static Texture* Checker(Device* d, uint32_t on, uint32_t off) {
    Texture* t = nullptr;
    d->CreateTexture(4, 4, 1, true, &t);
    for (UINT i = 0; i < 16; ++i) t->Texels()[i] = ((i + i / 4) % 2) ? on : off;
    t->MarkDirty();
    return t;
  }
  // Every state some draw of the table changes, as a draw that changes none of it would find it.
  static void Base(Device* d, const Textures& t) {
    Vec3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    Matrix view, proj, identity = Matrix::Identity();
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 100.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    for (uint32_t i = 0; i < kWorldMatrixCount; ++i) d->SetTransform(D3DTS_WORLDMATRIX(i), &identity);
    d->SetRenderState(D3DRS_VERTEXBLEND, 0);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DLIGHT9 light;
    light.Diffuse = ColorF(1, 1, 1, 0);
    light.Ambient = ColorF(0.1f, 0.1f, 0.1f, 0);
    light.Direction = Vec3(0, 0, 1);
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    d->LightEnable(1, FALSE);
    const D3DMATERIAL9 m = OrangeMaterial();
    d->SetMaterial(&m);
    d->SetTexture(0, t.a);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  }
  static void Lit(Device* d, Textures&) {
    LitVertex v[4] = {{-2, -2, 0, 0, 0, -1}, {-2, 2, 0, 0, 0, -1}, {2, 2, 0, 0, 0, -1}, {2, -2, 0, 0, 0, -1}};
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
  }
  // The same lights and material seen from another eye: the lights stay where they are in the world.
  static void LitFromTheSide(Device* d, Textures& t) {
    Vec3 eye(-8, 2, -6), at(0, 0, 0), up(0, 1, 0);
    Matrix view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    d->SetTransform(D3DTS_VIEW, &view);
    Lit(d, t);
  }
  static void LitByVertexColour(Device* d, Textures&) {
    struct V {
      float x, y, z, nx, ny, nz;
      D3DCOLOR c;
    };
    V v[4] = {{-2, -2, 0, 0, 0, -1, 0xFF00FF00}, {-2, 2, 0, 0, 0, -1, 0xFF0000FF},
              {2, 2, 0, 0, 0, -1, 0xFFFF0000},   {2, -2, 0, 0, 0, -1, 0xFF00FF00}};
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
  }
  // Another light, a second one, another material with its highlight, from another eye, turned.
  static void LitOtherwise(Device* d, Textures& t) {
    Vec3 eye(-6, 3, -8), at(0, 0, 0), up(0, 1, 0);
    Matrix view, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixRotationYawPitchRoll(&world, 0.3f, 0.2f, 0.1f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_WORLD, &world);
    D3DLIGHT9 light;
    light.Diffuse = ColorF(0.2f, 0.9f, 0.6f, 0);
    light.Direction = Vec3(1, -1, 1);
    d->SetLight(0, &light);
    light.Diffuse = ColorF(0.5f, 0.1f, 0.1f, 0);
    light.Direction = Vec3(-1, 0, 0.5f);
    d->SetLight(1, &light);
    d->LightEnable(1, TRUE);
    D3DMATERIAL9 m;
    m.Diffuse = ColorF(0.9f, 0.9f, 0.3f, 1.0f);
    m.Ambient = ColorF(0.2f, 0.2f, 0.2f, 1);
    m.Specular = ColorF(1, 1, 1, 1);
    m.Power = 4;
    d->SetMaterial(&m);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    Lit(d, t);
  }
  // The lights changed and changed back, so that GL places them anew under this draw's view.
  static void LitAgain(Device* d, Textures& t) {
    LitOtherwise(d, t);
    Base(d, t);
    Lit(d, t);
  }
  static void TexturedQuad(Device* d, float x, D3DCOLOR color) {
    TexVertex v[4] = {{-1, -1, 0, color, 0, 2}, {-1, 1, 0, color, 0, 0}, {1, 1, 0, color, 2, 0}, {1, -1, 0, color, 2, 2}};
    Matrix world;
    D3DXMatrixTranslation(&world, x, 0.5f, 1);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
  }
  // Two particles of one texture, as the effects draw them one after the other.
  static void Particle(Device* d, Textures&) { TexturedQuad(d, -1.5f, 0x80FFFFFF); }
  static void OtherParticle(Device* d, Textures&) { TexturedQuad(d, 1.0f, 0xFFFFC080); }
  // Another texture sampled otherwise, through another projection.
  static void OtherTexture(Device* d, Textures& t) {
    Matrix proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 3, 800.0f / 600.0f, 0.5f, 50.0f);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    d->SetTexture(0, t.b);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    TexturedQuad(d, 0.0f, 0xFFFFFFFF);
  }
  // The texture freed and an equal one made (it may get the freed name), sampled the other way.
  static void NewTexture(Device* d, Textures& t) {
    d->SetTexture(0, nullptr);
    SafeRelease(t.a);
    t.a = First(d);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetTexture(0, t.a);
    TexturedQuad(d, 0.5f, 0xFFFFFFFF);
  }
  // Untextured, without vertex colours, its world blended on the CPU.
  static void Blended(Device* d, Textures&) {
    Matrix left, right;
    D3DXMatrixTranslation(&left, -2, 0, 0);
    D3DXMatrixTranslation(&right, 2, 1, 0);
    d->SetTransform(D3DTS_WORLDMATRIX(0), &left);
    d->SetTransform(D3DTS_WORLDMATRIX(1), &right);
    d->SetRenderState(D3DRS_VERTEXBLEND, 1);
    struct V {
      float x, y, z, w;
    };
    V v[4] = {{-1, -1, 0, 0.75f}, {-1, 1, 0, 0.75f}, {1, 1, 0, 0.25f}, {1, -1, 0, 0.25f}};
    d->SetFVF(D3DFVF_XYZB1);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
  }

  struct NamedDraw {
    const char* name;
    Draw draw;
  };
  static constexpr NamedDraw kDraws[] = {{"lit", Lit},
                                         {"lit from the side", LitFromTheSide},
                                         {"lit by vertex colour", LitByVertexColour},
                                         {"lit otherwise", LitOtherwise},
                                         {"lit again", LitAgain},
                                         {"particle", Particle},
                                         {"other particle", OtherParticle},
                                         {"other texture", OtherTexture},
                                         {"new texture", NewTexture},
                                         {"blended", Blended}};

  static std::vector<uint32_t> Picture(Device* d, Textures& t, Draw draw) {
    Base(d, t);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    draw(d, t);
    std::vector<uint32_t> px;
    d->ReadBackBuffer(&px);
    return px;
  }
};

TEST_F(GLDeviceOrderTest, EveryDrawLooksTheSameWhateverWasDrawnBefore) {
  for (const auto& after : kDraws) {
    HeadlessGLWindow window;
    ASSERT_TRUE(window.Open("test"));
    Device* d = window.device;
    Textures t{First(d), Checker(d, 0xFF2040FF, 0xFFFFFF00)};
    d->BeginScene();
    const std::vector<uint32_t> alone = Picture(d, t, after.draw);
    ASSERT_EQ(alone.size(), 800u * 600u);
    ASSERT_NE(std::count(alone.begin(), alone.end(), 0xFF000000u), 800 * 600) << after.name << " draws nothing";
    for (const bool everything : {false, true}) {
      static_cast<GLDevice*>(d)->SetSendEverything(everything);
      for (const auto& before : kDraws) {
        Picture(d, t, before.draw);
        EXPECT_TRUE(Picture(d, t, after.draw) == alone)
            << after.name << " after " << before.name << (everything ? ", sending everything" : "");
      }
    }
    d->EndScene();
    d->SetTexture(0, nullptr);
    SafeRelease(t.a);
    SafeRelease(t.b);
  }
}

// Sending everything means every part of the state block: with GL's state spoilt behind the device's back
// (each case spoils one part of it, in a way that changes some picture of the table when the device trusts
// what it sent before), every draw of the table still looks as it does on its own.
TEST_F(GLDeviceOrderTest, SendingEverythingRepairsStateSpoiltBehindTheDevice) {
  const struct {
    const char* what;
    void (*spoil)();
  } cases[] = {
      {"projection", [] {
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         glMatrixMode(GL_MODELVIEW);
       }},
      {"modelview", [] { glLoadIdentity(); }},
      {"lights", [] {
         const GLfloat red[4] = {1, 0, 0, 1};
         glLightfv(GL_LIGHT0, GL_DIFFUSE, red);
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, red);
       }},
      {"material", [] {
         const GLfloat blue[4] = {0, 0, 1, 1};
         glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, blue);
         glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, blue);
       }},
      {"switches", [] {
         glEnable(GL_ALPHA_TEST);
         glAlphaFunc(GL_NEVER, 0);
       }},
      {"array switches", [] { glDisableClientState(GL_VERTEX_ARRAY); }},
      {"bound texture", [] { glBindTexture(GL_TEXTURE_2D, 0); }},
      {"sampling", [] {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
       }},
      {"texture stage", [] { glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE); }},
      {"current normal and colour", [] {
         glNormal3f(0, 0, 1);
         glColor4f(0, 1, 0, 1);
       }},
  };
  HeadlessGLWindow window;
  ASSERT_TRUE(window.Open("test"));
  Device* d = window.device;
  auto* gl = static_cast<GLDevice*>(d);
  Textures t{First(d), Checker(d, 0xFF2040FF, 0xFFFFFF00)};
  d->BeginScene();
  for (const auto& c : cases) {
    int spoilt = 0;
    for (const auto& draw : kDraws) {
      gl->SetSendEverything(true);
      const std::vector<uint32_t> alone = Picture(d, t, draw.draw);
      gl->SetSendEverything(false);
      Picture(d, t, draw.draw);
      c.spoil();
      if (Picture(d, t, draw.draw) != alone) ++spoilt;
      c.spoil();
      gl->SetSendEverything(true);
      EXPECT_TRUE(Picture(d, t, draw.draw) == alone) << draw.name << " with the " << c.what << " spoilt";
    }
    EXPECT_GT(spoilt, 0) << "spoiling the " << c.what << " changes no picture";
  }
  gl->SetSendEverything(false);
  d->EndScene();
  d->SetTexture(0, nullptr);
  SafeRelease(t.a);
  SafeRelease(t.b);
}

TEST(DeviceFactoryTest, NullDeviceWhenTheHostHasNoGraphics) {
  HostConfig config;
  config.headless = true;
  config.nullDevice = true;
  config.paced = false;
  ASSERT_TRUE(HostInit(config));
  HWND hwnd = CreateGameWindow("test", 800, 600, nullptr);
  ASSERT_NE(hwnd, nullptr);
  Device* dev = nullptr;
  ASSERT_EQ(CreateDeviceForWindow(hwnd, nullptr, &dev), S_OK);
  ASSERT_NE(dev, nullptr);
  EXPECT_TRUE(dev->IsNull());
  EXPECT_FALSE(dev->Paced());
  dev->Release();
  HostShutdown();
}

// A window made without OpenGL cannot carry the GL device: the caller gets a failure, not a device.
TEST(DeviceFactoryTest, FailureLeavesNoDevice) {
  HostConfig config;
  config.headless = true;
  config.nullDevice = true;  // the window is made without GL
  ASSERT_TRUE(HostInit(config));
  HWND hwnd = CreateGameWindow("test", 800, 600, nullptr);
  ASSERT_NE(hwnd, nullptr);
  HostConfig gl = config;
  gl.nullDevice = false;
  ASSERT_TRUE(HostInit(gl));
  Device* dev = reinterpret_cast<Device*>(0x1);
  EXPECT_TRUE(FAILED(CreateDeviceForWindow(hwnd, nullptr, &dev)));
  EXPECT_EQ(dev, nullptr);
  HostShutdown();
}

}  // namespace
