// The program's state for a test that runs scenes headless: the given device (the null device by default)
// as the program's device in its start-up state, the virtual clock, the silent sound output, scripted
// input, and a fresh application object. Ending the session lets go of all of it and of any message the
// session left queued, so the next test starts clean.
#pragma once
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "shell/app.h"

inline void DrainMessages() {
  AudioPump();
  MSG m;
  while (PeekMessageA(&m)) GetMessageA(&m);
}

inline void StartHeadlessSession(RECT window = RECT{0, 0, 800, 600}, Device* device = nullptr) {
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  host_input::Reset();
  lpD3DDevice = device ? device : CreateNullDevice();
  lpD3DDevice->SetPacing(false);
  SetStartupDeviceState(lpD3DDevice);
  App = CApp();
  Wrc = window;
}

inline void EndHeadlessSession() {
  App = CApp();
  SafeRelease(lpD3DDevice);
  DrainMessages();
  AudioSetBackend(AudioBackend::Auto);
  ClockUseVirtual(false);
  host_input::Reset();
}
