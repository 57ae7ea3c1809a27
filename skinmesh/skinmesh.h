// The animated, skinned model of one battle unit: its frame hierarchy and animation controller loaded from
// a .x file, playback of one animation set at a time, and drawing with the device's vertex blending.
// While it draws, the model records where two of its frames are in the world; the battle anchors effects,
// the camera and the action light on those points.
#pragma once
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/gfx/device.h"
#include "platform/mesh/anim.h"
#include "platform/mesh/hierarchy.h"
#include "platform/mesh/mesh.h"

// The one device, owned by the shell. Every mesh and texture of a model belongs to it.
extern LPDIRECT3DDEVICE9 lpD3DDevice;

// Animation sets every unit model holds, by controller index.
enum : uint32_t {
  ANIM_STAND = 0,   // looped while idle
  ANIM_WALK = 1,    // looped while walking
  ANIM_HIT = 2,     // played once on a hit, then back to standing
  ANIM_DOWN = 3,    // played once when HP reaches 0, last pose held
  ANIM_ATTACK = 4,  // the normal attack
  ANIM_SKILL = 5,   // special skill k is ANIM_SKILL + k
};

// How the selected set plays.
enum : uint32_t {
  PLAY_LOOP = 0,       // repeats until another set is chosen
  PLAY_ONCE_BACK = 1,  // plays once, then set 0 loops again and the end is reported
  PLAY_ONCE_HOLD = 2,  // plays once and holds its last pose, reporting the end from then on
};

// A frame of the hierarchy with its world matrix of the current draw. Bone matrix pointers point at
// CombinedMatrix, so frames never move once created.
struct D3DXFRAME_DERIVED : public D3DXFRAME {
  alignas(16) D3DXMATRIX CombinedMatrix;
};

// A mesh of the hierarchy and what it needs to draw. Skinned meshes keep their bind-pose source and the
// blended copy that is drawn, with one bone-combination set per subset.
struct D3DXMESHCONTAINER_DERIVED : public D3DXMESHCONTAINER {
  LPDIRECT3DTEXTURE9* ppTextures;  // one per material, null where there is none
  LPD3DXMESH pSourceMesh;
  DWORD NumAttribSets;
  DWORD MaxFaceInfl;
  LPD3DXBUFFER pBoneCombBuf;            // D3DXBONECOMBINATION[NumAttribSets]
  D3DXMATRIX** ppBoneFrameMatrices;     // per bone, the CombinedMatrix of the frame named like it
  D3DXMATRIX* pBoneOffsets;             // per bone, its offset matrix
  DWORD FirstSwSet;                     // first set needing more world matrices than the device blends
};

class SkinMesh {
 public:
  D3DXFRAME_DERIVED* pFrameRoot;
  LPD3DXANIMATIONCONTROLLER pAnimeController;
  D3DCAPS9 DevCaps;
  DWORD MaxBones;      // largest bone count of the skinned meshes; picks the tracked frames
  double AnimeTime;    // own clock of the current play
  double AnimePeriod;  // period of the current set
  DWORD AnimeType;     // PLAY_*
  int16_t FrameCount;  // frames visited so far in the current matrix pass
  // World-space points of the last draw: frame A's origin, frame B's matrix, origin and the point one unit
  // along its +z.
  D3DXVECTOR3 TrackPosA;
  D3DXMATRIX TrackMatB;
  D3DXVECTOR3 TrackFrontB;
  D3DXVECTOR3 TrackPosB;
  // Bounding sphere of the whole model in its loaded pose, model space.
  D3DXVECTOR3 SphereCenter;
  float SphereRadius;

  SkinMesh();
  ~SkinMesh();
  SkinMesh(const SkinMesh&) = delete;
  SkinMesh& operator=(const SkinMesh&) = delete;

  HRESULT LoadSkinMesh(const char* FName);
  HRESULT GenerateSkinnedMesh(D3DXMESHCONTAINER_DERIVED* pMeshContainer);
  HRESULT SetupBoneMatrixPointers(LPD3DXFRAME pFrame);
  HRESULT SetupBoneMatrixPointersOnMesh(LPD3DXMESHCONTAINER pMeshContainer);
  void Cleanup();

  // Whether the controller holds set AnimeID (false without a controller).
  bool HasAnimationSet(DWORD AnimeID) const;
  // Puts set AnimeID on track 0 from its start. A set the model does not hold plays as a set of period 0
  // on the pose of the last one: a play-once type reports its end at the next update.
  void SelectAnimetion(DWORD AnimeID, DWORD Type);
  // One update: advances the controller by Time, reports the end of a play-once set in *flg (written only
  // by the play-once types) and the frame of the play reached in *FrameNo.
  void UpdateAnimetion(double Time, bool* flg, int* FrameNo);

  void DrawSkinMesh(D3DXMATRIX mWorld, const char* name);
  void UpdateFrameMatrices(LPD3DXFRAME pFrameBase, const D3DXMATRIX* pParentMatrix);
  void DrawFrame(LPD3DXFRAME pFrame);
  void DrawMeshContainer(LPD3DXMESHCONTAINER pMeshContainer, LPD3DXFRAME pFrame);
};

// Copies a name onto the heap (null stays null).
HRESULT AllocateName(const char* Name, char** pNewName);

// The allocator handed to the hierarchy loader: builds and frees the model's own frame and container
// records. Owns nothing itself.
class UserAllocateHierarchy : public ID3DXAllocateHierarchy {
 public:
  explicit UserAllocateHierarchy(SkinMesh* pSkin) : pSkin(pSkin) {}

  HRESULT CreateFrame(const char* Name, D3DXFRAME** ppNewFrame) override;
  HRESULT CreateMeshContainer(const char* Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                              const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                              const DWORD* pAdjacency, SkinInfo* pSkinInfo,
                              D3DXMESHCONTAINER** ppNewMeshContainer) override;
  HRESULT DestroyFrame(D3DXFRAME* pFrameToFree) override;
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerBase) override;

  SkinMesh* pSkin;
};
