/*
 * Draws textured quads in screen pixels, in batches. Begin saves the device's render,
 * texture-stage and sampler states, its three transforms, its FVF and its stage-0 texture into a
 * SavedState, then sets its own alpha-blended, pixel-space drawing state. Draw maps each quad's
 * corners through the sprite's transform and queues it with a texture reference. Flush sends runs
 * of quads that share a texture as one triangle list. End flushes and replays the saved state, so
 * calls must run Begin, any number of Draw and Flush, then End.
 */
#include "platform/gfx/sprite.h"

namespace {

struct RenderStateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Every render state that ApplyState sets is listed here, so RestoreState can put each one back; a
// state set there but missing here would leak into later drawing.
constexpr D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,      D3DRS_BLENDOP,  D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAFUNC,        D3DRS_ALPHAREF,  D3DRS_CULLMODE,       D3DRS_LIGHTING, D3DRS_VERTEXBLEND,
    D3DRS_FOGENABLE,        D3DRS_SPECULARENABLE, D3DRS_FILLMODE,
};
constexpr D3DTEXTURESTAGESTATETYPE kStageStates[] = {D3DTSS_COLOROP,  D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                     D3DTSS_ALPHAOP,  D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER,
                                                  D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER};
constexpr DWORD kFillSolid = 3;
// These counts size the arrays of SavedState and bound the save and restore loops.
constexpr int kRenderStateCountUsed = sizeof kRenderStates / sizeof kRenderStates[0];
constexpr int kStageStateCountUsed = sizeof kStageStates / sizeof kStageStates[0];
constexpr int kSamplerStateCountUsed = sizeof kSamplerStates / sizeof kSamplerStates[0];

// D3DXVec3TransformCoord divides by the resulting w, so a projective transform in the sprite's
// matrix still yields plain screen coordinates.
Sprite::Vertex Corner(float x, float y, float z, const Matrix& m, D3DCOLOR color, float u, float v) {
  const Vec3 p(x, y, z);
  Vec3 t;
  D3DXVec3TransformCoord(&t, &p, &m);
  return Sprite::Vertex{t.x, t.y, t.z, color, u, v};
}

}  // namespace

// The stage array covers stages 0 and 1, since ApplyState changes both. It is filled by ApplyState
// and replayed by RestoreState, and it is kept across batches.
struct Sprite::SavedState {
  DWORD render[kRenderStateCountUsed];
  DWORD stage[2][kStageStateCountUsed];
  DWORD sampler[kSamplerStateCountUsed];
  Matrix world, view, projection;
  DWORD fvf;
  Texture* texture;  // one reference held
};

// The device reference taken here is released only in the destructor.
Sprite::Sprite(Device* device) : device_(device) { device_->AddRef(); }

// The destructor drops the references held by queued quads and the saved texture, but it does not
// restore device state if a batch is still open.
Sprite::~Sprite() {
  ClearQueue();
  if (saved_) SafeRelease(saved_->texture);
  device_->Release();
}

HRESULT Sprite::SetTransform(const Matrix* transform) {
  if (!transform) return D3DERR_INVALIDCALL;
  transform_ = *transform;
  return S_OK;
}

HRESULT Sprite::GetTransform(Matrix* transform) const {
  if (!transform) return D3DERR_INVALIDCALL;
  *transform = transform_;
  return S_OK;
}

// Begin refuses nested batches, so a second Begin cannot overwrite the state saved by the first.
HRESULT Sprite::Begin(DWORD flags) {
  if (inBatch_) return D3DERR_INVALIDCALL;
  inBatch_ = true;
  ApplyState(flags);
  return S_OK;
}

HRESULT Sprite::Draw(Texture* texture, const RECT* src, const Vec3* center, const Vec3* position, D3DCOLOR color) {
  if (!inBatch_ || !texture) return D3DERR_INVALIDCALL;
  RECT r;
  if (src) {
    r = *src;
  } else {
    r.right = static_cast<LONG>(texture->Width());
    r.bottom = static_cast<LONG>(texture->Height());
  }
  const Vec3 c = center ? *center : Vec3();
  const Vec3 p = position ? *position : Vec3();
  const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
  // For example, src {32,0,64,32} on a 128 x 64 texture, at position (100,50,0) with center
  // (16,16,0), gives x 84..116, y 34..66, u 0.25..0.5 and v 0..0.5.
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
  // The cell's top-left texel goes to position - center; the cell keeps its size in pixels.
  const float x0 = p.x - c.x, y0 = p.y - c.y, z = p.z - c.z;
  const float x1 = x0 + w, y1 = y0 + h;
  const float u0 = static_cast<float>(r.left) / tw, v0 = static_cast<float>(r.top) / th;
  const float u1 = static_cast<float>(r.right) / tw, v1 = static_cast<float>(r.bottom) / th;

  Quad q;
  q.texture = texture;
  // The queued quad keeps the texture alive until Flush or the destructor releases it through
  // ClearQueue.
  texture->AddRef();
  // Corners run clockwise from the top left, and Flush splits them into triangles 0-1-2 and 0-2-3.
  q.corners[0] = Corner(x0, y0, z, transform_, color, u0, v0);
  q.corners[1] = Corner(x1, y0, z, transform_, color, u1, v0);
  q.corners[2] = Corner(x1, y1, z, transform_, color, u1, v1);
  q.corners[3] = Corner(x0, y1, z, transform_, color, u0, v1);
  queue_.push_back(q);
  return S_OK;
}

HRESULT Sprite::Flush() {
  if (!inBatch_) return D3DERR_INVALIDCALL;
  // Consecutive quads of one texture go to the device together; the order of the queue is kept.
  size_t i = 0;
  // For example, a queue with textures A, A, B, A makes three draws of 4, 2 and 2 triangles,
  // because the third A is not consecutive with the first two.
  while (i < queue_.size()) {
    size_t j = i;
    scratch_.clear();
    while (j < queue_.size() && queue_[j].texture == queue_[i].texture) {
      const Vertex* v = queue_[j].corners;
      scratch_.insert(scratch_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
      ++j;
    }
    device_->SetTexture(0, queue_[i].texture);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(2 * (j - i)), scratch_.data(), sizeof(Vertex));
    i = j;
  }
  // The batch stays open after a flush, so more Draw calls may follow before End.
  ClearQueue();
  return S_OK;
}

HRESULT Sprite::End() {
  if (!inBatch_) return D3DERR_INVALIDCALL;
  Flush();
  RestoreState();
  inBatch_ = false;
  return S_OK;
}

void Sprite::ClearQueue() {
  for (Quad& q : queue_) q.texture->Release();
  queue_.clear();
}

// The device state is read before any of it is changed, and the stage-0 texture gets one reference
// here that RestoreState releases.
void Sprite::ApplyState(DWORD flags) {
  if (!saved_) saved_ = std::make_unique<SavedState>();
  SavedState& s = *saved_;
  for (int i = 0; i < kRenderStateCountUsed; ++i) device_->GetRenderState(kRenderStates[i], &s.render[i]);
  for (DWORD stage = 0; stage < 2; ++stage)
    for (int i = 0; i < kStageStateCountUsed; ++i) device_->GetTextureStageState(stage, kStageStates[i], &s.stage[stage][i]);
  for (int i = 0; i < kSamplerStateCountUsed; ++i) device_->GetSamplerState(0, kSamplerStates[i], &s.sampler[i]);
  device_->GetTransform(D3DTS_WORLD, &s.world);
  device_->GetTransform(D3DTS_VIEW, &s.view);
  device_->GetTransform(D3DTS_PROJECTION, &s.projection);
  s.fvf = device_->GetFVF();
  s.texture = device_->GetTexture(0);
  if (s.texture) s.texture->AddRef();

  // With blending on, an alpha test of greater than 0 also skips texels that are fully
  // transparent.
  const DWORD blend = (flags & D3DXSPRITE_ALPHABLEND) ? TRUE : FALSE;
  const RenderStateValue states[] = {
      {D3DRS_ALPHABLENDENABLE, blend},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_ALPHATESTENABLE, blend},
      {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
      {D3DRS_ALPHAREF, 0},
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_LIGHTING, FALSE},
      {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
      {D3DRS_FOGENABLE, FALSE},
      {D3DRS_SPECULARENABLE, FALSE},
      {D3DRS_FILLMODE, kFillSolid},
  };
  for (const RenderStateValue& rs : states) device_->SetRenderState(rs.state, rs.value);
  // The texture is modulated by the vertex colour, so the colour given to Draw tints the sprite
  // and scales its alpha.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

  // Pixels of the back buffer from the top-left corner, depth 0..1 taken from z as it is. Pixel edges
  // fall on whole coordinates, so texel i of a cell covers exactly pixel x + i.
  const Matrix identity = Matrix::Identity();
  Matrix projection;
  // Top is 0 and bottom is the back buffer height, so y runs downward. On an 800 x 600 buffer, the
  // point (800,600) maps to clip space (1,-1).
  D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, static_cast<float>(device_->BackBufferWidth()),
                             static_cast<float>(device_->BackBufferHeight()), 0.0f, 0.0f, 1.0f);
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetFVF(kFvf);
}

void Sprite::RestoreState() {
  // saved_ is always set here, because RestoreState is only reached through End, which requires a
  // prior Begin.
  SavedState& s = *saved_;
  for (int i = 0; i < kRenderStateCountUsed; ++i) device_->SetRenderState(kRenderStates[i], s.render[i]);
  for (DWORD stage = 0; stage < 2; ++stage)
    for (int i = 0; i < kStageStateCountUsed; ++i) device_->SetTextureStageState(stage, kStageStates[i], s.stage[stage][i]);
  for (int i = 0; i < kSamplerStateCountUsed; ++i) device_->SetSamplerState(0, kSamplerStates[i], s.sampler[i]);
  device_->SetTransform(D3DTS_WORLD, &s.world);
  device_->SetTransform(D3DTS_VIEW, &s.view);
  device_->SetTransform(D3DTS_PROJECTION, &s.projection);
  device_->SetFVF(s.fvf);
  device_->SetTexture(0, s.texture);
  SafeRelease(s.texture);
}

HRESULT D3DXCreateSprite(Device* device, Sprite** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  *out = new Sprite(device);
  return S_OK;
}
