/*
 * Tests the sprite batch against a recording device that keeps every draw. Quads wait in a queue
 * from Begin until End or Flush, and each run of one texture becomes one draw. Positions and texel
 * coordinates come from the source rectangle, centre, position and transform. DeviceSnapshot
 * copies every render, stage and sampler state, the three transforms, the FVF and texture 0, so
 * the device before a batch can be compared with the device after End. CornerOf reads a quad's
 * corners back out of its six triangle vertices. The fixture owns the device, the sprite and two
 * textures, 256 x 128 and 64 x 64.
 */
#include "platform/gfx/sprite.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/recording_device.h"

namespace {

// Copies stages and samplers 0 to 7 through the device's getters. Equality compares the state
// arrays with memcmp, so a single differing state makes snapshots unequal.
struct DeviceSnapshot {
  DWORD render[kRenderStateCount];
  DWORD stage[8][kStageStateCount];
  DWORD sampler[8][kSamplerStateCount];
  Matrix world, view, projection;
  DWORD fvf;
  const Texture* texture;

  explicit DeviceSnapshot(const Device& d) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i) d.GetRenderState(D3DRENDERSTATETYPE(i), &render[i]);
    for (DWORD s = 0; s < 8; ++s) {
      for (uint32_t i = 0; i < kStageStateCount; ++i) d.GetTextureStageState(s, D3DTEXTURESTAGESTATETYPE(i), &stage[s][i]);
      for (uint32_t i = 0; i < kSamplerStateCount; ++i) d.GetSamplerState(s, D3DSAMPLERSTATETYPE(i), &sampler[s][i]);
    }
    d.GetTransform(D3DTS_WORLD, &world);
    d.GetTransform(D3DTS_VIEW, &view);
    d.GetTransform(D3DTS_PROJECTION, &projection);
    fvf = d.GetFVF();
    texture = d.GetTexture(0);
  }
  bool operator==(const DeviceSnapshot& o) const {
    return std::memcmp(render, o.render, sizeof render) == 0 && std::memcmp(stage, o.stage, sizeof stage) == 0 &&
           std::memcmp(sampler, o.sampler, sizeof sampler) == 0 && world == o.world && view == o.view &&
           projection == o.projection && fvf == o.fvf && texture == o.texture;
  }
};

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = new RecordingDevice();
    device_->keepDraws = true;
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), S_OK);
    ASSERT_EQ(device_->CreateTexture(256, 128, 1, true, &a_), S_OK);
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, true, &b_), S_OK);
  }
  void TearDown() override {
    SafeRelease(sprite_);
    SafeRelease(a_);
    SafeRelease(b_);
    SafeRelease(device_);
  }
  RecordingDevice* device_ = nullptr;
  Sprite* sprite_ = nullptr;
  Texture* a_ = nullptr;
  Texture* b_ = nullptr;
};

// Corner k (top-left, top-right, bottom-right, bottom-left) of quad q in the draw's triangle list.
const Sprite::Vertex& CornerOf(const RecordedDraw& d, int q, int k) {
  // The quad's triangles (0 1 2) and (0 2 3) occupy vertex slots 0 to 5, so bottom-left corner 3
  // is the last slot, 5.
  static const int kIndex[4] = {0, 1, 2, 5};  // triangles (0 1 2) (0 2 3)
  return d.vertices[size_t(q) * 6 + kIndex[k]];
}

TEST_F(SpriteTest, CellGoesToPositionMinusCentreWithTexelCoordinates) {
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  const RECT src{10, 20, 42, 36};
  const Vec3 centre(4, 6, 0), pos(100, 200, 0);
  ASSERT_EQ(sprite_->Draw(a_, &src, &centre, &pos, 0x80FF2010u), S_OK);
  ASSERT_EQ(sprite_->Draw(b_, nullptr, nullptr, nullptr, 0xFFFFFFFFu), S_OK);  // whole texture at the origin
  ASSERT_EQ(sprite_->End(), S_OK);
  ASSERT_EQ(device_->draws.size(), 2u);

  const RecordedDraw& d = device_->draws[0];
  EXPECT_EQ(d.texture, a_);
  EXPECT_EQ(d.fvf, Sprite::kFvf);
  // With centre (4, 6) and position (100, 200), the top-left lands at (96, 194); the 32 x 16
  // source rectangle puts the bottom-right at (128, 210).
  const float xs[4] = {96, 128, 128, 96}, ys[4] = {194, 194, 210, 210};
  // Texel positions divided by the 256 x 128 texture size: 10 and 42 across, 20 and 36 down.
  const float us[4] = {10 / 256.f, 42 / 256.f, 42 / 256.f, 10 / 256.f};
  const float vs[4] = {20 / 128.f, 20 / 128.f, 36 / 128.f, 36 / 128.f};
  for (int k = 0; k < 4; ++k) {
    const Sprite::Vertex& v = CornerOf(d, 0, k);
    EXPECT_FLOAT_EQ(v.x, xs[k]);
    EXPECT_FLOAT_EQ(v.y, ys[k]);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    EXPECT_FLOAT_EQ(v.u, us[k]);
    EXPECT_FLOAT_EQ(v.v, vs[k]);
    EXPECT_EQ(v.color, 0x80FF2010u);
  }
  const RecordedDraw& whole = device_->draws[1];
  // With no rectangle, centre or position, all of the 64 x 64 texture is drawn from the origin, so
  // its bottom-right sits at (64, 64) with u of 1.
  EXPECT_FLOAT_EQ(CornerOf(whole, 0, 2).x, 64.0f);
  EXPECT_FLOAT_EQ(CornerOf(whole, 0, 2).y, 64.0f);
  EXPECT_FLOAT_EQ(CornerOf(whole, 0, 2).u, 1.0f);
  EXPECT_FLOAT_EQ(CornerOf(whole, 0, 0).u, 0.0f);
}

TEST_F(SpriteTest, QuadsAreDrawnInSubmissionOrderWithTheTransformOfTheirDraw) {
  std::vector<const Texture*> observed;
  device_->onDraw = [&](const DrawEvent& e) { observed.push_back(e.texture); };

  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  const RECT one{0, 0, 1, 1};
  Matrix m;
  // Scaling x by 600 stretches the one-texel cell into a 600 x 1 line.
  D3DXMatrixScaling(&m, 600, 1, 0);
  sprite_->SetTransform(&m);
  sprite_->Draw(a_, &one, nullptr, nullptr, 0xFFFFFFFFu);  // a 600 x 1 line
  Matrix t;
  D3DXMatrixTranslation(&t, 100, 150, 0);
  sprite_->SetTransform(&t);
  const Vec3 p(5, 5, 0);
  sprite_->Draw(a_, &one, nullptr, &p, 0xFFFFFFFFu);
  // A texture the caller lets go of stays alive while its quad waits in the queue.
  Texture* temp = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, true, &temp), S_OK);
  sprite_->Draw(temp, nullptr, nullptr, nullptr, 0xFFFFFFFFu);
  temp->Release();
  sprite_->Draw(a_, &one, nullptr, nullptr, 0xFFFFFFFFu);
  EXPECT_TRUE(device_->draws.empty()) << "nothing is drawn before Flush or End";
  Matrix got;
  // The sprite reports the last transform set, t, while quads drawn under the earlier one still
  // wait.
  sprite_->GetTransform(&got);
  EXPECT_EQ(got, t);
  ASSERT_EQ(sprite_->End(), S_OK);

  // a, a together; then temp; then a again: order kept, neighbours of one texture joined.
  ASSERT_EQ(device_->draws.size(), 3u);
  EXPECT_EQ(observed.size(), 3u);
  EXPECT_EQ(device_->draws[0].texture, a_);
  // The first two quads share a_ and join into one draw of 2 quads x 2 triangles = 4; the lone
  // last quad of a_ gives 2.
  EXPECT_EQ(device_->draws[0].primitives, 4u);
  EXPECT_EQ(device_->draws[2].texture, a_);
  EXPECT_EQ(device_->draws[2].primitives, 2u);
  EXPECT_EQ(observed[0], a_);
  EXPECT_EQ(observed[2], a_);

  const RecordedDraw& d = device_->draws[0];
  EXPECT_FLOAT_EQ(CornerOf(d, 0, 2).x, 600.0f);  // scaled line
  EXPECT_FLOAT_EQ(CornerOf(d, 0, 2).y, 1.0f);
  // Position (5, 5) through translation (100, 150) puts the second quad at (105, 155); one texel
  // wide gives 106 on the right.
  EXPECT_FLOAT_EQ(CornerOf(d, 1, 0).x, 105.0f);  // translated, not scaled
  EXPECT_FLOAT_EQ(CornerOf(d, 1, 0).y, 155.0f);
  EXPECT_FLOAT_EQ(CornerOf(d, 1, 2).x, 106.0f);
  // The last quad has no position, so only the translation moves it, to x 100.
  EXPECT_FLOAT_EQ(CornerOf(device_->draws[2], 0, 0).x, 100.0f);

  // The transform stays with the sprite into the next batch.
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  sprite_->GetTransform(&got);
  EXPECT_EQ(got, t);
  sprite_->End();
}

TEST_F(SpriteTest, BatchUsesTheTwoDimensionalStateAndEndRestoresEverything) {
  // A device left in a 3D state by the field drawing, with depth writes off as around the effects.
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device_->SetRenderState(D3DRS_VERTEXBLEND, 3);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  Matrix world, view, proj;
  D3DXMatrixTranslation(&world, 1, 2, 3);
  Vec3 eye(0, 5, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 1.0f, 1000.0f);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  device_->SetTexture(0, b_);
  const DeviceSnapshot before(*device_);

  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  const RECT r{0, 0, 16, 16};
  sprite_->Draw(a_, &r, nullptr, nullptr, 0xFFFFFFFFu);
  // Flush draws the queue at once inside the batch: one draw after it, a second after End.
  ASSERT_EQ(sprite_->Flush(), S_OK);
  ASSERT_EQ(device_->draws.size(), 1u);
  sprite_->Draw(a_, &r, nullptr, nullptr, 0xFFFFFFFFu);
  ASSERT_EQ(sprite_->End(), S_OK);
  ASSERT_EQ(device_->draws.size(), 2u);

  const RecordedDraw& d = device_->draws[0];
  EXPECT_EQ(d.render[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
  EXPECT_EQ(d.render[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
  EXPECT_EQ(d.render[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
  EXPECT_EQ(d.render[D3DRS_ALPHATESTENABLE], DWORD(TRUE));
  EXPECT_EQ(d.render[D3DRS_ALPHAFUNC], D3DCMP_GREATER);
  EXPECT_EQ(d.render[D3DRS_ALPHAREF], 0u);
  EXPECT_EQ(d.render[D3DRS_CULLMODE], D3DCULL_NONE);
  EXPECT_EQ(d.render[D3DRS_LIGHTING], DWORD(FALSE));
  EXPECT_EQ(d.render[D3DRS_VERTEXBLEND], D3DVBF_DISABLE);
  EXPECT_EQ(d.render[D3DRS_ZWRITEENABLE], DWORD(FALSE)) << "depth states are the caller's";
  EXPECT_EQ(d.render[D3DRS_ZENABLE], D3DZB_TRUE);
  EXPECT_EQ(d.stage0[D3DTSS_COLOROP], D3DTOP_MODULATE);
  EXPECT_EQ(d.stage0[D3DTSS_COLORARG1], D3DTA_TEXTURE);
  EXPECT_EQ(d.stage0[D3DTSS_COLORARG2], D3DTA_DIFFUSE);
  EXPECT_EQ(d.stage0[D3DTSS_ALPHAOP], D3DTOP_MODULATE);
  EXPECT_EQ(d.stage0[D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
  EXPECT_EQ(d.stage0[D3DTSS_ALPHAARG2], D3DTA_DIFFUSE);
  EXPECT_EQ(d.stage1[D3DTSS_COLOROP], D3DTOP_DISABLE);
  EXPECT_EQ(d.sampler0[D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
  EXPECT_EQ(d.sampler0[D3DSAMP_ADDRESSV], D3DTADDRESS_CLAMP);
  EXPECT_EQ(d.sampler0[D3DSAMP_MINFILTER], D3DTEXF_LINEAR);
  EXPECT_EQ(d.sampler0[D3DSAMP_MAGFILTER], D3DTEXF_LINEAR);
  EXPECT_EQ(d.world, Matrix::Identity());
  EXPECT_EQ(d.view, Matrix::Identity());
  // The projection maps back-buffer pixels to the whole view, depth 0 at z = 0.
  const struct {
    Vec3 pixel, clip;
  } corners[] = {{{0, 0, 0}, {-1, 1, 0}}, {{800, 600, 0}, {1, -1, 0}}, {{400, 300, 1}, {0, 0, 1}}};
  for (const auto& c : corners) {
    Vec3 out;
    D3DXVec3TransformCoord(&out, &c.pixel, &d.projection);
    EXPECT_NEAR(out.x, c.clip.x, 1e-6);
    EXPECT_NEAR(out.y, c.clip.y, 1e-6);
    EXPECT_NEAR(out.z, c.clip.z, 1e-6);
  }

  // The snapshot after End equals the one taken before Begin: every state, transform, the FVF and
  // b_ on stage 0.
  EXPECT_TRUE(DeviceSnapshot(*device_) == before);
}

TEST_F(SpriteTest, MisuseIsRefusedAndDrawsNothing) {
  // Each refused call returns a negative HRESULT. Draw, End and Flush are refused before Begin;
  // Begin is refused inside a batch, and Draw with a null texture below.
  EXPECT_LT(sprite_->Draw(a_, nullptr, nullptr, nullptr, 0xFFFFFFFFu), 0);  // outside a batch
  EXPECT_LT(sprite_->End(), 0);
  EXPECT_LT(sprite_->Flush(), 0);
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  EXPECT_LT(sprite_->Begin(D3DXSPRITE_ALPHABLEND), 0);
  // The scenes draw with whatever texture pointer they hold, null when its file failed to load.
  EXPECT_LT(sprite_->Draw(nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu), 0);
  // The refused calls leave the batch open, so End still succeeds, and no draw reached the device.
  EXPECT_EQ(sprite_->End(), S_OK);
  EXPECT_TRUE(device_->draws.empty());
  // Preset to non-null so the check shows creation on a null device writes null.
  Sprite* none = reinterpret_cast<Sprite*>(uintptr_t(1));
  EXPECT_LT(D3DXCreateSprite(nullptr, &none), 0);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
