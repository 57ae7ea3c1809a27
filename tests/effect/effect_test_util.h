// A manager on the null device with the millisecond clock held still, so starts repeat their particles.
#pragma once
#include <gtest/gtest.h>

#include "effect/effect.h"
#include "platform/core/clock.h"
#include "platform/gfx/device.h"
#include "tests/support/recording_device.h"

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is held at 1000, the seed that every start in a test shares until the clock is
    // advanced.
    ClockUseVirtual(true, 1000);
    device_ = new RecordingDevice;
    fx_.Init(device_);
  }
  void TearDown() override {
    fx_.End();
    SafeRelease(device_);
    ClockUseVirtual(false);
  }

  void Start(UINT kind, D3DXVECTOR3 first = {0, 0, 0}, D3DXVECTOR3 second = {0, 0, 0},
             Texture* texture = nullptr) {
    // Every start uses the same 1024 × 1024 sheet and the 32 × 32 cell at (64, 128), which fixes
    // the expected texture coordinates.
    fx_.SetEffect(texture, D3DXVECTOR2(1024, 1024), D3DXVECTOR2(64, 128), D3DXVECTOR2(32, 32), first, second, kind);
  }
  int Occupied() const {
    int n = 0;
    // Counts the slots that are not null.
    for (EFFECT* e : fx_.lpEffect) n += e != nullptr;
    return n;
  }

  Device* device_ = nullptr;
  CEffect fx_;
};
