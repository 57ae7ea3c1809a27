// A battle with units on a flat field and no models, whose input handlers run frame by frame on scripted
// buttons, keys and mouse, in the order the battle's update calls them.
#pragma once
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"
#include "tests/battle/battle_fixture.h"

constexpr int kCentreX = 400;
constexpr int kCentreY = 300;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    host_input::Reset();
    lpD3DDevice = CreateNullDevice();  // the action's set-up sets the area's vertex format
    WinX = kCentreX;
    WinY = kCentreY;
    host_input::SetMouse(kCentreX, kCentreY);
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
    host_input::Reset();
  }

  // Units as given, each with an empty model so that animation requests are harmless.
  void Units(std::initializer_list<CHARDATA_2> units) {
    b.SetUnits(units);
    for (int i = 0; i < b.CharNum; ++i) b.lpCharData[i].lpSkinMesh = new SkinMesh;
  }

  // The handlers of one frame, each run while Phase has its value when its turn comes.
  void Frame() {
    AllInput& in = b.Input;
    if (b.Phase == PHASE_START) in.Input_00();
    if (b.Phase == PHASE_SELECT) in.Input_0();
    if (b.Phase == PHASE_COMMAND) in.Input_1();
    if (b.Phase == PHASE_MOVE_SELECT) in.Input_2();
    if (b.Phase == PHASE_MOVING) in.Input_3();
    if (b.Phase == PHASE_TARGET) in.Input_4();
    if (b.Phase == PHASE_ACTION) in.Input_5();
    if (b.Phase == PHASE_DAMAGE) in.Input_6();
    if (b.Phase == PHASE_STATUS) in.Input_7();
    if (b.Phase == PHASE_TURN_MENU) in.Input_8();
    if (b.Phase == PHASE_END) in.Input_10();
  }

  // A frame with the mouse moved by (dx, dy) from where it is.
  void Move(int dx, int dy) {
    POINT p;
    GetCursorPos(&p);
    host_input::SetMouse(p.x + dx, p.y + dy);
    Frame();
  }

  // A key or button pressed in one frame and released in the next.
  void Tap(int vk) {
    host_input::SetKey(vk, true);
    Frame();
    host_input::SetKey(vk, false);
    Frame();
  }

  // A click of the left button (or the right) with the mouse at (x, y).
  void ClickAt(int x, int y, int vk = VK_LBUTTON) {
    host_input::SetMouse(x, y);
    Tap(vk);
  }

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

  static POINT Mouse() {
    POINT p;
    GetCursorPos(&p);
    return p;
  }

  TestBattle b;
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
