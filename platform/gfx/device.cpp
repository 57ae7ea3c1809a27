/*
 * Implements the null device. Each Set call checks its index or pointer, stores the value in the
 * state arrays and returns D3DERR_INVALIDCALL on a bad argument; each Get answers from those same
 * arrays. Draw calls only check pointers and count, while Present counts the frame and sleeps to
 * hold 60 frames per second. Textures keep level 0 on the CPU and, after dropping it, ask their
 * owner device to read it back; here that read always fails, so a dropped copy comes back as
 * zeros. The virtual frame, draw and readback members are what a drawing backend overrides.
 */
#include "platform/gfx/device.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/core/clock.h"

// Sums the bytes of the parts the format bits name: position 12 plus 4 per blend weight, normal
// 12, diffuse 4 and one coordinate pair 8. XYZ|NORMAL|DIFFUSE|TEX1 gives 12+12+4+8 = 36; bits not
// listed add nothing, and a format with no position bits adds nothing for position.
UINT FvfVertexSize(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size += 12; break;
    case D3DFVF_XYZB1: size += 16; break;
    case D3DFVF_XYZB2: size += 20; break;
    case D3DFVF_XYZB3: size += 24; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_TEX1) size += 8;
  return size;
}

Texture::Texture(Device* owner, UINT width, UINT height, UINT levels, bool hasAlpha)
    : owner_(owner), width_(width), height_(height), levels_(levels), hasAlpha_(hasAlpha),
      texels_(static_cast<size_t>(width) * height, 0u) {}

Texture::Texture(Device* owner, UINT width, UINT height, UINT levels, bool hasAlpha, std::vector<uint32_t>&& texels)
    : owner_(owner), width_(width), height_(height), levels_(levels), hasAlpha_(hasAlpha), texels_(std::move(texels)) {
  // Pads with zeros or cuts so the vector holds exactly width x height texels, which Texel's
  // indexing relies on.
  texels_.resize(static_cast<size_t>(width) * height, 0u);
}

void Texture::FetchTexels() const {
  // With no owner, a failed read or a wrong-sized result, level 0 becomes all zeros, so the texel
  // accessors never index past a short buffer.
  if (!owner_ || !owner_->ReadTexture(*this, &texels_) || texels_.size() != static_cast<size_t>(width_) * height_)
    texels_.assign(static_cast<size_t>(width_) * height_, 0u);
}

Texture::~Texture() {
  // Lets the owning device free its backend copy.
  if (owner_) owner_->ForgetTexture(this);
}

Device::Device() {
  // The defaults of a freshly created device; the shell then sets its own start-up states.
  for (auto& v : rs_) v = 0;
  rs_[D3DRS_ZENABLE] = D3DZB_TRUE;
  rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs_[D3DRS_ZWRITEENABLE] = TRUE;
  rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_LIGHTING] = TRUE;
  rs_[D3DRS_COLORVERTEX] = TRUE;
  rs_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (int s = 0; s < 8; ++s) {
    for (auto& v : tss_[s]) v = 0;
    tss_[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    tss_[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    tss_[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
    tss_[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    tss_[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    tss_[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    for (auto& v : samp_[s]) v = 0;
    samp_[s][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    samp_[s][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    samp_[s][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    samp_[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    samp_[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  }
  for (auto& w : world_) w = Matrix::Identity();
  view_ = proj_ = Matrix::Identity();
  for (auto& l : light_) {
    l = D3DLIGHT9{};
    // Each light starts directional (the D3DLIGHT9 default), white with zero alpha and pointing
    // along +z; none is enabled, since lightOn_ starts all false.
    l.Diffuse = ColorF(1, 1, 1, 0);
    l.Direction = Vec3(0, 0, 1);
  }
  material_ = D3DMATERIAL9{};
}

// Drops the reference SetTexture took on the bound texture.
Device::~Device() { SafeRelease(texture_); }

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Any index below 256 is stored, whether or not the enum names it.
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  rs_[state] = value;
  return S_OK;
}
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
  if (state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
  *value = rs_[state];
  return S_OK;
}
HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= 8 || type >= kStageStateCount) return D3DERR_INVALIDCALL;
  tss_[stage][type] = value;
  return S_OK;
}
HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
  if (stage >= 8 || type >= kStageStateCount || !value) return D3DERR_INVALIDCALL;
  *value = tss_[stage][type];
  return S_OK;
}
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= 8 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  samp_[sampler][type] = value;
  return S_OK;
}
HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const {
  if (sampler >= 8 || type >= kSamplerStateCount || !value) return D3DERR_INVALIDCALL;
  *value = samp_[sampler][type];
  return S_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const Matrix* m) {
  if (!m) return D3DERR_INVALIDCALL;
  // World matrices occupy types 256 to 259, D3DTS_WORLDMATRIX(0) to (3); any other type, including
  // WORLDMATRIX(4), is rejected.
  if (type == D3DTS_VIEW) view_ = *m;
  else if (type == D3DTS_PROJECTION) proj_ = *m;
  else if (type >= D3DTS_WORLD && type < D3DTS_WORLD + kWorldMatrixCount) world_[type - D3DTS_WORLD] = *m;
  else return D3DERR_INVALIDCALL;
  return S_OK;
}
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, Matrix* m) const {
  if (!m) return D3DERR_INVALIDCALL;
  if (type == D3DTS_VIEW) *m = view_;
  else if (type == D3DTS_PROJECTION) *m = proj_;
  else if (type >= D3DTS_WORLD && type < D3DTS_WORLD + kWorldMatrixCount) *m = world_[type - D3DTS_WORLD];
  else return D3DERR_INVALIDCALL;
  return S_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (index >= 8 || !light) return D3DERR_INVALIDCALL;
  light_[index] = *light;
  return S_OK;
}
HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) const {
  if (index >= 8 || !light) return D3DERR_INVALIDCALL;
  *light = light_[index];
  return S_OK;
}
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= 8) return D3DERR_INVALIDCALL;
  lightOn_[index] = enable ? TRUE : FALSE;
  return S_OK;
}
HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) const {
  if (index >= 8 || !enable) return D3DERR_INVALIDCALL;
  *enable = lightOn_[index];
  return S_OK;
}
HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  material_ = *material;
  return S_OK;
}
HRESULT Device::GetMaterial(D3DMATERIAL9* material) const {
  if (!material) return D3DERR_INVALIDCALL;
  *material = material_;
  return S_OK;
}

HRESULT Device::SetTexture(DWORD stage, Texture* texture) {
  // Only stage 0 holds a texture: clearing another stage succeeds and does nothing, while binding
  // a texture there fails.
  if (stage != 0) return texture ? D3DERR_INVALIDCALL : S_OK;
  // Binding the already bound texture returns early, so the device keeps holding exactly one
  // reference to it.
  if (texture == texture_) return S_OK;
  if (texture) texture->AddRef();
  SafeRelease(texture_);
  texture_ = texture;
  return S_OK;
}
Texture* Device::GetTexture(DWORD stage) const { return stage == 0 ? texture_ : nullptr; }

HRESULT Device::SetFVF(DWORD fvf) {
  fvf_ = fvf;
  return S_OK;
}
HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
  software_ = software ? TRUE : FALSE;
  return S_OK;
}
HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) const {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = D3DCAPS9{};
  return S_OK;
}
HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) const {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = D3DVIEWPORT9{};
  return S_OK;
}
HRESULT Device::GetBackBuffer(UINT, UINT, int, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = new Surface();
  return S_OK;
}

HRESULT Device::Clear(DWORD, const void*, DWORD, D3DCOLOR, float, DWORD) { return S_OK; }

HRESULT Device::BeginScene() {
  // Scenes do not nest: a second BeginScene or an unmatched EndScene fails.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return S_OK;
}
HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return S_OK;
}

HRESULT Device::Present(const void*, const void*, void*, const void*) {
  ++frames_;
  PaceFrame();
  // Runs after pacing, once the frame's wait is over.
  ClockOnPresent();
  return S_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS*) { return S_OK; }

void Device::PaceFrame() {
  if (!paced_) return;
  using namespace std::chrono;
  // Integer division makes a frame 16666 us. With the last Present at 1,000,000 us and now at
  // 1,010,000, the deadline is 1,016,666 and the sleep is 6,666 us. The first call, with
  // lastPresentUs_ still 0, never sleeps.
  constexpr uint64_t kFrameUs = 1000000 / 60;
  uint64_t now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  if (lastPresentUs_ != 0 && now < lastPresentUs_ + kFrameUs) {
    std::this_thread::sleep_for(microseconds(lastPresentUs_ + kFrameUs - now));
    now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // Never try to catch up after a long frame: the game counts frames, not time.
  lastPresentUs_ = now;
}

void Device::NoteDraw(D3DPRIMITIVETYPE, UINT) { ++drawCalls_; }

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT) {
  // The null device only checks the vertex pointer and counts the call; stride and count are not
  // looked at.
  if (!vertices) return D3DERR_INVALIDCALL;
  NoteDraw(type, count);
  return S_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT, UINT, UINT count, const void* indices,
                                       D3DFORMAT, const void* vertices, UINT) {
  if (!vertices || !indices) return D3DERR_INVALIDCALL;
  NoteDraw(type, count);
  return S_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, bool hasAlpha, Texture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return D3DERR_INVALIDCALL;
  *out = new Texture(this, width, height, levels == 0 ? 1 : levels, hasAlpha);
  return S_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, bool hasAlpha, std::vector<uint32_t>&& texels,
                              Texture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // A rejected size returns before the move, so texels is left untouched.
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return D3DERR_INVALIDCALL;
  *out = new Texture(this, width, height, levels == 0 ? 1 : levels, hasAlpha, std::move(texels));
  return S_OK;
}

void Device::ForgetTexture(Texture*) {}

bool Device::ReadTexture(const Texture&, std::vector<uint32_t>*) const { return false; }

bool Device::ReadBackBuffer(std::vector<uint32_t>*) const { return false; }

// The caller owns the single reference the device starts with.
Device* CreateNullDevice() { return new Device(); }
