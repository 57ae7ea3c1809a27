// A null device that also keeps every sprite quad it is given: where it lands, which texels it shows and
// in what colour, so that tests can read a screen's layout without rasterising it.
#pragma once
#include <cmath>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/sprite.h"

struct CapturedQuad {
  const Texture* texture;
  float x, y;          // top-left corner on screen
  float w, h;
  long l, t, r, b;     // texel rectangle
  D3DCOLOR color;
  bool Cell(long L, long T, long R, long B) const { return l == L && t == T && r == R && b == B; }
};

class CaptureDevice : public Device {
 public:
  std::vector<CapturedQuad> quads;

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override {
    if (type == D3DPT_TRIANGLELIST && GetFVF() == Sprite::kFvf && stride == sizeof(Sprite::Vertex)) {
      const auto* v = static_cast<const Sprite::Vertex*>(vertices);
      const Texture* tex = GetTexture(0);
      for (UINT q = 0; q + 1 < count; q += 2) {
        const Sprite::Vertex& a = v[3 * q];      // top-left
        const Sprite::Vertex& c = v[3 * q + 2];  // bottom-right
        CapturedQuad out{tex, a.x, a.y, c.x - a.x, c.y - a.y, 0, 0, 0, 0, a.color};
        if (tex) {
          out.l = std::lround(a.u * static_cast<float>(tex->Width()));
          out.t = std::lround(a.v * static_cast<float>(tex->Height()));
          out.r = std::lround(c.u * static_cast<float>(tex->Width()));
          out.b = std::lround(c.v * static_cast<float>(tex->Height()));
        }
        quads.push_back(out);
      }
    }
    return Device::DrawPrimitiveUP(type, count, vertices, stride);
  }

  // The quads of one texture, in drawing order.
  std::vector<CapturedQuad> Of(const Texture* tex) const {
    std::vector<CapturedQuad> out;
    for (const auto& q : quads) {
      if (q.texture == tex) out.push_back(q);
    }
    return out;
  }
};
