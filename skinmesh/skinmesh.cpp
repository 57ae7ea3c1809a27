// Loading a unit model: the frame and container records built for the hierarchy loader, the blended copy
// of every skinned mesh, the bone matrix pointers, the bounding sphere, and releasing it all.
#include "skinmesh/skinmesh.h"

#include <cstring>
#include <new>

#include "platform/gfx/texture_file.h"

SkinMesh::SkinMesh()
    : pFrameRoot(nullptr),
      pAnimeController(nullptr),
      MaxBones(0),
      AnimeTime(0),
      AnimePeriod(0),
      AnimeType(0),
      FrameCount(0),
      // The battle reads the tracked points and the sphere of every unit, also of one whose model failed
      // to load or whose hierarchy is too small to reach a tracked frame: give them defined values.
      TrackPosA(0, 0, 0),
      TrackMatB(D3DXMATRIX::Identity()),
      TrackFrontB(0, 0, 0),
      TrackPosB(0, 0, 0),
      SphereCenter(0, 0, 0),
      SphereRadius(0) {}

SkinMesh::~SkinMesh() { Cleanup(); }

HRESULT SkinMesh::LoadSkinMesh(const char* FName) {
  UserAllocateHierarchy alloc(this);
  lpD3DDevice->GetDeviceCaps(&DevCaps);

  LPD3DXFRAME root = nullptr;
  HRESULT hr = D3DXLoadMeshHierarchyFromXA(FName, D3DXMESH_MANAGED, lpD3DDevice, &alloc, nullptr, &root,
                                           &pAnimeController);
  pFrameRoot = static_cast<D3DXFRAME_DERIVED*>(root);
  if (FAILED(hr)) return hr;

  hr = SetupBoneMatrixPointers(pFrameRoot);
  if (FAILED(hr)) return hr;

  return D3DXFrameCalculateBoundingSphere(pFrameRoot, &SphereCenter, &SphereRadius);
}

HRESULT SkinMesh::GenerateSkinnedMesh(D3DXMESHCONTAINER_DERIVED* pMeshContainer) {
  if (!pMeshContainer->pSkinInfo) return S_OK;

  SafeRelease(pMeshContainer->MeshData.pMesh);
  SafeRelease(pMeshContainer->pBoneCombBuf);

  HRESULT hr = pMeshContainer->pSkinInfo->ConvertToBlendedMesh(
      pMeshContainer->pSourceMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, pMeshContainer->pAdjacency, nullptr,
      nullptr, nullptr, &pMeshContainer->MaxFaceInfl, &pMeshContainer->NumAttribSets,
      &pMeshContainer->pBoneCombBuf, &pMeshContainer->MeshData.pMesh);
  if (FAILED(hr)) return hr;

  // Sets that use more bones than the device blends at once are drawn afterwards with software processing.
  const auto* combs = static_cast<const D3DXBONECOMBINATION*>(pMeshContainer->pBoneCombBuf->GetBufferPointer());
  for (pMeshContainer->FirstSwSet = 0; pMeshContainer->FirstSwSet < pMeshContainer->NumAttribSets;
       ++pMeshContainer->FirstSwSet) {
    DWORD used = 0;
    for (DWORD i = 0; i < pMeshContainer->MaxFaceInfl; ++i)
      if (combs[pMeshContainer->FirstSwSet].BoneId[i] != UINT32_MAX) ++used;
    if (used > DevCaps.MaxVertexBlendMatrices) break;
  }

  if (pMeshContainer->FirstSwSet < pMeshContainer->NumAttribSets) {
    LPD3DXMESH mesh = pMeshContainer->MeshData.pMesh;
    LPD3DXMESH swMesh = nullptr;
    hr = mesh->CloneMeshFVF(mesh->GetOptions() | D3DXMESH_SOFTWAREPROCESSING, mesh->GetFVF(), lpD3DDevice,
                            &swMesh);
    if (FAILED(hr)) return hr;
    mesh->Release();
    pMeshContainer->MeshData.pMesh = swMesh;
  }

  const DWORD bones = pMeshContainer->pSkinInfo->GetNumBones();
  if (bones > MaxBones) MaxBones = bones;
  return S_OK;
}

HRESULT SkinMesh::SetupBoneMatrixPointers(LPD3DXFRAME pFrame) {
  for (LPD3DXMESHCONTAINER mc = pFrame->pMeshContainer; mc; mc = mc->pNextMeshContainer) {
    HRESULT hr = SetupBoneMatrixPointersOnMesh(mc);
    if (FAILED(hr)) return hr;
  }
  if (pFrame->pFrameSibling) {
    HRESULT hr = SetupBoneMatrixPointers(pFrame->pFrameSibling);
    if (FAILED(hr)) return hr;
  }
  if (pFrame->pFrameFirstChild) {
    HRESULT hr = SetupBoneMatrixPointers(pFrame->pFrameFirstChild);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT SkinMesh::SetupBoneMatrixPointersOnMesh(LPD3DXMESHCONTAINER pMeshContainerBase) {
  auto* mc = static_cast<D3DXMESHCONTAINER_DERIVED*>(pMeshContainerBase);
  if (!mc->pSkinInfo) return S_OK;

  delete[] mc->ppBoneFrameMatrices;
  const DWORD bones = mc->pSkinInfo->GetNumBones();
  // Zero-filled, and dropped again when a bone has no frame: drawing only ever sees a complete array.
  mc->ppBoneFrameMatrices = new (std::nothrow) D3DXMATRIX*[bones]();
  if (!mc->ppBoneFrameMatrices) return E_OUTOFMEMORY;

  for (DWORD i = 0; i < bones; ++i) {
    auto* frame = static_cast<D3DXFRAME_DERIVED*>(D3DXFrameFind(pFrameRoot, mc->pSkinInfo->GetBoneName(i)));
    if (!frame) {
      delete[] mc->ppBoneFrameMatrices;
      mc->ppBoneFrameMatrices = nullptr;
      return E_FAIL;
    }
    mc->ppBoneFrameMatrices[i] = &frame->CombinedMatrix;
  }
  return S_OK;
}

void SkinMesh::Cleanup() {
  if (pFrameRoot) {
    UserAllocateHierarchy alloc(this);
    D3DXFrameDestroy(pFrameRoot, &alloc);
    pFrameRoot = nullptr;
  }
  SafeRelease(pAnimeController);
}

// ---- the allocator ----

HRESULT AllocateName(const char* Name, char** pNewName) {
  if (!Name) {
    *pNewName = nullptr;
    return S_OK;
  }
  const size_t len = std::strlen(Name) + 1;
  *pNewName = new (std::nothrow) char[len];
  if (!*pNewName) return E_OUTOFMEMORY;
  std::memcpy(*pNewName, Name, len);
  return S_OK;
}

HRESULT UserAllocateHierarchy::CreateFrame(const char* Name, D3DXFRAME** ppNewFrame) {
  *ppNewFrame = nullptr;
  auto* frame = new (std::nothrow) D3DXFRAME_DERIVED();
  if (!frame) return E_OUTOFMEMORY;

  HRESULT hr = AllocateName(Name, &frame->Name);
  if (FAILED(hr)) {
    delete frame;
    return hr;
  }
  frame->TransformationMatrix = D3DXMATRIX::Identity();
  frame->CombinedMatrix = D3DXMATRIX::Identity();
  frame->pMeshContainer = nullptr;
  frame->pFrameSibling = nullptr;
  frame->pFrameFirstChild = nullptr;

  *ppNewFrame = frame;
  return S_OK;
}

namespace {

// The container's mesh: the loader's own, or a copy with normals computed when it has none. `pMesh` becomes
// the one the container holds.
HRESULT TakeMeshWithNormals(D3DXMESHCONTAINER_DERIVED* mc, LPD3DXMESH& pMesh, LPDIRECT3DDEVICE9 device) {
  mc->MeshData.Type = D3DXMESHTYPE_MESH;
  if (pMesh->GetFVF() & D3DFVF_NORMAL) {
    mc->MeshData.pMesh = pMesh;
    pMesh->AddRef();
    return S_OK;
  }
  HRESULT hr = pMesh->CloneMeshFVF(pMesh->GetOptions(), pMesh->GetFVF() | D3DFVF_NORMAL, device, &mc->MeshData.pMesh);
  if (FAILED(hr)) return hr;
  pMesh = mc->MeshData.pMesh;
  D3DXComputeNormals(pMesh, nullptr);
  return S_OK;
}

// Materials, their textures and the adjacency, copied out of the loader's memory. A mesh without materials
// gets one plain grey material.
HRESULT CopyMaterialsAndAdjacency(D3DXMESHCONTAINER_DERIVED* mc, const D3DXMATERIAL* pMaterials, DWORD NumMaterials,
                                  const DWORD* pAdjacency, DWORD numFaces, LPDIRECT3DDEVICE9 device) {
  mc->NumMaterials = NumMaterials > 1 ? NumMaterials : 1;
  mc->pMaterials = new (std::nothrow) D3DXMATERIAL[mc->NumMaterials]();
  mc->ppTextures = new (std::nothrow) LPDIRECT3DTEXTURE9[mc->NumMaterials]();
  mc->pAdjacency = new (std::nothrow) DWORD[static_cast<size_t>(numFaces) * 3]();
  if (!mc->pMaterials || !mc->ppTextures || !mc->pAdjacency) return E_OUTOFMEMORY;
  if (pAdjacency) std::memcpy(mc->pAdjacency, pAdjacency, sizeof(DWORD) * 3 * numFaces);

  if (NumMaterials == 0) {
    mc->pMaterials[0].pTextureFilename = nullptr;
    mc->pMaterials[0].MatD3D = D3DMATERIAL9{};
    mc->pMaterials[0].MatD3D.Diffuse = D3DXCOLOR(0.5f, 0.5f, 0.5f, 0.0f);
    mc->pMaterials[0].MatD3D.Specular = mc->pMaterials[0].MatD3D.Diffuse;
    return S_OK;
  }
  for (DWORD i = 0; i < NumMaterials; ++i) {
    mc->pMaterials[i] = pMaterials[i];
    if (mc->pMaterials[i].pTextureFilename) {
      // A texture that cannot be made leaves the material untextured; the model still loads.
      if (FAILED(D3DXCreateTextureFromFileA(device, mc->pMaterials[i].pTextureFilename, &mc->ppTextures[i])))
        mc->ppTextures[i] = nullptr;
    }
    // The name points into the loader's memory, which is gone after this call.
    mc->pMaterials[i].pTextureFilename = nullptr;
  }
  return S_OK;
}

// The skin: its bone offsets, and the blended mesh built from `pMesh` as the source.
HRESULT AttachSkin(D3DXMESHCONTAINER_DERIVED* mc, SkinInfo* pSkinInfo, LPD3DXMESH pMesh, SkinMesh* skin) {
  mc->pSkinInfo = pSkinInfo;
  pSkinInfo->AddRef();

  mc->pSourceMesh = pMesh;
  pMesh->AddRef();

  const DWORD bones = pSkinInfo->GetNumBones();
  mc->pBoneOffsets = new (std::nothrow) D3DXMATRIX[bones];
  if (!mc->pBoneOffsets) return E_OUTOFMEMORY;
  for (DWORD i = 0; i < bones; ++i) mc->pBoneOffsets[i] = *pSkinInfo->GetBoneOffsetMatrix(i);

  return skin->GenerateSkinnedMesh(mc);
}

}  // namespace

HRESULT UserAllocateHierarchy::CreateMeshContainer(const char* Name, const D3DXMESHDATA* pMeshData,
                                                   const D3DXMATERIAL* pMaterials, const D3DXEFFECTINSTANCE*,
                                                   DWORD NumMaterials, const DWORD* pAdjacency,
                                                   SkinInfo* pSkinInfo, D3DXMESHCONTAINER** ppNewMeshContainer) {
  *ppNewMeshContainer = nullptr;
  if (pMeshData->Type != D3DXMESHTYPE_MESH) return E_FAIL;
  LPD3DXMESH pMesh = pMeshData->pMesh;
  if (pMesh->GetFVF() == 0) return E_FAIL;

  // Value-initialised: every pointer and count starts at zero.
  auto* mc = new (std::nothrow) D3DXMESHCONTAINER_DERIVED();
  if (!mc) return E_OUTOFMEMORY;

  LPDIRECT3DDEVICE9 device = nullptr;
  HRESULT hr = AllocateName(Name, &mc->Name);
  if (SUCCEEDED(hr)) {
    pMesh->GetDevice(&device);
    const DWORD numFaces = pMesh->GetNumFaces();
    hr = TakeMeshWithNormals(mc, pMesh, device);
    if (SUCCEEDED(hr)) hr = CopyMaterialsAndAdjacency(mc, pMaterials, NumMaterials, pAdjacency, numFaces, device);
    if (SUCCEEDED(hr) && pSkinInfo) hr = AttachSkin(mc, pSkinInfo, pMesh, pSkin);
  }
  SafeRelease(device);
  if (FAILED(hr)) {
    DestroyMeshContainer(mc);
    return hr;
  }
  *ppNewMeshContainer = mc;
  return S_OK;
}

HRESULT UserAllocateHierarchy::DestroyFrame(D3DXFRAME* pFrameToFree) {
  delete[] pFrameToFree->Name;
  delete static_cast<D3DXFRAME_DERIVED*>(pFrameToFree);
  return S_OK;
}

HRESULT UserAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerBase) {
  auto* mc = static_cast<D3DXMESHCONTAINER_DERIVED*>(pMeshContainerBase);

  delete[] mc->Name;
  mc->Name = nullptr;
  delete[] mc->pAdjacency;
  mc->pAdjacency = nullptr;
  delete[] mc->pMaterials;
  mc->pMaterials = nullptr;
  delete[] mc->pBoneOffsets;
  mc->pBoneOffsets = nullptr;

  if (mc->ppTextures)
    for (DWORD i = 0; i < mc->NumMaterials; ++i) SafeRelease(mc->ppTextures[i]);
  delete[] mc->ppTextures;
  mc->ppTextures = nullptr;
  delete[] mc->ppBoneFrameMatrices;
  mc->ppBoneFrameMatrices = nullptr;

  SafeRelease(mc->pBoneCombBuf);
  SafeRelease(mc->MeshData.pMesh);
  SafeRelease(mc->pSkinInfo);
  SafeRelease(mc->pSourceMesh);
  delete mc;
  return S_OK;
}
