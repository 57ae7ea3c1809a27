// The drawing device on OpenGL (2.1 compatibility profile, fixed function, framebuffer objects).
//
// The game draws into an 800 x 600 off-screen picture with a 16-bit depth buffer, exactly the back buffer
// it was written for; Present scales that picture into the window, keeping its shape. Every draw applies
// the state kept by the base class, so what the game reads back and what appears always agree.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"

struct GLFunctions;

class GLDevice : public Device {
 public:
  // Creates a GL context on the SDL window (an SDL_Window*) and the off-screen picture.
  // Null, with the reason on stderr, when OpenGL cannot be set up.
  static GLDevice* Create(void* sdlWindow);

  HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Present(const void* src, const void* dst, void* window, const void* dirty) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;
  void ForgetTexture(Texture* texture) override;
  void ReleaseFreedResources() override;
  bool ReadBackBuffer(std::vector<uint32_t>* argb) const override;
  bool ReadTexture(const Texture& texture, std::vector<uint32_t>* texels) const override;
  bool IsNull() const override { return false; }

 protected:
  ~GLDevice() override;

 private:
  GLDevice() = default;
  bool Init(void* sdlWindow);
  bool MakeCurrent() const;
  // Sets the GL pipeline from the state cache for a draw of the given vertex format.
  void ApplyState(DWORD fvf, bool blendedOnCpu);
  void BindTexture();
  // Whether a draw of this format samples the bound texture.
  bool Textured(DWORD fvf) const;
  // Whether every fragment of the draw just set up has alpha exactly 1, under which source-alpha blending
  // writes the source colour unchanged.
  bool AlphaIsOne(DWORD fvf) const;
  bool ArgAlphaIsOne(DWORD arg, DWORD fvf) const;
  // Points the GL arrays at `count` vertices starting at `first` (indexes stay valid: arrays start at 0).
  bool SetUpArrays(DWORD fvf, const uint8_t* vertices, UINT stride, UINT first, UINT count);
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
               const void* vertices, UINT stride);

  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  GLFunctions* gl_ = nullptr;
  uint32_t fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  uint32_t pulseFbo_ = 0, pulseRb_ = 0;  // a one-pixel picture, cleared only by ReleaseFreedResources
  int swapInterval_ = -1;
  // The texture stage as last given to GL.
  struct StageKey {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, factor;
    bool operator==(const StageKey&) const = default;
  };
  StageKey stage_{};
  bool stageValid_ = false;
  // What earlier draws left in GL of the state that the software rasteriser revalidates whenever it is
  // sent, even unchanged: a part is sent again only when a draw needs other values. Every part is sent
  // with the same calls in the same order as before, so GL computes the same matrices from it.
  struct Sent {
    bool projection = false;
    Matrix proj;
    bool modelview = false;  // the modelview is `view`, times `world` when `withWorld`
    Matrix view, world;
    bool withWorld = false;
    bool lights = false;  // the lights, placed under `lightView`
    Matrix lightView;
    float lightKey[4 + 8 * 12] = {};
    bool material = false;  // cleared while the material follows the vertex colour
    float materialKey[17] = {};
    bool colorMaterial = false;  // GL_COLOR_MATERIAL is on
    bool normalZero = false, colorWhite = false;  // the current normal and colour as last set
    bool samplerValid = false;  // `samplerName` is bound with `sampler` parameters
    uint32_t samplerName = 0;
    int32_t sampler[4] = {};
  };
  Sent sent_;
  bool textured_ = false;  // the draw being set up samples the texture
  bool vertexAlphaOne_ = true;  // every vertex colour it reads is opaque (or it has none: opaque white)
  // Per-draw scratch for vertices the device rewrites (blended positions, colours in GL byte order).
  std::vector<float> positions_, normals_;
  std::vector<uint8_t> colors_;
};
