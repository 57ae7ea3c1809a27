// Loading a unit model: records built for the hierarchy, skinned containers, bone matrix pointers,
// materials, bounding sphere, and what a failed or missing load leaves.
#include <cmath>
#include <cstring>

#include "skinmesh_test_util.h"

namespace {

TEST_F(SkinMeshTest, ConstructorGivesDefinedValuesEverywhere) {
  SkinMesh m;
  EXPECT_EQ(m.pFrameRoot, nullptr);
  EXPECT_EQ(m.pAnimeController, nullptr);
  EXPECT_EQ(m.MaxBones, 0u);
  EXPECT_EQ(m.AnimeTime, 0.0);
  EXPECT_EQ(m.AnimePeriod, 0.0);
  EXPECT_EQ(m.AnimeType, 0u);
  EXPECT_EQ(m.FrameCount, 0);
  // The battle reads these from any unit, drawn or not, loaded or not.
  EXPECT_EQ(m.TrackPosA, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(m.TrackPosB, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(m.TrackFrontB, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(m.TrackMatB, D3DXMATRIX::Identity());
  EXPECT_EQ(m.SphereCenter, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(m.SphereRadius, 0.0f);
}

TEST_F(SkinMeshTest, LoadsFramesInFileOrderAndTheController) {
  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  D3DXFRAME* r = model->pFrameRoot;
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->Name, "R");
  ASSERT_NE(r->pFrameFirstChild, nullptr);
  EXPECT_STREQ(r->pFrameFirstChild->Name, "A");
  ASSERT_NE(r->pFrameFirstChild->pFrameSibling, nullptr);
  EXPECT_STREQ(r->pFrameFirstChild->pFrameSibling->Name, "B");
  ASSERT_NE(r->pFrameFirstChild->pFrameFirstChild, nullptr);
  EXPECT_STREQ(r->pFrameFirstChild->pFrameFirstChild->Name, "A1");
  // Combined matrices start as identity; the first draw fills them.
  EXPECT_EQ(Frame("A1")->CombinedMatrix, D3DXMATRIX::Identity());

  ASSERT_NE(model->pAnimeController, nullptr);
  EXPECT_EQ(model->pAnimeController->GetMaxNumAnimationSets(), 5u);
}

TEST_F(SkinMeshTest, MaxBonesIsTheLargestSkinNotTheSum) {
  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  ASSERT_NE(Container("R", 0)->pSkinInfo, nullptr);
  ASSERT_NE(Container("R", 1)->pSkinInfo, nullptr);
  EXPECT_EQ(Container("R", 0)->pSkinInfo->GetNumBones(), 4u);
  EXPECT_EQ(Container("R", 1)->pSkinInfo->GetNumBones(), 2u);
  EXPECT_EQ(model->MaxBones, 4u);

  ASSERT_EQ(Load("skin_static.x"), S_OK);
  EXPECT_EQ(model->MaxBones, 0u);
}

TEST_F(SkinMeshTest, BothSkinnedMeshesOfOneFramePointAtTheirBoneFrames) {
  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  for (int n = 0; n < 2; ++n) {
    D3DXMESHCONTAINER_DERIVED* mc = Container("R", n);
    ASSERT_NE(mc->ppBoneFrameMatrices, nullptr) << "container " << n;
    ASSERT_NE(mc->pBoneOffsets, nullptr);
    for (DWORD b = 0; b < mc->pSkinInfo->GetNumBones(); ++b) {
      const char* bone = mc->pSkinInfo->GetBoneName(b);
      EXPECT_EQ(mc->ppBoneFrameMatrices[b], &Frame(bone)->CombinedMatrix) << bone;
      EXPECT_EQ(mc->pBoneOffsets[b], *mc->pSkinInfo->GetBoneOffsetMatrix(b)) << bone;
    }
    EXPECT_NE(mc->pSourceMesh, nullptr);
    EXPECT_NE(mc->MeshData.pMesh, mc->pSourceMesh);  // the blended copy is drawn
    EXPECT_NE(mc->pBoneCombBuf, nullptr);
    EXPECT_GE(mc->NumAttribSets, 1u);
    EXPECT_EQ(mc->FirstSwSet, mc->NumAttribSets);  // every set fits the device's four matrices
  }
  // The offsets are the file's: the bone B of the body is moved back by (1, 0, 3).
  EXPECT_EQ(Container("R", 0)->pBoneOffsets[2], Translation(-1, 0, -3));
}

TEST_F(SkinMeshTest, MaterialTexturesLoadByNameAndMissingOnesStayEmpty) {
  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  D3DXMESHCONTAINER_DERIVED* body = Container("R", 0);
  ASSERT_EQ(body->NumMaterials, 2u);
  EXPECT_NE(body->ppTextures[0], nullptr);
  EXPECT_EQ(body->ppTextures[1], nullptr);
  for (DWORD i = 0; i < body->NumMaterials; ++i) EXPECT_EQ(body->pMaterials[i].pTextureFilename, nullptr);
  EXPECT_FLOAT_EQ(body->pMaterials[0].MatD3D.Diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(body->pMaterials[1].MatD3D.Power, 5.0f);
  EXPECT_EQ(body->MeshData.Type, D3DXMESHTYPE_MESH);
  EXPECT_EQ(body->pEffects, nullptr);
}

TEST_F(SkinMeshTest, MeshWithoutMaterialsGetsOneGreyMaterial) {
  for (const char* fixture : {"skin_static.x", "skin_tree.x"}) {
    ASSERT_EQ(Load(fixture), S_OK) << fixture;
    // The quad of the plain model and the cape of the skinned one name no material.
    D3DXMESHCONTAINER_DERIVED* mc = Container("R", std::strcmp(fixture, "skin_tree.x") == 0 ? 1 : 0);
    ASSERT_EQ(mc->NumMaterials, 1u) << fixture;
    const D3DMATERIAL9& m = mc->pMaterials[0].MatD3D;
    EXPECT_EQ(m.Diffuse.r, 0.5f);
    EXPECT_EQ(m.Diffuse.g, 0.5f);
    EXPECT_EQ(m.Diffuse.b, 0.5f);
    EXPECT_EQ(m.Diffuse.a, 0.0f);
    EXPECT_EQ(m.Specular.r, 0.5f);
    EXPECT_EQ(m.Specular.a, 0.0f);
    EXPECT_EQ(m.Ambient.r, 0.0f);
    EXPECT_EQ(m.Emissive.g, 0.0f);
    EXPECT_EQ(m.Power, 0.0f);
    EXPECT_EQ(mc->ppTextures[0], nullptr);
    EXPECT_EQ(mc->pMaterials[0].pTextureFilename, nullptr);
  }
}

// Unit normal of vertex i of a mesh with normals in its layout.
D3DXVECTOR3 NormalOf(Mesh* mesh, DWORD i) {
  DWORD fvf = mesh->GetFVF();
  int offset = 12;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZB1: offset += 4; break;
    case D3DFVF_XYZB2: offset += 8; break;
    case D3DFVF_XYZB3: offset += 12; break;
  }
  D3DXVECTOR3 n;
  std::memcpy(&n, mesh->VertexData() + static_cast<size_t>(i) * mesh->GetNumBytesPerVertex() + offset, 12);
  return n;
}

TEST_F(SkinMeshTest, MissingNormalsAreComputedAndGivenOnesKept) {
  ASSERT_EQ(Load("skin_static.x"), S_OK);
  Mesh* quad = Container("R")->MeshData.pMesh;
  ASSERT_TRUE(quad->GetFVF() & D3DFVF_NORMAL);
  for (DWORD i = 0; i < quad->GetNumVertices(); ++i) ExpectVecNear(NormalOf(quad, i), D3DXVECTOR3(0, 1, 0));

  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  // The cape has no normals in the file: its bind-pose mesh gets them from its winding (+z).
  Mesh* cape = Container("R", 1)->pSourceMesh;
  ASSERT_TRUE(cape->GetFVF() & D3DFVF_NORMAL);
  for (DWORD i = 0; i < cape->GetNumVertices(); ++i) ExpectVecNear(NormalOf(cape, i), D3DXVECTOR3(0, 0, 1));
  // The body's file normals point along -z too, but would be +z if recomputed from its winding.
  Mesh* body = Container("R", 0)->pSourceMesh;
  for (DWORD i = 0; i < body->GetNumVertices(); ++i) ExpectVecNear(NormalOf(body, i), D3DXVECTOR3(0, 0, -1));
}

TEST_F(SkinMeshTest, BoundingSphereOfTheLoadedPose) {
  ASSERT_EQ(Load("skin_static.x"), S_OK);
  // The quad spans -1..1 in x and z, centred on its frame, which sits at x = 1.
  ExpectVecNear(model->SphereCenter, D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(model->SphereRadius, std::sqrt(2.0f), 1e-5f);
}

TEST_F(SkinMeshTest, BoneWithoutFrameFailsAndLeavesNoHalfArray) {
  EXPECT_EQ(Load("skin_nobone.x"), E_FAIL);
  ASSERT_NE(model->pFrameRoot, nullptr);  // kept for the destructor to free
  D3DXMESHCONTAINER_DERIVED* mc = Container("Root");
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc->ppBoneFrameMatrices, nullptr);

  // Drawn anyway (the battle does not test the load): the skinned mesh is skipped, nothing else happens.
  int draws = 0;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent&) { ++draws; };
  lpD3DDevice->SetRenderState(D3DRS_VERTEXBLEND, 3);
  model->DrawSkinMesh(Translation(0, 0, 0), "Knight");
  EXPECT_EQ(draws, 0);
  DWORD blend = 0;
  lpD3DDevice->GetRenderState(D3DRS_VERTEXBLEND, &blend);
  EXPECT_EQ(blend, 3u);
  // The sphere was never computed: it keeps its defined start.
  EXPECT_EQ(model->SphereRadius, 0.0f);
  model.reset();  // frees the hierarchy once (the sanitizer build checks)
}

TEST_F(SkinMeshTest, MissingFileFailsAndTheModelStaysInert) {
  EXPECT_LT(Load("skin_does_not_exist.x"), 0);
  EXPECT_EQ(model->pFrameRoot, nullptr);
  EXPECT_EQ(model->pAnimeController, nullptr);
  int draws = 0;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent&) { ++draws; };
  model->DrawSkinMesh(Translation(1, 2, 3), "Knight");
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(model->TrackMatB, D3DXMATRIX::Identity());
  model->Cleanup();
  model->Cleanup();  // nothing left to free twice
}

TEST_F(SkinMeshTest, AllocateNameCopiesOrKeepsNull) {
  char* copy = reinterpret_cast<char*>(1);
  EXPECT_EQ(AllocateName(nullptr, &copy), S_OK);
  EXPECT_EQ(copy, nullptr);
  const char* name = "ガルデン";
  ASSERT_EQ(AllocateName(name, &copy), S_OK);
  ASSERT_NE(copy, name);
  EXPECT_STREQ(copy, name);
  delete[] copy;
}

TEST_F(SkinMeshTest, AllocatorRefusesWhatIsNotAPlainMesh) {
  SkinMesh owner;
  UserAllocateHierarchy alloc(&owner);
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, lpD3DDevice, &mesh), S_OK);
  D3DXMESHDATA data;
  data.Type = 2;
  data.pMesh = mesh;
  D3DXMESHCONTAINER* out = reinterpret_cast<D3DXMESHCONTAINER*>(1);
  EXPECT_EQ(alloc.CreateMeshContainer("m", &data, nullptr, nullptr, 0, nullptr, nullptr, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);

  // A plain mesh without normals goes through, with normals added and the caller's mesh left alone.
  data.Type = D3DXMESHTYPE_MESH;
  const DWORD adjacency[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  ASSERT_EQ(alloc.CreateMeshContainer(nullptr, &data, nullptr, nullptr, 0, adjacency, nullptr, &out), S_OK);
  auto* mc = static_cast<D3DXMESHCONTAINER_DERIVED*>(out);
  EXPECT_EQ(mc->Name, nullptr);
  EXPECT_EQ(mc->MeshData.pMesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ);
  EXPECT_EQ(mc->pAdjacency[2], 0xFFFFFFFFu);
  EXPECT_EQ(mc->pSkinInfo, nullptr);
  EXPECT_EQ(mc->ppBoneFrameMatrices, nullptr);
  alloc.DestroyMeshContainer(mc);
  EXPECT_EQ(mesh->RefCount(), 1u);  // the container took and gave back its own references only
  mesh->Release();
}

TEST_F(SkinMeshTest, AllocatorFramesStartAsIdentityWithoutLinks) {
  SkinMesh owner;
  UserAllocateHierarchy alloc(&owner);
  D3DXFRAME* frame = nullptr;
  ASSERT_EQ(alloc.CreateFrame("Hand", &frame), S_OK);
  auto* f = static_cast<D3DXFRAME_DERIVED*>(frame);
  EXPECT_STREQ(f->Name, "Hand");
  EXPECT_EQ(f->TransformationMatrix, D3DXMATRIX::Identity());
  EXPECT_EQ(f->CombinedMatrix, D3DXMATRIX::Identity());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&f->CombinedMatrix) % 16, 0u);
  EXPECT_EQ(f->pMeshContainer, nullptr);
  EXPECT_EQ(f->pFrameSibling, nullptr);
  EXPECT_EQ(f->pFrameFirstChild, nullptr);
  EXPECT_EQ(alloc.DestroyFrame(f), S_OK);
}

}  // namespace
