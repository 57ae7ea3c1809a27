// The tests stand in for the shell, which owns the device the models load and draw through.
#include "platform/gfx/device.h"

LPDIRECT3DDEVICE9 lpD3DDevice = nullptr;
