// The program's state for a test that runs the game headless: the given device (the null device by
// default) as the program's device in its start-up state, the virtual clock, the silent sound output, no
// key or button down, and a fresh application object. Ending the game lets go of all of it and of any
// message it left queued, so the next test starts clean.
#pragma once
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "shell/app.h"
#include "tests/support/gl_window.h"
#include "tests/support/scripted_input.h"

inline void DrainMessages() {
  AudioPump();
  MSG m;
  while (PeekMessageA(&m)) GetMessageA(&m);
}

inline void StartHeadlessGame(RECT window = RECT{0, 0, 800, 600}, Device* device = nullptr) {
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  ScriptedInput::Reset();
  lpD3DDevice = device ? device : CreateNullDevice();
  lpD3DDevice->SetPacing(false);
  SetStartupDeviceState(lpD3DDevice);
  App = CApp();
  Wrc = window;
}

inline void EndHeadlessGame() {
  App = CApp();
  SafeRelease(lpD3DDevice);
  DrainMessages();
  AudioSetBackend(AudioBackend::Auto);
  ClockUseVirtual(false);
  ScriptedInput::Reset();
}

// The same game on the OpenGL device of a headless window, for tests that read the picture back; the
// window's messages go to the game's window procedure. False when the window or the device cannot be made.
class HeadlessGLGame {
 public:
  bool Start(const char* title) {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    App = CApp();
    if (!window_.Open(title, WndFunc)) return false;
    App.hWnd = window_.hwnd;
    lpD3DDevice = window_.device;
    SetStartupDeviceState(lpD3DDevice);
    return true;
  }
  void End() {
    lpD3DDevice = nullptr;
    window_.Close();
    App = CApp();
    AudioSetBackend(AudioBackend::Auto);
    ClockUseVirtual(false);
  }

 private:
  HeadlessGLWindow window_;
};
