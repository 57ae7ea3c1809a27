// The graphics system object from which the one device is created.
#pragma once

#include "platform/core/refcount.h"
#include "platform/gfx/device.h"
#include "platform/win/window.h"

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr UINT D3D_SDK_VERSION = 32;
constexpr int D3DBACKBUFFER_TYPE_MONO = 0;

class Direct3D : public RefCounted {
 public:
  // Every device type and vertex-processing choice gives the same device here: OpenGL (or the null device
  // when the host runs without graphics). Fails when the window has no usable GL context.
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* params, Device** device);
};
using LPDIRECT3D9 = Direct3D*;

// Null when the graphics system cannot be used at all.
Direct3D* Direct3DCreate9(UINT sdkVersion);
