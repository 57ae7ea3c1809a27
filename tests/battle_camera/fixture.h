// A battle on a null device that remembers every sprite quad it is given, so that cells, places and
// opacities can be read back.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "battle/battle.h"
#include "tests/support/headless_game.h"
#include "tests/support/recording_device.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"

class BattleOnRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = new RecordingDevice;
    StartHeadlessGame(RECT{40, 20, 840, 620}, device_);
    const BYTE heroes[4] = {1, 1, 0, 0};
    App.lpScene = StartBattleDirectly(&App, heroes, 0, MODE_EASY);
    b = static_cast<Battle*>(App.lpScene);
  }
  void TearDown() override {
    if (App.lpScene) {
      static_cast<Battle*>(App.lpScene)->GameEnd();
      delete App.lpScene;
    }
    EndHeadlessGame();
  }

  std::vector<SpriteQuad>& Quads() { return device_->quads; }

  RecordingDevice* device_ = nullptr;
  Battle* b = nullptr;
};
