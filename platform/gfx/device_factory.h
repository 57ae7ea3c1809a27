// Creates the device the game draws with, for its window: OpenGL normally, the null device when the host
// runs without graphics.
#pragma once
#include "platform/gfx/device.h"
#include "platform/win/window.h"

// On success *out holds the device (one reference) and the status is S_OK. When OpenGL cannot be set up
// the status is negative and *out is null, so the caller can show its error box. The device paces
// Present to 60 Hz as HostGetConfig().paced says.
HRESULT CreateDeviceForWindow(HWND hwnd, D3DPRESENT_PARAMETERS* params, Device** out);
