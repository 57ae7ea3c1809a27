// A battle with nothing loaded on the null device and the silent audio backend: units are placed by the
// test, the current action is set up by hand or from the game's data files.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "battle/action_data.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "tests/battle/battle_fixture.h"

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    lpD3DDevice = CreateNullDevice();
  }
  void TearDown() override {
    SafeRelease(lpD3DDevice);
    AudioSetBackend(AudioBackend::Auto);
    ClockUseVirtual(false);
  }
};

// A unit with the figures the rules read.
inline CHARDATA_2 Fighter(float x, float z, bool enemy, int16_t hp = 100, float radius = 1.0f) {
  CHARDATA_2 u = Unit(x, z, enemy);
  u.HP = u.MaxHP = hp;
  u.Radius = radius;
  return u;
}

// A square fence of half side `half` around the area's centre, bottom -1 and top 2.5, the way the data
// files draw their areas.
inline void SquareArea(ATK* atk, float half, float reach, int range, int16_t type) {
  const float c[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int q = 0; q < 4; ++q) {
    const float* a = c[q];
    const float* b = c[(q + 1) % 4];
    atk->AreaVtx[q * 4 + 0].Pos = D3DXVECTOR3(a[0], 2.5f, a[1]);
    atk->AreaVtx[q * 4 + 1].Pos = D3DXVECTOR3(b[0], 2.5f, b[1]);
    atk->AreaVtx[q * 4 + 2].Pos = D3DXVECTOR3(b[0], -1.0f, b[1]);
    atk->AreaVtx[q * 4 + 3].Pos = D3DXVECTOR3(a[0], -1.0f, a[1]);
  }
  atk->AreaQuadNum = 4;
  atk->AreaRange = range;
  atk->AreaOffset = D3DXVECTOR3(0.0f, 0.0f, reach);
  atk->AtkType = type;
  atk->ReAimFlg = true;
}
