/*
 * Rejects null arguments and hands device creation to CreateDeviceForWindow, ignoring adapter,
 * device type and behaviour flags.
 */
#include "platform/gfx/direct3d.h"

#include "platform/gfx/device_factory.h"

HRESULT Direct3D::CreateDevice(UINT, D3DDEVTYPE, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* params,
                               Device** device) {
  if (!device || !params) return D3DERR_INVALIDCALL;
  return CreateDeviceForWindow(focusWindow, params, device);
}

Direct3D* Direct3DCreate9(UINT sdkVersion) {
  // Any other SDK version gets no object.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new Direct3D();
}
