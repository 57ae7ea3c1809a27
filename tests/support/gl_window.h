// The headless window every OpenGL test draws in: the host up without pacing, an 800 x 600 window with
// the given window procedure, and its OpenGL device with a depth buffer. Only the platform is involved;
// a test that runs the game on it adds the game's own state (see headless_game.h).
#pragma once
#include "platform/gfx/device_factory.h"
#include "platform/win/window.h"

class HeadlessGLWindow {
 public:
  HeadlessGLWindow() = default;
  HeadlessGLWindow(const HeadlessGLWindow&) = delete;
  HeadlessGLWindow& operator=(const HeadlessGLWindow&) = delete;
  ~HeadlessGLWindow() { Close(); }

  // False when the host, the window or an OpenGL device cannot be made.
  bool Open(const char* title, WNDPROC proc = nullptr) {
    HostConfig config;
    config.headless = true;
    config.paced = false;
    if (!HostInit(config)) return false;
    hostUp_ = true;
    hwnd = CreateGameWindow(title, 800, 600, proc);
    if (!hwnd) return false;
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return SUCCEEDED(CreateDeviceForWindow(hwnd, &params, &device)) && device && !device->IsNull();
  }

  // Lets go of the device, the window and the host, whatever part of them was made.
  void Close() {
    SafeRelease(device);
    if (hwnd) DestroyGameWindow(hwnd);
    hwnd = nullptr;
    if (hostUp_) HostShutdown();
    hostUp_ = false;
  }

  HWND hwnd = nullptr;
  Device* device = nullptr;

 private:
  bool hostUp_ = false;
};
