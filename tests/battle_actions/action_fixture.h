// A battle with nothing loaded on the null device and the silent audio backend: units are placed by the
// test, the current action is set up by hand or from the game's data files.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "battle/action_data.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "tests/battle/battle_fixture.h"
#include "tests/support/recording_device.h"

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    lpD3DDevice = new RecordingDevice;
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

