/*
 * Chooses the null device when the host config asks for it, otherwise an OpenGL device on the
 * window, then sets its pacing.
 */
#include "platform/gfx/device_factory.h"

#include "platform/gfx/gl_device.h"

HRESULT CreateDeviceForWindow(HWND hwnd, D3DPRESENT_PARAMETERS*, Device** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const HostConfig& config = HostGetConfig();
  Device* device = nullptr;
  if (config.nullDevice) {
    device = CreateNullDevice();
  } else {
    // Only the OpenGL path needs a window.
    if (!hwnd) return D3DERR_INVALIDCALL;
    device = GLDevice::Create(GetNativeWindow(hwnd));
    if (!device) return E_FAIL;
  }
  device->SetPacing(config.paced);
  *out = device;
  return S_OK;
}
