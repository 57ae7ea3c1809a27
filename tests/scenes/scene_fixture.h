// The scenes on the null device, with the virtual clock and the silent sound output, as the program runs
// them: one App.Run a frame, the mouse scripted.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "scenes/game_scenes.h"
#include "tests/support/recording_device.h"
#include "shell/app.h"
#include "tests/support/headless_game.h"
#include "tests/support/scripted_input.h"
#include "tests/support/temp_data.h"

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessGame();
    Scenes = GameScenes();
    DrainMessages();
  }
  void TearDown() override { EndHeadlessGame(); }

  // Replaces the device with one that keeps the sprite quads it draws.
  RecordingDevice* UseRecordingDevice() {
    SafeRelease(lpD3DDevice);
    auto* d = new RecordingDevice();
    d->SetPacing(false);
    SetStartupDeviceState(d);
    lpD3DDevice = d;
    return d;
  }

  // The exit code of a quit message waiting in the queue, -1 when there is none.
  static int PendingQuitCode() {
    MSG m;
    int code = -1;
    while (PeekMessageA(&m)) {
      if (!GetMessageA(&m)) code = static_cast<int>(m.wParam);
    }
    return code;
  }
  static void DrainMessages() { PendingQuitCode(); }

  // One frame with the left and right buttons as given.
  void Frame(bool left = false, bool right = false) {
    ScriptedInput::Set(VK_LBUTTON, left);
    ScriptedInput::Set(VK_RBUTTON, right);
    App.Run();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Press in one frame, release in the next.
  void Click() { input.Tap(VK_LBUTTON); }

  ScriptedInput input{[] { App.Run(); }};
};

// The things that can stand where the score file should (in a TempDataDir), each with the reason the
// failure line gives.
struct UnopenedScoreFile {
  const char* label;
  void (*replace)();
  const char* reason;
};
inline void PrintTo(const UnopenedScoreFile& c, std::ostream* os) { *os << c.label; }

inline const UnopenedScoreFile kUnopenedScoreFiles[] = {
    {"missing", [] { std::remove("DATA/Score.data"); }, "cannot open: No such file or directory"},
    {"a folder",
     [] {
       std::remove("DATA/Score.data");
       std::filesystem::create_directory("DATA/Score.data");
       TempDataDir::Write("DATA/Score.data/inside", "1,4,");
     },
     "not a regular file (a folder)"},
    {"a pipe",
     [] {
       std::remove("DATA/Score.data");
       ASSERT_EQ(::mkfifo("DATA/Score.data", 0644), 0);
     },
     "not a regular file (a named pipe)"},
};
