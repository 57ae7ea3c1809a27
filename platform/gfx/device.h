// The drawing device: a fixed-function pipeline with the state model the game is written against
// (render, texture-stage and sampler states, transforms, one light, a material, a texture, vertex formats).
//
// `Device` itself keeps every state and draws nothing: it is the null device used by logic tests and
// benchmarks. The OpenGL device derives from it and turns draw calls into pixels. Both answer every
// query from the same state cache, so game code that reads state back behaves identically on both.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/refcount.h"
#include "platform/core/status.h"

// ---- Enumerations (values as the game passes them) ----

enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_COLORVERTEX = 141,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_BLENDOP = 171,
  kRenderStateCount = 256,
};

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  kStageStateCount = 33,
};

enum D3DSAMPLERSTATETYPE : uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  kSamplerStateCount = 14,
};

enum D3DTRANSFORMSTATETYPE : uint32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_WORLD = 256,
};
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(uint32_t index) {
  return static_cast<D3DTRANSFORMSTATETYPE>(256 + index);
}
constexpr uint32_t kWorldMatrixCount = 4;

enum D3DPRIMITIVETYPE : uint32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_D16 = 80,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
};

enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };

// Values of the states above.
constexpr DWORD D3DZB_TRUE = 1;
constexpr DWORD D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr DWORD D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
                D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
constexpr DWORD D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
                D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
                D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11;
constexpr DWORD D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3, D3DBLENDOP_MIN = 4,
                D3DBLENDOP_MAX = 5;
constexpr DWORD D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
                D3DTOP_MODULATE2X = 5, D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7, D3DTOP_ADDSIGNED = 8,
                D3DTOP_SUBTRACT = 10;
// A stage argument: the source in the low bits, modifiers above.
constexpr DWORD D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3, D3DTA_SELECTMASK = 0x0F,
                D3DTA_COMPLEMENT = 0x10, D3DTA_ALPHAREPLICATE = 0x20;
constexpr DWORD D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2;
constexpr DWORD D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4;
constexpr DWORD D3DVBF_DISABLE = 0, D3DVBF_1WEIGHTS = 1, D3DVBF_2WEIGHTS = 2, D3DVBF_3WEIGHTS = 3;

constexpr DWORD D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2;

// Flexible vertex format bits. Vertices are laid out in bit order: position, blend weights, normal,
// diffuse colour (0xAARRGGBB), texture coordinates.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZB1 = 0x006;
constexpr DWORD D3DFVF_XYZB2 = 0x008;
constexpr DWORD D3DFVF_XYZB3 = 0x00A;
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;
// Size in bytes of one vertex of the given format.
UINT FvfVertexSize(DWORD fvf);

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DLIGHT9 {
  D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
  ColorF Diffuse, Specular, Ambient;
  Vec3 Position, Direction;
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

struct D3DMATERIAL9 {
  ColorF Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
};

struct D3DCAPS9 {
  DWORD MaxVertexBlendMatrices = 4;
  DWORD MaxTextureWidth = 4096, MaxTextureHeight = 4096;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth = 0, BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT BackBufferCount = 0;
  DWORD MultiSampleType = 0, MultiSampleQuality = 0;
  DWORD SwapEffect = 0;
  void* hDeviceWindow = nullptr;
  BOOL Windowed = FALSE;
  BOOL EnableAutoDepthStencil = FALSE;
  D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  DWORD Flags = 0;
  UINT FullScreen_RefreshRateInHz = 0;
  UINT PresentationInterval = 0;
};
constexpr DWORD D3DSWAPEFFECT_FLIP = 2;
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;

class Device;

// A 2D texture. Level 0 is kept as 0xAARRGGBB texels, top row first, so that both devices (and tests) can
// read it; the OpenGL device uploads it on first use. A texture that nothing writes after loading may let
// the device drop the CPU copy once uploaded: reading it then fetches level 0 back from the device.
class Texture : public RefCounted {
 public:
  Texture(Device* owner, UINT width, UINT height, UINT levels, bool hasAlpha);
  // Level 0 taken from `texels` (width x height of them) without a copy.
  Texture(Device* owner, UINT width, UINT height, UINT levels, bool hasAlpha, std::vector<uint32_t>&& texels);
  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  UINT Levels() const { return levels_; }
  bool HasAlpha() const { return hasAlpha_; }
  uint32_t* Texels() {
    KeepTexels();
    return texels_.data();
  }
  const uint32_t* Texels() const {
    KeepTexels();
    return texels_.data();
  }
  uint32_t Texel(UINT x, UINT y) const {
    KeepTexels();
    return texels_[static_cast<size_t>(y) * width_ + x];
  }
  // Call after changing texels so the device uploads them again.
  void MarkDirty() { ++generation_; }
  uint64_t Generation() const { return generation_; }
  Device* Owner() const { return owner_; }

  // Allows the device to free the CPU copy after uploading it. Only for textures whose device copy reads
  // back exactly (with alpha, or opaque texels only).
  void AllowDroppingTexels() { droppable_ = true; }
  // Called by the device once level 0 is uploaded.
  void DropTexelsIfAllowed() {
    if (droppable_) std::vector<uint32_t>().swap(texels_);
  }
  bool HoldsTexels() const { return !texels_.empty(); }

  // Backend slot (the OpenGL texture name); 0 = not uploaded.
  uint32_t backendName = 0;
  uint64_t backendGeneration = 0;
  // Every texel of the uploaded copy has alpha 255 (or the texture has no alpha at all).
  bool backendOpaque = false;

 protected:
  ~Texture() override;

 private:
  friend class Device;
  // Brings the CPU copy back from the device after it was dropped.
  void KeepTexels() const {
    if (texels_.empty()) FetchTexels();
  }
  void FetchTexels() const;
  Device* owner_;
  UINT width_, height_, levels_;
  bool hasAlpha_;
  bool droppable_ = false;
  mutable std::vector<uint32_t> texels_;
  uint64_t generation_ = 1;
};
using IDirect3DTexture9 = Texture;
using LPDIRECT3DTEXTURE9 = Texture*;

// A reference to the back buffer (held by the shell for the whole run; nothing draws through it).
class Surface : public RefCounted {};
using IDirect3DSurface9 = Surface;
using LPDIRECT3DSURFACE9 = Surface*;

class Device : public RefCounted {
 public:
  Device();

  // ---- states ----
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const Matrix* m);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, Matrix* m) const;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) const;
  HRESULT LightEnable(DWORD index, BOOL enable);
  HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
  HRESULT SetMaterial(const D3DMATERIAL9* material);
  HRESULT GetMaterial(D3DMATERIAL9* material) const;
  // Stage 0 only; null draws untextured. The device holds a reference while the texture is set.
  HRESULT SetTexture(DWORD stage, Texture* texture);
  Texture* GetTexture(DWORD stage) const;
  HRESULT SetFVF(DWORD fvf);
  DWORD GetFVF() const { return fvf_; }
  HRESULT SetSoftwareVertexProcessing(BOOL software);
  BOOL GetSoftwareVertexProcessing() const { return software_; }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) const;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, int type, Surface** surface);

  // ---- frame ----
  virtual HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  virtual HRESULT BeginScene();
  virtual HRESULT EndScene();
  // Shows the frame. Paced to 60 frames per second unless pacing is off (tests run unpaced).
  virtual HRESULT Present(const void* src, const void* dst, void* window, const void* dirty);
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params);

  // ---- drawing from user memory ----
  // Vertices in the layout of the current FVF.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, UINT stride);

  // ---- resources ----
  // A texture of the given size filled with transparent black.
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, bool hasAlpha, Texture** out);
  // A texture whose level 0 is `texels` (width x height of them), taken without a copy.
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, bool hasAlpha, std::vector<uint32_t>&& texels,
                        Texture** out);
  // Reads level 0 of an uploaded texture back into `texels`; false when the device holds no copy.
  virtual bool ReadTexture(const Texture& texture, std::vector<uint32_t>* texels) const;
  // Called by a texture as it goes away, so the backend can free its copy.
  virtual void ForgetTexture(Texture* texture);
  // Makes the backend free now the storage of textures already gone, which it may otherwise keep until
  // much later; for the end of a stretch of the game (a battle) that released many of them.
  virtual void ReleaseFreedResources() {}

  // ---- for tests and tools ----
  // Reads the back buffer (800 x 600 0xAARRGGBB, top row first) before Present; false on the null device.
  virtual bool ReadBackBuffer(std::vector<uint32_t>* argb) const;
  virtual bool IsNull() const { return true; }
  void SetPacing(bool paced) { paced_ = paced; }
  bool Paced() const { return paced_; }
  uint64_t FrameCount() const { return frames_; }
  uint64_t DrawCallCount() const { return drawCalls_; }
  // Names what the following draws are for, so that a recording test device can tell them apart.
  void SetDrawTag(const char* tag) { tag_ = tag; }
  bool InScene() const { return inScene_; }

  UINT BackBufferWidth() const { return 800; }
  UINT BackBufferHeight() const { return 600; }

 protected:
  ~Device() override;
  // Counts a draw; backends call it for every draw they perform.
  void NoteDraw(D3DPRIMITIVETYPE type, UINT primitives);
  // Sleeps so that Present returns at most 60 times per second (when pacing is on).
  void PaceFrame();

  DWORD rs_[kRenderStateCount];
  DWORD tss_[8][kStageStateCount];
  DWORD samp_[8][kSamplerStateCount];
  Matrix world_[kWorldMatrixCount];
  Matrix view_, proj_;
  D3DLIGHT9 light_[8];
  BOOL lightOn_[8] = {};
  D3DMATERIAL9 material_;
  Texture* texture_ = nullptr;
  DWORD fvf_ = 0;
  BOOL software_ = FALSE;
  bool inScene_ = false;
  bool paced_ = true;
  uint64_t frames_ = 0;
  uint64_t drawCalls_ = 0;
  uint64_t lastPresentUs_ = 0;
  const char* tag_ = nullptr;
};
using IDirect3DDevice9 = Device;
using LPDIRECT3DDEVICE9 = Device*;

// The null device: keeps all state, draws nothing.
Device* CreateNullDevice();
