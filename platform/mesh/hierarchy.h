// Frame hierarchies of skinned models: the records the program's allocator builds, the loader that fills
// them from a .x file, frame helpers, and the skin information that turns a mesh into a vertex-blended one.
//
// Loading rules (the asset generator writes its files to match):
// - Frames are created in file order, depth first. The children of a frame keep their file order: the first
//   child in the file is pFrameFirstChild, each following one the pFrameSibling of the one before.
// - Several top-level frames become the root and its siblings, in file order. A top-level Mesh outside any
//   frame is wrapped in an unnamed frame (identity transform) at its place among the top-level objects.
// - A frame without FrameTransformMatrix has the identity transform.
// - Meshes of one frame become its container chain (pMeshContainer, then pNextMeshContainer) in file order.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/refcount.h"
#include "platform/core/status.h"
#include "platform/mesh/mesh.h"

class SkinInfo;
class AnimationController;

struct D3DXMESHDATA {
  DWORD Type = D3DXMESHTYPE_MESH;
  Mesh* pMesh = nullptr;
};

struct D3DXMESHCONTAINER {
  char* Name;
  D3DXMESHDATA MeshData;
  D3DXMATERIAL* pMaterials;
  D3DXEFFECTINSTANCE* pEffects;
  DWORD NumMaterials;
  DWORD* pAdjacency;
  SkinInfo* pSkinInfo;
  D3DXMESHCONTAINER* pNextMeshContainer;
};
using LPD3DXMESHCONTAINER = D3DXMESHCONTAINER*;

struct D3DXFRAME {
  char* Name;
  Matrix TransformationMatrix;
  D3DXMESHCONTAINER* pMeshContainer;
  D3DXFRAME* pFrameSibling;
  D3DXFRAME* pFrameFirstChild;
};
using LPD3DXFRAME = D3DXFRAME*;

// The program's allocator: the loader never allocates frames or containers itself.
class ID3DXAllocateHierarchy {
 public:
  // Name may be null (unnamed frame). The loader sets TransformationMatrix and the links afterwards.
  virtual HRESULT CreateFrame(const char* Name, D3DXFRAME** ppNewFrame) = 0;
  // The callee AddRefs whatever it keeps of pMeshData->pMesh and pSkinInfo. pMaterials (and the texture name
  // pointers in it) are valid only during the call; pEffectInstances is null; pAdjacency holds 3 DWORDs per
  // face of pMeshData->pMesh; pSkinInfo is null unless the mesh has SkinWeights.
  virtual HRESULT CreateMeshContainer(const char* Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                                      const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                                      const DWORD* pAdjacency, SkinInfo* pSkinInfo,
                                      D3DXMESHCONTAINER** ppNewMeshContainer) = 0;
  virtual HRESULT DestroyFrame(D3DXFRAME* pFrameToFree) = 0;
  virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerToFree) = 0;

 protected:
  ~ID3DXAllocateHierarchy() = default;
};
using LPD3DXALLOCATEHIERARCHY = ID3DXAllocateHierarchy*;

// Loads frames, meshes (through the allocator) and the animation controller of a text .x file.
// `controller` receives null when the file has no AnimationSet (it may itself be null). `userDataLoader`
// must be null. A callback that fails (or a frame callback that gives no frame) ends the load with its
// status after everything created so far went back through DestroyMeshContainer / DestroyFrame; a container
// callback that succeeds without a container just links nothing. Malformed files give E_FAIL with nothing
// created left behind. On failure *root and *controller are null. The path goes through ResolveGamePath.
HRESULT D3DXLoadMeshHierarchyFromXA(const char* file, DWORD options, Device* device, ID3DXAllocateHierarchy* alloc,
                                    void* userDataLoader, D3DXFRAME** root, AnimationController** controller);
// The same from file contents in memory.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* data, DWORD size, DWORD options, Device* device,
                                           ID3DXAllocateHierarchy* alloc, void* userDataLoader, D3DXFRAME** root,
                                           AnimationController** controller);

// The frame with this name (strcmp) among `root`, its siblings and all their descendants; null if none.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
// Hands every container (DestroyMeshContainer) and every frame (DestroyFrame) of the hierarchy, siblings
// of the root included, back to the allocator. Children go before their frame.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc);
// A sphere around every mesh of the hierarchy in its current pose (each frame's TransformationMatrix
// combined from the root, no skinning). Per mesh: centre = mean of its vertices, radius = farthest vertex,
// both moved by the frame's combined matrix (radius times its largest axis scale). Merged: centre = mean of
// the mesh centres, radius = max over meshes of |mesh centre - centre| + mesh radius. No mesh: (0,0,0), 0.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, Vec3* center, float* radius);

// ---- Skin information ----

// One set of faces drawn with the same bones (subset i of a blended mesh is set i of its table).
// BoneId points at MaxFaceInfl entries in the same buffer; 0xFFFFFFFF marks an empty slot. Used slots are
// always the first ones.
struct D3DXBONECOMBINATION {
  DWORD AttribId;  // the material
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
  DWORD* BoneId;
};
using LPD3DXBONECOMBINATION = D3DXBONECOMBINATION*;

class SkinInfo : public RefCounted {
 public:
  SkinInfo(DWORD numVertices, DWORD fvf, DWORD numBones);

  DWORD GetNumBones() const { return static_cast<DWORD>(bones_.size()); }
  DWORD GetNumVertices() const { return numVertices_; }
  DWORD GetFVF() const { return fvf_; }
  // Bone order is the order of the SkinWeights records in the file; the name is a frame's name.
  const char* GetBoneName(DWORD bone) const;
  Matrix* GetBoneOffsetMatrix(DWORD bone);
  DWORD GetNumBoneInfluences(DWORD bone) const;
  // Copies the bone's vertex indices and weights (GetNumBoneInfluences entries each).
  HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const;
  // The most bones with a weight above zero on any one vertex.
  HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) const;

  HRESULT SetBoneName(DWORD bone, const char* name);
  HRESULT SetBoneOffsetMatrix(DWORD bone, const Matrix* offset);
  // Vertex indices must be below the vertex count.
  HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights);

  // A vertex-blended copy of `src` (a mesh with this skin's vertex count), split into bone-combination
  // sets. Faces are grouped by attribute id (ascending, face order kept), then filled greedily in face
  // order into sets of at most MaxFaceInfl distinct bones (MaxFaceInfl = the most distinct bones weighing
  // on the three vertices of one face, at least 1; more than 4 fails with E_FAIL). Each set's vertices are
  // copies of their own (VertexStart/VertexCount), carrying MaxFaceInfl - 1 weights for the set's slots
  // (XYZB1..3; plain XYZ when MaxFaceInfl is 1), renormalised to sum to 1 with the last used slot's weight
  // implied; a vertex no bone weighs on follows the set's last used slot alone. Face i of the result has
  // attribute id = its set. adjacencyOut (3 per face), faceRemap (new face -> old face) and vertexRemap
  // (DWORD per new vertex -> old vertex) are filled when given.
  HRESULT ConvertToBlendedMesh(Mesh* src, DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                               DWORD* faceRemap, Buffer** vertexRemap, DWORD* maxFaceInfl,
                               DWORD* numBoneCombinations, Buffer** boneCombinationTable, Mesh** out);

 protected:
  ~SkinInfo() override = default;

 private:
  struct Bone {
    std::string name;
    Matrix offset = Matrix::Identity();
    std::vector<DWORD> vertices;
    std::vector<float> weights;
  };
  std::vector<std::vector<std::pair<DWORD, float>>> CollectInfluences() const;

  DWORD numVertices_, fvf_;
  std::vector<Bone> bones_;
};
using ID3DXSkinInfo = SkinInfo;
using LPD3DXSKININFO = SkinInfo*;

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, SkinInfo** out);
