// The motions: one call is one update of one effect. Every value is stepped in single precision, and the
// lifetimes the battle's timing was tuned to come out of exactly that rounding.
#include "effect/effect.h"

namespace {

// Rebuilds a particle's quad from its current opacity; the step that follows changes the opacity, so what is
// drawn after an update carries the alpha from before it.
void BuildQuad(const EFFECT& effect, EFFECT_DATA& p, float h) {
  D3DCOLOR color = (static_cast<D3DCOLOR>(p.Alpha & 0xFF) << 24) | 0x00FFFFFFu;
  float u0 = effect.dUsePos.x / effect.dTexSize.x;
  float v0 = effect.dUsePos.y / effect.dTexSize.y;
  float u1 = (effect.dUsePos.x + effect.dUseSize.x) / effect.dTexSize.x;
  float v1 = (effect.dUsePos.y + effect.dUseSize.y) / effect.dTexSize.y;
  p.Vtx[0] = {D3DXVECTOR3(-h, h, 0.0f), color, D3DXVECTOR2(u0, v0)};
  p.Vtx[1] = {D3DXVECTOR3(h, h, 0.0f), color, D3DXVECTOR2(u1, v0)};
  p.Vtx[2] = {D3DXVECTOR3(h, -h, 0.0f), color, D3DXVECTOR2(u1, v1)};
  p.Vtx[3] = {D3DXVECTOR3(-h, -h, 0.0f), color, D3DXVECTOR2(u0, v1)};
}

// The flight direction of angles that hold whole numbers but are read as radians.
D3DXVECTOR3 Direction(float a, float b) {
  float cb = fcos(b);
  return D3DXVECTOR3(fcos(a) * cb, fsin(b), fsin(a) * cb);
}

int16_t ClampAlphaLow(int value) { return static_cast<int16_t>(value < 0 ? 0 : value); }
int16_t ClampAlphaHigh(int value) { return static_cast<int16_t>(value > 255 ? 255 : value); }

// Grows to full size at full opacity, then grows a little more while fading out.
void ScaleStep(EFFECT_DATA& p) {
  if (p.Scale.x < 1.0f) {
    p.Scale += D3DXVECTOR3(0.1f, 0.1f, 0.1f);
  } else if (p.Scale.x < 1.4f) {
    p.Scale += D3DXVECTOR3(0.01f, 0.01f, 0.01f);
    int alpha = p.Alpha - 7;
    p.Alpha = static_cast<int16_t>(alpha <= 0 ? 0 : alpha);
  } else {
    p.Aliveflg = false;
  }
}

// Rises, fading in during the first half of the lifetime and out during the second.
void RiseAlpha(const EFFECT& effect, EFFECT_DATA& p) {
  if (effect.FrameCnt < effect.LifeTime / 2) {
    p.Alpha = ClampAlphaHigh(p.Alpha + 5);
  } else {
    p.Alpha = ClampAlphaLow(p.Alpha - 5);
  }
}

}  // namespace

void CEffect::Scale_0(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    BuildQuad(*e, e->lpData[i], 5.0f);
    ScaleStep(e->lpData[i]);
  }
  DeleteData(No);
}

// The flat kind differs only in how it is drawn.
void CEffect::Scale_1(UINT No) { Scale_0(No); }

void CEffect::Scale_2(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 5.0f);
    p.Roll += 5.0f;
    if (p.Roll > 360.0f) p.Roll = 0.0f;
    ScaleStep(p);
  }
  DeleteData(No);
}

void CEffect::Spread_0(UINT No) {
  EFFECT* e = lpEffect[No];
  int fade = static_cast<int>(255u / e->LifeTime);
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 1.0f);
    p.Pos += Direction(p.RotX, p.RotY) * p.Param;
    p.Param -= 0.002f;
    p.Alpha = ClampAlphaLow(p.Alpha - fade);
  }
  ++e->FrameCnt;
  if (e->FrameCnt > e->LifeTime) DeleteData(No);
}

void CEffect::Spread_2(UINT No) {
  EFFECT* e = lpEffect[No];
  int fade = static_cast<int>(255u / e->LifeTime);
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 1.0f);
    p.Pos = e->First + Direction(p.RotX, p.RotY) * p.Param;
    p.Param -= 0.2f;
    p.Alpha = ClampAlphaHigh(p.Alpha + fade);
    D3DXVECTOR3 offset = p.Pos - e->First;
    if (D3DXVec3Length(&offset) < 0.2f) p.Aliveflg = false;
  }
  ++e->FrameCnt;
  if (e->FrameCnt > e->LifeTime) DeleteData(No);
}

void CEffect::Spread_4(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 1.0f);
    p.Pos += Direction(p.RotX, p.RotY) * p.Param;
    p.Param -= 0.1f;
    p.Alpha = ClampAlphaHigh(p.Alpha + 25);
  }
  ++e->FrameCnt;
  if (e->FrameCnt > e->LifeTime) DeleteData(No);
}

void CEffect::Up_0(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 1.0f);
    p.Pos.y += p.Param;
    RiseAlpha(*e, p);
  }
  ++e->FrameCnt;
  if (e->FrameCnt > e->LifeTime) DeleteData(No);
}

void CEffect::Up_1(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 1.0f);
    p.Pos.x = e->First.x + 7.0f * fcos(p.RotX);
    p.Pos.y += p.Param;
    p.Pos.z = e->First.z + 7.0f * fsin(p.RotX);
    p.RotX += 0.05f;
    if (p.RotX > 359.0f) p.RotX = 0.0f;
    RiseAlpha(*e, p);
  }
  ++e->FrameCnt;
  if (e->FrameCnt > e->LifeTime) DeleteData(No);
}

void CEffect::Flash_0(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 5.0f);
    p.Alpha = static_cast<int16_t>(p.Alpha - 10);
    if (p.Alpha <= 0) p.Aliveflg = false;
  }
  DeleteData(No);
}

void CEffect::Move_0(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    BuildQuad(*e, p, 5.0f);
    p.Pos = e->First + (e->Second - e->First) * p.Param;
    p.Alpha = ClampAlphaHigh(p.Alpha + 10);
    p.Param += 0.05f;
    if (p.Param >= 1.0f) p.Aliveflg = false;
  }
  DeleteData(No);
}

void CEffect::S_Flash_0(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    if (p.Param >= 5.0f) {
      p.Alpha = static_cast<int16_t>(p.Alpha - 25);
      if (p.Alpha <= 0) p.Aliveflg = false;
    }
    p.Param += 1.0f;
  }
  DeleteData(No);
}

void CEffect::S_FadeOut_0(UINT No) {
  EFFECT* e = lpEffect[No];
  for (UINT i = 0; i < e->DataNum; ++i) {
    EFFECT_DATA& p = e->lpData[i];
    if (p.Param > 5.0f) {
      p.Alpha = static_cast<int16_t>(p.Alpha + 10);
      if (p.Alpha >= 255) {
        p.Alpha = 255;
        if (p.Param >= 35.0f) p.Aliveflg = false;
      }
    }
    p.Param += 1.0f;
  }
  DeleteData(No);
}
