// Drawing a unit model in its current pose, and the tracked points recorded on the way.
//
// Both walks go frame, then its sibling chain, then the children: a frame's whole sibling chain comes
// before the children of any of them. The tracked frames are counted in that order, so the order is
// part of what the battle sees, not just of the picture.
#include <cstring>

#include "skinmesh/skinmesh.h"

namespace {
constexpr DWORD kNoBone = 0xFFFFFFFF;
// One unit model is shifted by one frame: its hierarchy has one more frame ahead of the tracked ones.
constexpr char kShiftedUnitName[] = "ガルデン";

// Highest bone slot a set uses: the vertex blend state that draws it.
DWORD BlendIndex(const D3DXBONECOMBINATION& comb, DWORD maxFaceInfl) {
  DWORD index = 0;
  for (DWORD j = 0; j < maxFaceInfl; ++j)
    if (comb.BoneId[j] != kNoBone) index = j;
  return index;
}

// A skinned mesh whose bones were not all found has nothing to blend with.
bool HasAllBoneMatrices(const D3DXMESHCONTAINER_DERIVED* mc) {
  if (!mc->ppBoneFrameMatrices) return false;
  const DWORD bones = mc->pSkinInfo->GetNumBones();
  for (DWORD i = 0; i < bones; ++i)
    if (!mc->ppBoneFrameMatrices[i]) return false;
  return true;
}
}  // namespace

void SkinMesh::DrawSkinMesh(D3DXMATRIX mWorld, const char* name) {
  if (!pFrameRoot) return;
  FrameCount = (name && std::strcmp(name, kShiftedUnitName) == 0) ? -4 : -3;
  UpdateFrameMatrices(pFrameRoot, &mWorld);
  DrawFrame(pFrameRoot);
}

void SkinMesh::UpdateFrameMatrices(LPD3DXFRAME pFrameBase, const D3DXMATRIX* pParentMatrix) {
  auto* frame = static_cast<D3DXFRAME_DERIVED*>(pFrameBase);
  D3DXMatrixMultiply(&frame->CombinedMatrix, &frame->TransformationMatrix, pParentMatrix);

  const int32_t count = FrameCount;
  if (count == static_cast<int32_t>(MaxBones - 7)) {
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVec3TransformCoord(&TrackPosA, &origin, &frame->CombinedMatrix);
  }
  if (count == static_cast<int32_t>(MaxBones)) {
    const D3DXVECTOR3 origin(0, 0, 0), front(0, 0, 1);
    TrackMatB = frame->CombinedMatrix;
    D3DXVec3TransformCoord(&TrackPosB, &origin, &frame->CombinedMatrix);
    D3DXVec3TransformCoord(&TrackFrontB, &front, &frame->CombinedMatrix);
  }
  ++FrameCount;

  if (frame->pFrameSibling) UpdateFrameMatrices(frame->pFrameSibling, pParentMatrix);
  if (frame->pFrameFirstChild) UpdateFrameMatrices(frame->pFrameFirstChild, &frame->CombinedMatrix);
}

void SkinMesh::DrawFrame(LPD3DXFRAME pFrame) {
  for (LPD3DXMESHCONTAINER mc = pFrame->pMeshContainer; mc; mc = mc->pNextMeshContainer)
    DrawMeshContainer(mc, pFrame);
  if (pFrame->pFrameSibling) DrawFrame(pFrame->pFrameSibling);
  if (pFrame->pFrameFirstChild) DrawFrame(pFrame->pFrameFirstChild);
}

void SkinMesh::DrawMeshContainer(LPD3DXMESHCONTAINER pMeshContainerBase, LPD3DXFRAME pFrameBase) {
  auto* mc = static_cast<D3DXMESHCONTAINER_DERIVED*>(pMeshContainerBase);
  auto* frame = static_cast<D3DXFRAME_DERIVED*>(pFrameBase);
  LPDIRECT3DDEVICE9 device = lpD3DDevice;

  if (!mc->pSkinInfo) {
    device->SetTransform(D3DTS_WORLD, &frame->CombinedMatrix);
    for (DWORD i = 0; i < mc->NumMaterials; ++i) {
      device->SetMaterial(&mc->pMaterials[i].MatD3D);
      device->SetTexture(0, mc->ppTextures[i]);
      mc->MeshData.pMesh->DrawSubset(i);
    }
    return;
  }

  if (!HasAllBoneMatrices(mc)) return;

  const auto* combs = static_cast<const D3DXBONECOMBINATION*>(mc->pBoneCombBuf->GetBufferPointer());
  bool haveAttrib = false;
  DWORD lastAttrib = 0;

  auto drawSet = [&](DWORD s, DWORD blendIndex) {
    const D3DXBONECOMBINATION& comb = combs[s];
    for (DWORD j = 0; j < mc->MaxFaceInfl; ++j) {
      const DWORD b = comb.BoneId[j];
      if (b == kNoBone) continue;
      D3DXMATRIX m;
      D3DXMatrixMultiply(&m, &mc->pBoneOffsets[b], mc->ppBoneFrameMatrices[b]);
      device->SetTransform(D3DTS_WORLDMATRIX(j), &m);
    }
    device->SetRenderState(D3DRS_VERTEXBLEND, blendIndex);
    // Consecutive sets of one material change nothing.
    if (!haveAttrib || comb.AttribId != lastAttrib) {
      device->SetMaterial(&mc->pMaterials[comb.AttribId].MatD3D);
      device->SetTexture(0, mc->ppTextures[comb.AttribId]);
      lastAttrib = comb.AttribId;
      haveAttrib = true;
    }
    mc->MeshData.pMesh->DrawSubset(s);
  };

  for (DWORD s = 0; s < mc->NumAttribSets; ++s) {
    const DWORD blendIndex = BlendIndex(combs[s], mc->MaxFaceInfl);
    if (blendIndex + 1 <= DevCaps.MaxVertexBlendMatrices) drawSet(s, blendIndex);
  }

  if (mc->FirstSwSet < mc->NumAttribSets) {
    haveAttrib = false;
    device->SetSoftwareVertexProcessing(TRUE);
    for (DWORD s = mc->FirstSwSet; s < mc->NumAttribSets; ++s) {
      const DWORD blendIndex = BlendIndex(combs[s], mc->MaxFaceInfl);
      if (blendIndex + 1 > DevCaps.MaxVertexBlendMatrices) drawSet(s, blendIndex);
    }
    device->SetSoftwareVertexProcessing(FALSE);
  }

  device->SetRenderState(D3DRS_VERTEXBLEND, 0);
}
