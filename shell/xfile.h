// Static models and textures for every scene.
#pragma once

#include "platform/gfx/device.h"
#include "platform/mesh/mesh.h"

// A static model from a `.x` file. Zeroed from the start so that a model that failed to load draws and
// releases nothing.
struct XFILE {
  LPD3DXMESH lpMesh = nullptr;
  DWORD NumMaterials = 0;
  D3DMATERIAL9* lpMaterials = nullptr;  // ambient set equal to diffuse
  LPDIRECT3DTEXTURE9* lpTextures = nullptr;  // null where a material has no usable texture
};

void LoadMesh(XFILE* XFile, const char* FName);
void DrawMesh(XFILE* XFile);
void ReleaseMesh(XFILE* XFile);

// A texture of W x H texels (0 = the image's size rounded up to a power of two) holding the image
// unscaled at its top-left, one level, pixels equal to the colour key (0 = none) made transparent black.
// *lpTex is null when the image cannot be loaded.
void LoadText(LPDIRECT3DTEXTURE9* lpTex, const char* fname, int W, int H, D3DCOLOR Color);
