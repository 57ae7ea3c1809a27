// A battle on a null device that remembers every sprite quad it is given, so that cells, places and
// opacities can be read back.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "battle/battle.h"
#include "battle/run_state.h"
#include "tests/support/direct_battle.h"
#include "tests/support/recording_device.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"

class BattleOnRecorder : public DirectBattle {
 protected:
  Device* MakeDevice() override { return device_ = new RecordingDevice; }
  void SetUp() override {
    DirectBattle::SetUp();
    b = StartBattle({1, 1, 0, 0}, MODE_EASY);
  }

  std::vector<SpriteQuad>& Quads() { return device_->quads; }

  RecordingDevice* device_ = nullptr;
  Battle* b = nullptr;
};
