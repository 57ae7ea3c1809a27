// Drawing the effects: blended quads must go back to front, so every frame the particles are taken in
// decreasing order of their distance key; the full-screen kinds take their place in that order too.
#include <algorithm>
#include <cmath>

#include "effect/effect.h"
#include "platform/gfx/sprite.h"

namespace {

// Radians to degrees with the single-precision constant the orientations were tuned with, and back.
constexpr float K = 57.2957763671875f;
constexpr float k = 0.01745329238474369f;

// Heading (yaw) and minus elevation (pitch) of d, in degrees; `toLeft` is whether the target lies at a
// smaller x than the eye. A vertical d has no heading: it normalises to zero and gives 90, never NaN.
void HeadingAndPitch(const D3DXVECTOR3& d, bool toLeft, bool clampFlat, float* yaw, float* pitch) {
  D3DXVECTOR3 flat(d.x, 0.0f, d.z);
  D3DXVECTOR3 f;
  D3DXVec3Normalize(&f, &flat);
  if (clampFlat) {
    f.x = std::clamp(f.x, -1.0f, 1.0f);
    f.z = std::clamp(f.z, -1.0f, 1.0f);
  }
  float c = f.z;
  if (f.x < 0.0f) c = -c;
  float y = facos(c) * K;
  if (toLeft) y = -std::fabs(y - 180.0f);

  D3DXVec3Normalize(&f, &flat);
  c = D3DXVec3Dot(&d, &f);
  if (d.y > 0.0f) c = -c;
  float p = facos(c) * K;
  if (d.y > 0.0f) p = -std::fabs(p - 180.0f);
  *yaw = y;
  *pitch = p;
}

}  // namespace

void CEffect::RotMat(float* RotX, float* RotY, const D3DXVECTOR3* Pos, const D3DXVECTOR3* LookPos) {
  D3DXVECTOR3 to = *LookPos - *Pos;
  D3DXVECTOR3 d;
  D3DXVec3Normalize(&d, &to);
  HeadingAndPitch(d, LookPos->x < Pos->x, false, RotY, RotX);
}

float CEffect::RotZ(D3DXMATRIX CMat, D3DXVECTOR3 BPos, float RotX, float RotY) {
  D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 eye;
  D3DXVec3TransformCoord(&eye, &origin, &CMat);
  D3DXVECTOR3 to = BPos - eye;
  D3DXVECTOR3 d;
  D3DXVec3Normalize(&d, &to);
  float yaw, pitch;
  HeadingAndPitch(d, BPos.x < eye.x, true, &yaw, &pitch);

  // The frame of a camera at the eye looking at the effect's origin.
  D3DXMATRIX rotation, translation, frame, toFrame;
  D3DXMatrixRotationYawPitchRoll(&rotation, yaw * k, pitch * k, 0.0f);
  D3DXMatrixTranslation(&translation, eye.x, eye.y, eye.z);
  frame = rotation * translation;
  if (D3DXMatrixInverse(&toFrame, nullptr, &frame) == nullptr) D3DXMatrixIdentity(&toFrame);

  float cb = fcos(RotY);
  D3DXVECTOR3 ahead = BPos + D3DXVECTOR3(fcos(RotX) * cb, fsin(RotY), fsin(RotX) * cb);
  D3DXVECTOR3 seen;
  D3DXVec3TransformCoord(&seen, &ahead, &toFrame);
  seen.z = 0.0f;
  // A flight straight along the view projects to nothing; it normalises to zero rather than NaN.
  D3DXVECTOR3 onScreen;
  D3DXVec3Normalize(&onScreen, &seen);
  float roll = facos(onScreen.y) * K;
  if (onScreen.x > 0.0f) roll = -roll;
  return roll;
}

void CEffect::RenderEffect(const D3DXMATRIX* mCamera, const D3DXVECTOR3* LookPos) {
  lpDevice->SetFVF(FVF_TLVERTEX_EF);
  D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 eye;
  D3DXVec3TransformCoord(&eye, &origin, mCamera);
  D3DXMATRIX toCamera;
  if (D3DXMatrixInverse(&toCamera, nullptr, mCamera) == nullptr) D3DXMatrixIdentity(&toCamera);

  // The key does not change during one drawing, so the picks become one sort: the largest key first and,
  // among equal keys, the particle met later in slot and index order.
  UINT count = 0;
  UINT rank = 0;
  for (UINT slot = 0; slot < EFFECT_SLOT_NUM; ++slot) {
    EFFECT* effect = lpEffect[slot];
    if (effect == nullptr) continue;
    for (UINT i = 0; i < effect->DataNum; ++i, ++rank) {
      EFFECT_DATA* data = &effect->lpData[i];
      D3DXVECTOR3 local;
      D3DXVec3TransformCoord(&local, &data->Pos, &toCamera);
      float key = std::fabs(local.z);
      if (std::isnan(key)) continue;  // a pick never takes it
      drawOrder_[count++] = {key, rank, effect, data};
    }
  }
  std::sort(drawOrder_, drawOrder_ + count, [](const DrawItem& a, const DrawItem& b) {
    return a.key != b.key ? a.key > b.key : a.rank > b.rank;
  });

  float pitch = 0.0f, yaw = 0.0f;
  RotMat(&pitch, &yaw, &eye, LookPos);

  for (UINT n = 0; n < count; ++n) {
    DrawItem& item = drawOrder_[n];
    EFFECT* effect = item.effect;
    EFFECT_DATA* data = item.data;
    data->Drawflg = true;
    if (!data->Aliveflg) continue;
    switch (effect->DrawType) {
      case DRAW_BILLBOARD: {
        if (effect->RotZflg) data->Roll = RotZ(*mCamera, effect->First, data->RotX, data->RotY);
        D3DXMATRIX rotation;
        D3DXMatrixRotationYawPitchRoll(&rotation, yaw * k, pitch * k, data->Roll * k);
        DrawQuad(effect, data, rotation);
        break;
      }
      case DRAW_ORIENTED: {
        D3DXMATRIX rotation;
        D3DXMatrixRotationYawPitchRoll(&rotation, data->RotY * k, data->RotX * k, data->Roll * k);
        DrawQuad(effect, data, rotation);
        break;
      }
      case DRAW_SPRITE:
        DrawSprite(effect, data);
        break;
      default:
        break;
    }
  }

  for (UINT slot = 0; slot < EFFECT_SLOT_NUM; ++slot) {
    EFFECT* effect = lpEffect[slot];
    if (effect == nullptr) continue;
    for (UINT i = 0; i < effect->DataNum; ++i) effect->lpData[i].Drawflg = false;
  }
}

void CEffect::DrawQuad(EFFECT* effect, EFFECT_DATA* data, const D3DXMATRIX& rotation) {
  D3DXMATRIX scaling, translation, world;
  D3DXMatrixScaling(&scaling, data->Scale.x, data->Scale.y, data->Scale.z);
  D3DXMatrixTranslation(&translation, data->Pos.x, data->Pos.y, data->Pos.z);
  world = scaling * rotation * translation;
  lpDevice->SetTransform(D3DTS_WORLD, &world);
  lpDevice->SetTexture(0, effect->lpUseTex);
  lpDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, data->Vtx, sizeof(TLVERTEX_EF));
}

void CEffect::DrawSprite(EFFECT* effect, EFFECT_DATA* data) {
  if (lpSprite == nullptr) return;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  D3DXMATRIX scaling;
  D3DXMatrixScaling(&scaling, data->Scale.x, data->Scale.y, 0.0f);
  lpSprite->SetTransform(&scaling);
  RECT source;
  source.left = static_cast<LONG>(effect->dUsePos.x);
  source.top = static_cast<LONG>(effect->dUsePos.y);
  source.right = static_cast<LONG>(effect->dUsePos.x + effect->dUseSize.x);
  source.bottom = static_cast<LONG>(effect->dUsePos.y + effect->dUseSize.y);
  lpSprite->Draw(effect->lpUseTex, &source, nullptr, nullptr, D3DCOLOR_ARGB(data->Alpha & 255, 255, 255, 255));
  lpSprite->End();
}
