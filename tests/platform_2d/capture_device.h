// A null device that also keeps the vertices and the state of every draw, for checking 2D batches.
#pragma once
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/sprite.h"

// Everything one DrawPrimitiveUP call saw, copied at the call: the primitive type and count,
// texture 0, the FVF, the three transforms, every render state, stages 0 and 1 and sampler 0.
// Later changes to the device do not alter it.
struct CapturedDraw {
  D3DPRIMITIVETYPE type;
  UINT primitives;
  const Texture* texture;
  std::vector<Sprite::Vertex> vertices;
  DWORD fvf;
  Matrix world, view, projection;
  DWORD render[kRenderStateCount];
  DWORD stage0[kStageStateCount], stage1[kStageStateCount];
  DWORD sampler0[kSamplerStateCount];
};

class CaptureDevice : public Device {
 public:
  std::vector<CapturedDraw> draws;

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override {
    CapturedDraw d{};
    d.type = type;
    d.primitives = count;
    d.texture = GetTexture(0);
    d.fvf = GetFVF();
    // Vertices are copied only for a triangle list with the stride of Sprite::Vertex, 3 * count of
    // them, e.g. 12 for 4 triangles; any other draw keeps an empty vector.
    if (stride == sizeof(Sprite::Vertex) && type == D3DPT_TRIANGLELIST) {
      const auto* v = static_cast<const Sprite::Vertex*>(vertices);
      d.vertices.assign(v, v + 3 * count);
    }
    GetTransform(D3DTS_WORLD, &d.world);
    GetTransform(D3DTS_VIEW, &d.view);
    GetTransform(D3DTS_PROJECTION, &d.projection);
    for (uint32_t i = 0; i < kRenderStateCount; ++i) GetRenderState(D3DRENDERSTATETYPE(i), &d.render[i]);
    for (uint32_t i = 0; i < kStageStateCount; ++i) {
      GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(i), &d.stage0[i]);
      GetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(i), &d.stage1[i]);
    }
    for (uint32_t i = 0; i < kSamplerStateCount; ++i) GetSamplerState(0, D3DSAMPLERSTATETYPE(i), &d.sampler0[i]);
    draws.push_back(std::move(d));
    // The record is pushed first, then the base device still handles the draw.
    return Device::DrawPrimitiveUP(type, count, vertices, stride);
  }
};
