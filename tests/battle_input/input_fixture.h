// A battle with units on a flat field and no models, whose input handlers run frame by frame on scripted
// buttons, keys and mouse through the battle's own phase dispatch.
#pragma once
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"
#include "tests/battle/battle_fixture.h"
#include "tests/support/scripted_input.h"

constexpr int kCentreX = 400;
constexpr int kCentreY = 300;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    ScriptedInput::Reset();
    lpD3DDevice = CreateNullDevice();  // the action's set-up sets the area's vertex format
    WinX = kCentreX;
    WinY = kCentreY;
    ScriptedInput::Place(kCentreX, kCentreY);
    b.RotY = 0.0f;  // as the opening leaves it: right on the mouse is +x on the field
    ShowCursor(FALSE);  // the battle starts with the mouse hidden
    b.Input.InputInit(&b);
    b.Sound.Init(nullptr);
  }
  void TearDown() override {
    b.Sound.End();
    SafeRelease(lpD3DDevice);
    AudioSetBackend(AudioBackend::Auto);
    ClockUseVirtual(false);
    ScriptedInput::Reset();
  }

  // Units as given, each with an empty model so that animation requests are harmless.
  void Units(std::initializer_list<CHARDATA_2> units) {
    b.SetUnits(units);
    for (int i = 0; i < b.CharNum; ++i) b.lpCharData[i].lpSkinMesh = new SkinMesh;
  }

  // The battle's own phase dispatch of one frame: the handler of each phase Phase passes through (none
  // during a cut-in) and the phase's step, without the animation, effects and sounds of a whole update.
  void Frame() { b.DispatchPhases(); }

  // A frame with the mouse moved by (dx, dy) from where it is.
  void Move(int dx, int dy) { input.MoveBy(dx, dy); }
  // A key or button pressed in one frame and released in the next.
  void Tap(int vk) { input.Tap(vk); }
  // A click of the left button (or the right) with the mouse at (x, y).
  void ClickAt(int x, int y, int vk = VK_LBUTTON) { input.ClickAt(x, y, vk); }

  // Menu sounds started so far (nothing frees a finished one here).
  int Sounds() const {
    int n = 0;
    for (auto* slot : b.Sound.lpSE) n += slot ? 1 : 0;
    return n;
  }

  // The display counter of the system cursor: 0 or more shows it.
  static int CursorCount() {
    const int c = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return c;
  }

  static POINT Mouse() { return ScriptedInput::Mouse(); }

  TestBattle b;
  ScriptedInput input{[this] { Frame(); }};
};

// A hero that has skills in the game's data: three, costing 8, 14 and 12.
inline CHARDATA_2 Hero(float x, float z) {
  CHARDATA_2 u = Unit(x, z, false);
  std::snprintf(u.Name, sizeof u.Name, "%s", "ガルデン");
  u.SkillNum = 3;
  u.SP = 20;
  return u;
}

inline CHARDATA_2 Slime(float x, float z, bool live = true) {
  CHARDATA_2 u = Unit(x, z, true, 12.0f, live);
  std::snprintf(u.Name, sizeof u.Name, "%s", "緑スライム");
  u.SkillNum = 1;
  return u;
}
