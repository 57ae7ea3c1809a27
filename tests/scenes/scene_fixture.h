// The scenes on the null device, with the virtual clock and the silent sound output, as the program runs
// them: one App.Run a frame, the mouse scripted.
#pragma once
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "tests/support/quad_capture.h"
#include "shell/app.h"

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    host_input::Reset();
    lpD3DDevice = CreateNullDevice();
    lpD3DDevice->SetPacing(false);
    SetStartupDeviceState(lpD3DDevice);
    App = CApp();
    Wrc = RECT{0, 0, 800, 600};
    DrainMessages();
  }
  void TearDown() override {
    App = CApp();
    SafeRelease(lpD3DDevice);
    DrainMessages();
    AudioSetBackend(AudioBackend::Auto);
    ClockUseVirtual(false);
  }

  // Replaces the device with one that keeps the sprite quads it draws.
  CaptureDevice* UseCaptureDevice() {
    SafeRelease(lpD3DDevice);
    auto* d = new CaptureDevice();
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
    host_input::SetKey(VK_LBUTTON, left);
    host_input::SetKey(VK_RBUTTON, right);
    App.Run();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Press in one frame, release in the next.
  void Click() {
    Frame(true);
    Frame(false);
  }
};
