// Screen-space 2D pictures: cells of textures drawn as quads in pixels of the 800 x 600 back buffer.
//
// A batch runs from Begin to End. Begin puts the device into the 2D state (blending by source alpha, alpha
// test > 0, no culling, no lighting, texture x colour on stage 0, clamped linear sampling, a pixel-exact
// projection) and remembers what it changed; Draw queues one quad with the current transform; Flush and
// End draw the queue in the order it was given; End puts every state back. Depth states are left as they
// are: sprites lie at depth 0, pass a less-or-equal test and write depth where depth writes are on.
//
// Works through the device interface only, so it draws on the OpenGL device and records on the null one.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/refcount.h"
#include "platform/core/status.h"
#include "platform/gfx/device.h"

constexpr DWORD D3DXSPRITE_ALPHABLEND = 16;

class Sprite : public RefCounted {
 public:
  explicit Sprite(Device* device);

  HRESULT Begin(DWORD flags);
  // Queues `src` of `texture` (null = the whole texture) with its top-left texel at position - center, both
  // taken as (0, 0, 0) when null, then mapped through the transform current at this call. Texture
  // coordinates are src / texture size; rectangles reaching past the texture sample its clamped edge.
  // `color` (0xAARRGGBB) multiplies the texels. A null texture queues nothing.
  HRESULT Draw(Texture* texture, const RECT* src, const Vec3* center, const Vec3* position, D3DCOLOR color);
  // The transform stays with the sprite across batches until changed.
  HRESULT SetTransform(const Matrix* transform);
  HRESULT GetTransform(Matrix* transform) const;
  HRESULT Flush();
  HRESULT End();
  // The sprite holds nothing the device could lose.
  HRESULT OnLostDevice() { return S_OK; }
  HRESULT OnResetDevice() { return S_OK; }

  Device* GetDevice() const { return device_; }
  bool InBatch() const { return inBatch_; }

  // Vertex layout of the quads given to the device (XYZ | DIFFUSE | TEX1).
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
  };
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

 protected:
  ~Sprite() override;

 private:
  struct Quad {
    Texture* texture;  // one reference held while queued
    Vertex corners[4];  // top-left, top-right, bottom-right, bottom-left
  };
  struct SavedState;

  void ApplyState(DWORD flags);
  void RestoreState();
  void ClearQueue();

  Device* device_;
  Matrix transform_ = Matrix::Identity();
  bool inBatch_ = false;
  std::vector<Quad> queue_;
  std::vector<Vertex> scratch_;
  std::unique_ptr<SavedState> saved_;
};
using ID3DXSprite = Sprite;
using LPD3DXSPRITE = Sprite*;

HRESULT D3DXCreateSprite(Device* device, Sprite** out);
