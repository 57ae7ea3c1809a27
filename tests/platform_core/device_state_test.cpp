/*
 * Checks the device interface through two devices: a null device that keeps render states,
 * transforms and texture bindings and answers queries from what it keeps, and a recording device
 * whose onDraw callback gets each draw together with the state it was made under. Each test
 * creates its device, drives it with set and get calls, and releases it at the end.
 */
#include "platform/gfx/device.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

namespace {

TEST(NullDevice, KeepsStatesTransformsAndLight) {
  Device* dev = CreateNullDevice();
  DWORD v = 0;
  dev->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, D3DCMP_LESSEQUAL);  // the default the game relies on
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, 0u);
  Matrix t, back;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  dev->SetTransform(D3DTS_WORLDMATRIX(2), &t);
  dev->GetTransform(D3DTS_WORLDMATRIX(2), &back);
  EXPECT_EQ(back, t);
  // An out-of-range state type must make the set call fail rather than be stored.
  EXPECT_TRUE(FAILED(dev->SetRenderState(static_cast<D3DRENDERSTATETYPE>(9999), 1)));
  D3DCAPS9 caps;
  dev->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
  dev->Release();
}

TEST(NullDevice, TextureStaysAliveWhileSet) {
  Device* dev = CreateNullDevice();
  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 2, 1, true, &tex), S_OK);
  EXPECT_EQ(tex->Width(), 4u);
  EXPECT_EQ(tex->Texel(3, 1), 0u);
  dev->SetTexture(0, tex);
  EXPECT_EQ(tex->Release(), 1u);  // the device still holds it
  EXPECT_EQ(dev->GetTexture(0), tex);
  dev->SetTexture(0, nullptr);
  EXPECT_FALSE(FAILED(dev->CreateTexture(1, 1, 1, false, &tex)));
  tex->Release();
  // A zero width is refused, and the out pointer is set to null rather than left at the texture
  // released above.
  EXPECT_TRUE(FAILED(dev->CreateTexture(0, 4, 1, false, &tex)));
  EXPECT_EQ(tex, nullptr);
  dev->Release();
}

TEST(NullDevice, RecorderSeesEveryDrawWithItsState) {
  auto* dev = new RecordingDevice;
  int draws = 0;
  bool lit = true;
  // The lambda captures by reference, so draws and lit must outlive every draw made on dev.
  dev->onDraw = [&](const DrawEvent& e) {
    ++draws;
    lit = e.lighting;
  };
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Three vertices of 24 bytes each, enough for the one-triangle fan drawn below.
  float v[3 * 6] = {};
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // XYZ is 12 bytes, diffuse 4 and one pair of texture coordinates 8, giving 24, the stride passed
  // to the draw below.
  EXPECT_EQ(FvfVertexSize(dev->GetFVF()), 24u);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, v, 24);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(dev->DrawCallCount(), 1u);
  EXPECT_FALSE(lit);
  dev->Release();
}

}  // namespace
