// Model file contents through both loaders, the skin conversion and the controller.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/targets.h"
#include "platform/mesh/anim.h"
#include "platform/mesh/hierarchy.h"
#include "platform/mesh/mesh.h"

namespace {

struct Alloc : ID3DXAllocateHierarchy {
  int live = 0;
  HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
    auto* f = new D3DXFRAME{};
    // The name is copied with strdup so that DestroyFrame can hand it to std::free; a null name
    // stays null, and std::free ignores null.
    f->Name = name ? strdup(name) : nullptr;
    ++live;
    *out = f;
    return S_OK;
  }
  HRESULT CreateMeshContainer(const char*, const D3DXMESHDATA* data, const D3DXMATERIAL* mats,
                              const D3DXEFFECTINSTANCE*, DWORD numMats, const DWORD* adjacency, SkinInfo* skin,
                              D3DXMESHCONTAINER** out) override {
    // Touch everything the loader hands over, as the game's allocator does.
    for (DWORD i = 0; i < numMats; ++i)
      if (mats[i].pTextureFilename) (void)std::strlen(mats[i].pTextureFilename);
    volatile DWORD sink = 0;
    // Reads three adjacency entries per face of the mesh. The volatile sink keeps the compiler
    // from dropping the reads.
    for (DWORD i = 0; i < data->pMesh->GetNumFaces() * 3; ++i) sink = sink + adjacency[i];
    auto* c = new D3DXMESHCONTAINER{};
    c->MeshData = *data;
    // The container keeps its own reference on the mesh. DestroyMeshContainer gives it back
    // through SafeRelease.
    data->pMesh->AddRef();
    if (skin) {
      skin->AddRef();
      c->pSkinInfo = skin;
      DWORD maxInfl, sets;
      Buffer* table = nullptr;
      Mesh* blended = nullptr;
      // Only the call's success matters here. The table and blended mesh are taken to be set
      // whenever it succeeds, and are released at once.
      if (SUCCEEDED(skin->ConvertToBlendedMesh(data->pMesh, 0x4000220, adjacency, nullptr, nullptr, nullptr, &maxInfl,
                                               &sets, &table, &blended))) {
        table->Release();
        blended->Release();
      }
    }
    ++live;
    *out = c;
    return S_OK;
  }
  HRESULT DestroyFrame(D3DXFRAME* f) override {
    std::free(f->Name);
    delete f;
    --live;
    return S_OK;
  }
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
    SafeRelease(c->MeshData.pMesh);
    SafeRelease(c->pSkinInfo);
    delete c;
    --live;
    return S_OK;
  }
};

}  // namespace

// Feeds the same bytes to both loaders. The hierarchy path runs with the counting allocator,
// computes a bounding sphere, steps the controller once and destroys the tree; the plain path
// casts one ray. Always returns 0; an unbalanced allocator is reported through FuzzFault.
int FuzzXFile(const uint8_t* data, size_t size) {
  Alloc alloc;
  D3DXFRAME* root = nullptr;
  AnimationController* ctrl = nullptr;
  if (SUCCEEDED(D3DXLoadMeshHierarchyFromXInMemory(data, static_cast<DWORD>(size), 0x220, nullptr, &alloc, nullptr,
                                                   &root, &ctrl))) {
    Vec3 c;
    float r;
    D3DXFrameCalculateBoundingSphere(root, &c, &r);
    if (ctrl) ctrl->AdvanceTime(0.015, nullptr);
    D3DXFrameDestroy(root, &alloc);
    SafeRelease(ctrl);
  }
  // This check runs even when the load failed: a failed load must destroy whatever frames and
  // containers it already created.
  if (alloc.live != 0) FuzzFault("the hierarchy was not freed whole");
  Mesh* mesh = nullptr;
  Buffer* mats = nullptr;
  DWORD n = 0;
  if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), 0x220, nullptr, nullptr, &mats, nullptr, &n,
                                          &mesh))) {
    // A ray from z = -5 pointing along +z, so it passes through the origin.
    Vec3 p(0, 0, -5), d(0, 0, 1);
    BOOL hit;
    D3DXIntersect(mesh, &p, &d, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    SafeRelease(mats);
    mesh->Release();
  }
  return 0;
}
