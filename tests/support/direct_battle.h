// A battle started directly, as the program's --battle starts one: the headless game's state on the device
// the test chooses, then the shell's own start with a battle as the first scene, frames as passes of the
// program's loop, and the shell's own end. The battle keeps whatever scene table the test wired for its
// hand-overs; only the first scene is its own.
#pragma once
#include <gtest/gtest.h>

#include <array>

#include "battle/battle.h"
#include "tests/support/headless_game.h"

class DirectBattle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (openGL_) {
      ASSERT_TRUE(gl_.Start("battle"));
    } else {
      StartHeadlessGame(window_, MakeDevice());
    }
  }

  void TearDown() override {
    if (App.lpScene && !App.EndFlag) {
      // Still running: released the way its own hand-over would.
      if (auto* battle = dynamic_cast<Battle*>(App.lpScene)) battle->GameEnd();
      delete App.lpScene;
      App.lpScene = nullptr;
    }
    EndGame();
    if (openGL_) {
      gl_.End();
    } else {
      EndHeadlessGame();
    }
  }

  // The device the battle runs on, taken over; null for the null device.
  virtual Device* MakeDevice() { return nullptr; }

  // charaS: 1 for each hero taking part, in the settings order; mode MODE_EASY .. MODE_HARD. A further
  // battle of the same run (the test let go of the last one) is built through the table alone, as a
  // hand-over would build it.
  Battle* StartBattle(std::array<BYTE, 4> charaS, int mode, int stage = 0) {
    Scenes.first = [charaS, stage, mode](CApp* app) { return StartBattleDirectly(app, charaS.data(), stage, mode); };
    if (started_) {
      App.lpScene = CreateFirstScene(&App);
    } else {
      StartGame();
      started_ = true;
    }
    return static_cast<Battle*>(App.lpScene);
  }

  // Passes of the program's loop until one ran a frame of the scene (queued messages first), or the
  // program ended without one.
  static LoopPass RunFrame() {
    LoopPass pass;
    do {
      pass = RunLoopPass();
    } while (!pass.frame && !pass.end);
    return pass;
  }

  // Where the window stands on the screen: off the origin, so that window and screen points differ.
  RECT window_{40, 20, 840, 620};
  bool openGL_ = false;  // the OpenGL device of a headless window, for tests that read the picture back

 private:
  HeadlessGLGame gl_;
  bool started_ = false;
};
