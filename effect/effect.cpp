/*
 * Starts, steps and frees the battle's particle effects held in CEffect's thirty slots. InitEffect
 * looks the kind up in a fixed table, allocates the EFFECT and its particles, resets each particle
 * and then lets the kind place it, drawing angles, speeds and heights from the runtime-compatible
 * generator reseeded at every start. The kind's motion is stored as a member-function pointer in
 * EffectFunc beside lpEffect, and UpdateEffect calls it with the slot index. DeleteData frees a
 * slot and takes its particles off TotalDataNum once they have all finished or its frame count is
 * past its lifetime. Init must run before any SetEffect, since it is what empties the slots.
 */
#include "effect/effect.h"

#include "effect/crt_random.h"
#include "platform/core/clock.h"
#include "platform/gfx/sprite.h"

namespace {

// The draw type, lifetime, particle count and motion of a kind the cues may name.
struct KindInfo {
  UINT kind;
  int8_t drawType;
  bool rotZ;
  UINT lifeTime;
  UINT dataNum;
  CEffect::MotionFunc motion;
};

// First entry whose kind matches, or null, which InitEffect treats as an unknown kind.
KindInfo const* FindKind(UINT kind, const KindInfo* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].kind == kind) return &table[i];
  }
  return nullptr;
}

// A whole number 0..359 that the motions read as radians.
float DrawAngle() { return static_cast<float>(CrtRand() % 360); }
// 0.02 to 0.21 in steps of 0.01: a draw of 7 gives 0.09.
float DrawRiseSpeed() { return static_cast<float>(CrtRand() % 20) / 100.0f + 0.02f; }
// 0 to 0.99 in steps of 0.01.
float DrawHeight() { return static_cast<float>(CrtRand() % 100) / 100.0f; }

// fsin(b) gives the height and fcos(b) scales the horizontal part, which a turns around the y
// axis.
D3DXVECTOR3 Direction(float a, float b) {
  float cb = fcos(b);
  return D3DXVECTOR3(fcos(a) * cb, fsin(b), fsin(a) * cb);
}

// A particle at the origin, unturned, whole and opaque, before its kind places it.
void ResetParticle(EFFECT_DATA& p, const D3DXVECTOR3& first) {
  // Runs before PlaceParticle, which overwrites only what its kind needs; EK_FLASH_0 keeps all of
  // these values.
  p.Aliveflg = true;
  p.Drawflg = false;
  p.Roll = 0.0f;
  p.Pos = first;
  p.Param = 0.0f;
  p.RotX = 0.0f;
  p.RotY = 0.0f;
  p.Scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
  p.Alpha = 255;
}

// The starting place, heading, size and opacity of one particle of `effectNo`, drawing from the generator.
void PlaceParticle(EFFECT_DATA& p, UINT effectNo, const D3DXVECTOR3& first) {
  switch (effectNo) {
    case EK_SCALE_0:
    case EK_SCALE_2:
      p.Scale = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      break;
    case EK_SCALE_1:
      p.RotX = 90.0f;  // lies flat: pitch in degrees for the oriented drawing
      p.Scale = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      break;
    // Spreading kinds draw two angles per particle, so 30 particles take 60 numbers from the
    // generator in a fixed order.
    case EK_SPREAD_0:
    case EK_SPREAD_0_STREAK: {
      p.RotX = DrawAngle();
      p.RotY = DrawAngle();
      p.Param = 1.0f;
      if (effectNo == EK_SPREAD_0_STREAK) p.Scale = D3DXVECTOR3(0.5f, 3.0f, 1.0f);
      break;
    }
    case EK_SPREAD_2:
    case EK_SPREAD_2_STREAK: {
      p.RotX = DrawAngle();
      p.RotY = DrawAngle();
      float radius = effectNo == EK_SPREAD_2 ? 20.0f : 10.0f;
      // Starts 20 units (10 for the streak) from First along the drawn direction; Param keeps that
      // distance and alpha starts at 0.
      p.Pos = first + Direction(p.RotX, p.RotY) * radius;
      p.Param = radius;
      if (effectNo == EK_SPREAD_2_STREAK) p.Scale = D3DXVECTOR3(0.5f, 3.0f, 1.0f);
      p.Alpha = 0;
      break;
    }
    case EK_SPREAD_4:
      p.RotX = DrawAngle();
      p.RotY = DrawAngle();
      p.Param = 1.0f;
      p.Scale = D3DXVECTOR3(1.5f, 1.5f, 1.5f);
      p.Alpha = 0;
      break;
    case EK_UP_0: {
      float s = DrawRiseSpeed();
      float a = DrawAngle();
      float y = DrawHeight();
      // Around First on a circle of radius 5 at height 0 to 0.99; the angle stays in RotX for the
      // motion.
      p.Pos = first + D3DXVECTOR3(5.0f * fcos(a), y, 5.0f * fsin(a));
      p.Param = s;
      p.RotX = a;
      p.Scale = D3DXVECTOR3(0.5f, 0.5f, 0.5f);
      p.Alpha = 50;
      break;
    }
    case EK_UP_1: {
      float s = DrawRiseSpeed();
      float a = DrawAngle();
      float y = DrawHeight();
      // Straight above First, from -0.05 to 0.94.
      p.Pos = first + D3DXVECTOR3(0.0f, y - 0.05f, 0.0f);
      p.Param = s;
      p.RotX = a;
      p.Scale = D3DXVECTOR3(0.5f, 0.5f, 0.5f);
      p.Alpha = 50;
      break;
    }
    case EK_FLASH_0:
      break;
    case EK_MOVE_0:
      p.Alpha = 70;
      break;
    case EK_S_FLASH_0:
      p.Scale = D3DXVECTOR3(1000.0f, 1000.0f, 1000.0f);
      break;
    case EK_S_FADEOUT_0:
      p.Scale = D3DXVECTOR3(1000.0f, 1000.0f, 1000.0f);
      p.Alpha = 0;
      break;
    default:
      break;
  }
}

}  // namespace

// A failed sprite creation leaves lpSprite null, so it is either a created sprite or null for
// End's SafeRelease. Slots are emptied without freeing anything.
void CEffect::Init(LPDIRECT3DDEVICE9 lpDev) {
  lpDevice = lpDev;
  lpSprite = nullptr;
  if (SUCCEEDED(D3DXCreateSprite(lpDevice, &lpSprite)) && lpSprite) {
    lpSprite->OnResetDevice();
  } else {
    lpSprite = nullptr;
  }
  for (UINT i = 0; i < EFFECT_SLOT_NUM; ++i) {
    lpEffect[i] = nullptr;
    EffectFunc[i] = nullptr;
  }
  TotalDataNum = 0;
}

void CEffect::SetEffect(LPDIRECT3DTEXTURE9 lpUseTex, D3DXVECTOR2 dTexSize, D3DXVECTOR2 dUsePos,
                        D3DXVECTOR2 dUseSize, D3DXVECTOR3 First, D3DXVECTOR3 Second, UINT EffectNo) {
  // Lowest free slot first, so slots freed by DeleteData are reused before higher ones.
  for (UINT i = 0; i < EFFECT_SLOT_NUM; ++i) {
    if (lpEffect[i] == nullptr) {
      InitEffect(lpUseTex, dTexSize, dUsePos, dUseSize, First, Second, i, EffectNo);
      return;
    }
  }
}

void CEffect::InitEffect(LPDIRECT3DTEXTURE9 lpUseTex, D3DXVECTOR2 dTexSize, D3DXVECTOR2 dUsePos,
                         D3DXVECTOR2 dUseSize, D3DXVECTOR3 First, D3DXVECTOR3 Second, UINT No, UINT EffectNo) {
  static const KindInfo kKinds[] = {
      {EK_SCALE_0, DRAW_BILLBOARD, false, 1000, 1, &CEffect::Scale_0},
      {EK_SCALE_1, DRAW_ORIENTED, false, 1000, 1, &CEffect::Scale_1},
      {EK_SCALE_2, DRAW_BILLBOARD, false, 1000, 1, &CEffect::Scale_2},
      {EK_SPREAD_0, DRAW_BILLBOARD, false, 40, 30, &CEffect::Spread_0},
      {EK_SPREAD_0_STREAK, DRAW_BILLBOARD, true, 40, 30, &CEffect::Spread_0},
      {EK_SPREAD_2, DRAW_BILLBOARD, false, 100, 30, &CEffect::Spread_2},
      {EK_SPREAD_2_STREAK, DRAW_BILLBOARD, true, 100, 30, &CEffect::Spread_2},
      {EK_SPREAD_4, DRAW_BILLBOARD, true, 60, 30, &CEffect::Spread_4},
      {EK_UP_0, DRAW_BILLBOARD, false, 100, 30, &CEffect::Up_0},
      {EK_UP_1, DRAW_BILLBOARD, false, 100, 20, &CEffect::Up_1},
      {EK_FLASH_0, DRAW_BILLBOARD, false, 100, 1, &CEffect::Flash_0},
      {EK_MOVE_0, DRAW_BILLBOARD, false, 1000, 1, &CEffect::Move_0},
      {EK_S_FLASH_0, DRAW_SPRITE, false, 100, 1, &CEffect::S_Flash_0},
      {EK_S_FADEOUT_0, DRAW_SPRITE, false, 100, 1, &CEffect::S_FadeOut_0},
  };

  // Every start reseeds from the clock, so effects started within one millisecond share their pattern.
  CrtSrand(timeGetTime());

  // Allocated before the lookup; for an unknown kind it is deleted and the slot nulled, leaving
  // EffectFunc[No] as it was, which UpdateEffect never calls for an empty slot.
  EFFECT* effect = new EFFECT;
  lpEffect[No] = effect;
  effect->lpUseTex = lpUseTex;
  effect->dTexSize = dTexSize;
  effect->dUsePos = dUsePos;
  effect->dUseSize = dUseSize;
  effect->EffectNo = EffectNo;
  effect->First = First;
  effect->Second = Second;

  const KindInfo* info = FindKind(EffectNo, kKinds, sizeof(kKinds) / sizeof(kKinds[0]));
  if (info == nullptr) {
    delete effect;
    lpEffect[No] = nullptr;
    return;
  }

  effect->DrawType = info->drawType;
  effect->RotZflg = info->rotZ;
  effect->LifeTime = info->lifeTime;
  effect->DataNum = info->dataNum;
  effect->FrameCnt = 0;
  EffectFunc[No] = info->motion;
  // Matched by the subtraction in DeleteData.
  TotalDataNum += effect->DataNum;
  effect->lpData = new EFFECT_DATA[effect->DataNum];

  // For EK_UP_0, each of the 30 particles draws speed, angle and height in that order, 90 numbers
  // in all.
  for (UINT i = 0; i < effect->DataNum; ++i) {
    ResetParticle(effect->lpData[i], First);
    PlaceParticle(effect->lpData[i], EffectNo, First);
  }
}

// Slots run in index order, and the null check comes right before each call, so a slot emptied
// before its turn is skipped.
void CEffect::UpdateEffect() {
  for (UINT i = 0; i < EFFECT_SLOT_NUM; ++i) {
    if (lpEffect[i] == nullptr) continue;
    MotionFunc motion = EffectFunc[i];
    (this->*motion)(i);
  }
}

// Slot No must be filled, as it is read without a check. With EK_SPREAD_0's lifetime of 40 the
// frame-count rule frees it once FrameCnt reaches 41.
void CEffect::DeleteData(UINT No) {
  EFFECT* effect = lpEffect[No];
  UINT finished = 0;
  for (UINT i = 0; i < effect->DataNum; ++i) {
    if (!effect->lpData[i].Aliveflg) ++finished;
  }
  if (finished == effect->DataNum || effect->FrameCnt > effect->LifeTime) {
    TotalDataNum -= effect->DataNum;
    delete[] effect->lpData;
    effect->lpData = nullptr;
    delete effect;
    lpEffect[No] = nullptr;
  }
}

// Frees the particles and the EFFECT of each filled slot and nulls it, so Init or SetEffect can
// fill it again.
void CEffect::End() {
  for (UINT i = 0; i < EFFECT_SLOT_NUM; ++i) {
    if (lpEffect[i] != nullptr) {
      delete[] lpEffect[i]->lpData;
      delete lpEffect[i];
      lpEffect[i] = nullptr;
    }
  }
  SafeRelease(lpSprite);
}
