// The program's state for a test that runs scenes headless: the given device (the null device by default)
// as the program's device in its start-up state, the virtual clock, the silent sound output, scripted
// input, and a fresh application object. Ending the session lets go of all of it and of any message the
// session left queued, so the next test starts clean.
#pragma once
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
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

// The same session on the OpenGL device of a headless window, for tests that read the picture back.
// False when the window or the device cannot be made.
inline bool StartHeadlessGLSession(const char* title) {
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  HostConfig config;
  config.headless = true;
  config.paced = false;
  if (!HostInit(config)) return false;
  App = CApp();
  App.hWnd = CreateGameWindow(title, 800, 600, WndFunc);
  if (!App.hWnd) return false;
  D3DPRESENT_PARAMETERS params;
  params.BackBufferWidth = 800;
  params.BackBufferHeight = 600;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  if (FAILED(CreateDeviceForWindow(App.hWnd, &params, &lpD3DDevice)) || lpD3DDevice->IsNull()) return false;
  lpD3DDevice->SetPacing(false);
  SetStartupDeviceState(lpD3DDevice);
  return true;
}

inline void EndHeadlessGLSession() {
  SafeRelease(lpD3DDevice);
  if (App.hWnd) DestroyGameWindow(App.hWnd);
  App = CApp();
  HostShutdown();
  AudioSetBackend(AudioBackend::Auto);
  ClockUseVirtual(false);
}
