// The one test device: a null device that also records what it is asked to draw, so that tests read a
// screen's layout, the order of drawing and the state of each draw without rasterising anything.
//   quads   every sprite quad: where it lands, which texels it shows, in what colour;
//   draws   every draw with its vertices (sprite layout only) and the device's whole state at the time
//           (when keepDraws is set: tests of a few draws);
//   onDraw  called for each draw as it happens, for tests that count or stop at a draw;
//   releases  how many times it was asked to free what textures already gone still held.
#pragma once
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/sprite.h"

struct SpriteQuad {
  const Texture* texture;
  float x, y;           // top-left corner on screen
  float right, bottom;  // bottom-right corner on screen
  float w, h;           // right - x, bottom - y
  long l, t, r, b;      // texel rectangle, rounded to whole texels
  D3DCOLOR color;
  bool Cell(long L, long T, long R, long B) const { return l == L && t == T && r == R && b == B; }
  int alpha() const { return static_cast<int>(color >> 24); }
};

// What a draw call looked like.
struct DrawEvent {
  D3DPRIMITIVETYPE type;
  UINT primitives;
  DWORD fvf;
  const Texture* texture;
  Matrix world;
  bool lighting;
  bool zwrite;
  DWORD cull;
  D3DMATERIAL9 material;
  const char* tag;  // the caller's SetDrawTag; null otherwise
};

// A draw with its sprite-layout vertices and the device's state in full.
struct RecordedDraw : DrawEvent {
  std::vector<Sprite::Vertex> vertices;  // sprite-layout triangle lists only
  Matrix view, projection;
  DWORD render[kRenderStateCount];
  DWORD stage0[kStageStateCount], stage1[kStageStateCount];
  DWORD sampler0[kSamplerStateCount];
};

class RecordingDevice : public Device {
 public:
  std::vector<SpriteQuad> quads;
  std::vector<RecordedDraw> draws;
  bool keepDraws = false;
  std::function<void(const DrawEvent&)> onDraw;
  int releases = 0;

  void ReleaseFreedResources() override { ++releases; }

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override {
    const HRESULT hr = Device::DrawPrimitiveUP(type, count, vertices, stride);
    if (FAILED(hr)) return hr;
    const bool sprite = type == D3DPT_TRIANGLELIST && stride == sizeof(Sprite::Vertex);
    const auto* v = static_cast<const Sprite::Vertex*>(vertices);
    if (sprite && GetFVF() == Sprite::kFvf) KeepQuads(v, count);
    Record(type, count, sprite ? v : nullptr, sprite ? 3 * count : 0);
    return hr;
  }

  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override {
    const HRESULT hr = Device::DrawIndexedPrimitiveUP(type, minIndex, numVertices, count, indices, indexFormat,
                                                      vertices, stride);
    if (SUCCEEDED(hr)) Record(type, count, nullptr, 0);
    return hr;
  }

  // The quads of one texture, in drawing order.
  std::vector<SpriteQuad> Of(const Texture* tex) const {
    std::vector<SpriteQuad> out;
    for (const auto& q : quads) {
      if (q.texture == tex) out.push_back(q);
    }
    return out;
  }

 private:
  // Each quad is two triangles: top-left, top-right, bottom-right, then top-left, bottom-right, bottom-left.
  void KeepQuads(const Sprite::Vertex* v, UINT triangles) {
    const Texture* tex = GetTexture(0);
    const float tw = tex ? static_cast<float>(tex->Width()) : 0.0f;
    const float th = tex ? static_cast<float>(tex->Height()) : 0.0f;
    for (UINT q = 0; q + 1 < triangles; q += 2) {
      const Sprite::Vertex& a = v[3 * q];
      const Sprite::Vertex& c = v[3 * q + 2];
      quads.push_back(SpriteQuad{tex, a.x, a.y, c.x, c.y, c.x - a.x, c.y - a.y, std::lround(a.u * tw),
                                 std::lround(a.v * th), std::lround(c.u * tw), std::lround(c.v * th), a.color});
    }
  }

  void Record(D3DPRIMITIVETYPE type, UINT count, const Sprite::Vertex* v, UINT vertexCount) {
    DrawEvent e{type, count, GetFVF(), GetTexture(0), {}, false, false, 0, {}, tag_};
    GetTransform(D3DTS_WORLD, &e.world);
    e.lighting = rs_[D3DRS_LIGHTING] != 0;
    e.zwrite = rs_[D3DRS_ZWRITEENABLE] != 0;
    e.cull = rs_[D3DRS_CULLMODE];
    GetMaterial(&e.material);
    if (onDraw) onDraw(e);
    if (!keepDraws) return;
    RecordedDraw d{};
    static_cast<DrawEvent&>(d) = e;
    if (v) d.vertices.assign(v, v + vertexCount);
    GetTransform(D3DTS_VIEW, &d.view);
    GetTransform(D3DTS_PROJECTION, &d.projection);
    for (uint32_t i = 0; i < kRenderStateCount; ++i) d.render[i] = rs_[i];
    for (uint32_t i = 0; i < kStageStateCount; ++i) {
      d.stage0[i] = tss_[0][i];
      d.stage1[i] = tss_[1][i];
    }
    for (uint32_t i = 0; i < kSamplerStateCount; ++i) d.sampler0[i] = samp_[0][i];
    draws.push_back(std::move(d));
  }
};

// The recorder a test made the program's device (or any device pointer it filled with one).
inline RecordingDevice& AsRecorder(Device* device) {
  auto* recorder = dynamic_cast<RecordingDevice*>(device);
  if (!recorder) std::abort();
  return *recorder;
}
