/*
 * Loads, draws and releases static .x models, and loads colour-keyed textures, through D3DX on the
 * shared device. LoadMesh fills an XFILE with one material and one texture slot per material.
 * DrawMesh draws subset i with material and texture i. ReleaseMesh frees them and zeroes the
 * counts. A record whose load failed holds a null mesh, so both drawing and releasing it return at
 * once.
 */
#include "shell/xfile.h"

#include "platform/gfx/texture_file.h"
#include "shell/app.h"

void LoadMesh(XFILE* XFile, const char* FName) {
  *XFile = XFILE{};
  LPD3DXBUFFER materialBuffer = nullptr;
  DWORD count = 0;
  if (FAILED(D3DXLoadMeshFromXA(FName, D3DXMESH_MANAGED, lpD3DDevice, nullptr, &materialBuffer, nullptr, &count,
                                &XFile->lpMesh)) ||
      !XFile->lpMesh) {
    // A model that failed to load stays empty: it draws and releases nothing.
    SafeRelease(materialBuffer);
    *XFile = XFILE{};
    return;
  }
  XFile->NumMaterials = count;
  XFile->lpMaterials = new D3DMATERIAL9[count];
  XFile->lpTextures = new LPDIRECT3DTEXTURE9[count];
  // The buffer may be absent, and each material then starts zeroed and untextured.
  const auto* materials =
      materialBuffer ? static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;
  for (DWORD i = 0; i < count; ++i) {
    XFile->lpMaterials[i] = materials ? materials[i].MatD3D : D3DMATERIAL9{};
    // Ambient copies diffuse, so ambient light tints each material in its diffuse colour.
    XFile->lpMaterials[i].Ambient = XFile->lpMaterials[i].Diffuse;
    XFile->lpTextures[i] = nullptr;
    // Texture names are relative to the working directory, not to the model's folder.
    const char* name = materials ? materials[i].pTextureFilename : nullptr;
    if (name && *name && FAILED(D3DXCreateTextureFromFileA(lpD3DDevice, name, &XFile->lpTextures[i])))
      XFile->lpTextures[i] = nullptr;
  }
  // The materials were copied and the texture names used, so the buffer can go.
  SafeRelease(materialBuffer);
}

void DrawMesh(XFILE* XFile) {
  if (!XFile->lpMesh) return;
  for (DWORD i = 0; i < XFile->NumMaterials; ++i) {
    lpD3DDevice->SetMaterial(&XFile->lpMaterials[i]);
    lpD3DDevice->SetTexture(0, XFile->lpTextures[i]);
    XFile->lpMesh->DrawSubset(i);
  }
}

void ReleaseMesh(XFILE* XFile) {
  // An empty record never had its arrays allocated, so there is nothing to free.
  if (!XFile->lpMesh) return;
  delete[] XFile->lpMaterials;
  XFile->lpMaterials = nullptr;
  for (DWORD i = 0; i < XFile->NumMaterials; ++i) SafeRelease(XFile->lpTextures[i]);
  delete[] XFile->lpTextures;
  XFile->lpTextures = nullptr;
  XFile->NumMaterials = 0;
  SafeRelease(XFile->lpMesh);
}

void LoadText(LPDIRECT3DTEXTURE9* lpTex, const char* fname, int W, int H, D3DCOLOR Color) {
  // Zero maps to D3DX_DEFAULT, which takes the size from the file.
  UINT w = W == 0 ? D3DX_DEFAULT : static_cast<UINT>(W);
  UINT h = H == 0 ? D3DX_DEFAULT : static_cast<UINT>(H);
  if (FAILED(D3DXCreateTextureFromFileExA(lpD3DDevice, fname, w, h, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                          D3DX_FILTER_NONE, D3DX_DEFAULT, Color, nullptr, nullptr, lpTex)))
    *lpTex = nullptr;
}
