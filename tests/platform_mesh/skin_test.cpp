/*
 * Tests the skin information loaded from a skinned model and its conversion into a blended mesh.
 * The Skinned fixture loads bones2.x through the recording allocator onto a recording device and
 * keeps the root's container; the tests read its bones, offsets and influences, then convert it
 * and check the bone combination table, both remaps, the vertex weights and the drawing. Other
 * tests build small meshes by hand, each face on its own vertices, to show sets splitting when a
 * face's bones would not fit, the single-bone case keeping plain vertices, and conversions that
 * must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mesh_test_util.h"
#include "tests/support/recording_device.h"

namespace {

// Owns everything one test loads; the destructor hands the frames back to the same allocator that
// made them before releasing the controller and, last, the device.
struct Skinned {
  RecordingDevice* dev = new RecordingDevice;
  RecordingAllocator alloc;
  D3DXFRAME* root = nullptr;
  AnimationController* ctrl = nullptr;
  const D3DXMESHCONTAINER* body = nullptr;
  Skinned() {
    // A failed load is reported and leaves body null, which each test asserts on before use.
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXA("x/bones2.x", D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, &ctrl), S_OK);
    if (root) body = root->pMeshContainer;
  }
  ~Skinned() {
    if (root) D3DXFrameDestroy(root, &alloc);
    SafeRelease(ctrl);
    dev->Release();
  }
};

TEST(SkinInfo, BonesInFileOrderWithOffsetsAndRemappedWeights) {
  Skinned s;
  ASSERT_NE(s.body, nullptr);
  SkinInfo* skin = s.body->pSkinInfo;
  ASSERT_NE(skin, nullptr);
  // Bones come in file order; an index past the last bone gives null.
  ASSERT_EQ(skin->GetNumBones(), 2u);
  EXPECT_STREQ(skin->GetBoneName(0), "Hip");
  EXPECT_STREQ(skin->GetBoneName(1), "Chest");
  EXPECT_EQ(skin->GetBoneName(2), nullptr);
  // Row 3 holds the translation, so Chest's offset moves by -3 along y.
  EXPECT_EQ(skin->GetBoneOffsetMatrix(1)->m[3][1], -3.0f);
  // Counts the mesh's vertices, where one file position became two, not the file's positions.
  EXPECT_EQ(skin->GetNumVertices(), 7u);
  // Position 2 became vertices 2 and 6: both carry its weight.
  ASSERT_EQ(skin->GetNumBoneInfluences(0), 5u);
  std::vector<DWORD> v(5);
  std::vector<float> w(5);
  ASSERT_EQ(skin->GetBoneInfluence(0, v.data(), w.data()), S_OK);
  // Vertex 6, the copy of position 2, follows vertex 2 with the same 0.5.
  EXPECT_EQ(v, (std::vector<DWORD>{0, 1, 2, 6, 3}));
  EXPECT_EQ(w, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f, 0.3f}));
  DWORD maxV = 0;
  skin->GetMaxVertexInfluences(&maxV);
  EXPECT_EQ(maxV, 2u);
}

TEST(SkinInfo, OnlyMeshesWithSkinWeightsGetSkinInfo) {
  Device* dev = CreateNullDevice();
  RecordingAllocator alloc;
  D3DXFRAME* root = nullptr;
  // Passes no output for an animation controller, which the load accepts.
  ASSERT_EQ(D3DXLoadMeshHierarchyFromXA("x/hierarchy.x", 0, dev, &alloc, nullptr, &root, nullptr), S_OK);
  EXPECT_EQ(root->pFrameFirstChild->pMeshContainer->pSkinInfo, nullptr);
  D3DXFrameDestroy(root, &alloc);
  dev->Release();
}

TEST(BlendedMesh, BoneCombinationTableOfTheTwoBoneStrip) {
  Skinned s;
  ASSERT_NE(s.body, nullptr);
  DWORD maxInfl = 0, sets = 0;
  Buffer* table = nullptr;
  Mesh* blended = nullptr;
  std::vector<DWORD> adjOut(12), faceRemap(4);
  Buffer* vremap = nullptr;
  // The mesh has 4 faces, hence 12 adjacency entries and 4 face remap entries; the vertex cache
  // request is dropped from the result's options.
  ASSERT_EQ(s.body->pSkinInfo->ConvertToBlendedMesh(s.body->MeshData.pMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE,
                                                    s.body->pAdjacency, adjOut.data(), faceRemap.data(), &vremap,
                                                    &maxInfl, &sets, &table, &blended),
            S_OK);
  EXPECT_EQ(maxInfl, 2u);
  ASSERT_EQ(sets, 2u);
  // One buffer: two combination structs followed by their BoneId arrays, two sets of two bones
  // each.
  ASSERT_EQ(table->GetBufferSize(), 2 * sizeof(D3DXBONECOMBINATION) + 2 * 2 * sizeof(DWORD));
  const auto* bc = static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer());
  // One set per material here: each holds both bones.
  EXPECT_EQ(bc[0].AttribId, 0u);
  EXPECT_EQ(bc[0].FaceStart, 0u);
  EXPECT_EQ(bc[0].FaceCount, 2u);
  EXPECT_EQ(bc[0].VertexStart, 0u);
  EXPECT_EQ(bc[0].VertexCount, 4u);
  EXPECT_EQ(bc[1].AttribId, 1u);
  EXPECT_EQ(bc[1].FaceStart, 2u);
  EXPECT_EQ(bc[1].VertexStart, 4u);
  EXPECT_EQ(bc[1].VertexCount, 4u);
  for (int i = 0; i < 2; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(table->GetBufferPointer());
    // BoneId points into the same buffer, so it is valid only while the table is held.
    EXPECT_GE(reinterpret_cast<const unsigned char*>(bc[i].BoneId), bytes);
    EXPECT_LT(reinterpret_cast<const unsigned char*>(bc[i].BoneId), bytes + table->GetBufferSize());
    EXPECT_EQ(bc[i].BoneId[0], 0u);
    EXPECT_EQ(bc[i].BoneId[1], 1u);
  }
  // Subsets of the blended mesh are the sets; options lose the optimisation request.
  EXPECT_EQ(blended->GetFVF(), D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1);
  EXPECT_EQ(blended->GetOptions() & D3DXMESHOPT_VERTEXCACHE, 0u);
  // Attribute ids now name bone combination sets.
  EXPECT_EQ(std::vector<DWORD>(blended->AttributeData(), blended->AttributeData() + 4),
            (std::vector<DWORD>{0, 0, 1, 1}));
  EXPECT_EQ(faceRemap, (std::vector<DWORD>{0, 1, 2, 3}));
  // One entry per output vertex: 8 from the 7 skin vertices, with source vertex 3 at outputs 3 and
  // 6 because both sets use it.
  ASSERT_EQ(vremap->GetBufferSize(), 8 * sizeof(DWORD));
  const DWORD* vr = static_cast<const DWORD*>(vremap->GetBufferPointer());
  EXPECT_EQ(std::vector<DWORD>(vr, vr + 8), (std::vector<DWORD>{0, 2, 1, 3, 6, 4, 3, 5}));
  EXPECT_EQ(adjOut[1 * 3 + 1], 2u);  // faces 1 and 2 still share the edge 2-3

  // Weight of slot 0 (Hip); slot 1 (Chest) is implied. Position 3's 0.3/0.3 becomes a half each; position 4
  // hangs on Chest alone; position 5, which no bone moves, follows the last used slot (Chest) too.
  const float expected[8] = {1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f};
  for (int i = 0; i < 8; ++i) {
    float w;
    // Stride 36 bytes: position 12, one weight 4, normal 12, texture coordinate 8; the weight sits
    // at offset 12.
    std::memcpy(&w, blended->VertexData() + i * 36 + 12, 4);
    EXPECT_FLOAT_EQ(w, expected[i]) << "vertex " << i;
  }
  // Positions and normals come along.
  EXPECT_EQ(blended->Position(4), Vec3(0, 1, 0));
  float nz;
  // The normal starts at 16; its z is the third float, at 24.
  std::memcpy(&nz, blended->VertexData() + 4 * 36 + 16 + 8, 4);
  EXPECT_EQ(nz, 1.0f);

  std::vector<UINT> prims;
  // Records the primitives of each draw: each subset is two triangles.
  s.dev->onDraw = [&](const DrawEvent& e) { prims.push_back(e.primitives); };
  blended->DrawSubset(0);
  blended->DrawSubset(1);
  EXPECT_EQ(prims, (std::vector<UINT>{2, 2}));
  table->Release();
  vremap->Release();
  blended->Release();
}

// A row of triangles, each on its own bone: sets fill up to MaxFaceInfl bones and then start anew.
TEST(BlendedMesh, SetsSplitWhenTheirBonesWouldOverflow) {
  Device* dev = CreateNullDevice();
  // Every face gets its own three vertices, so no vertex joins two faces.
  const DWORD faces = 5;
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(faces, faces * 3, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, dev, &mesh), S_OK);
  DWORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  for (DWORD i = 0; i < faces * 3; ++i) idx[i] = i;
  mesh->UnlockIndexBuffer();
  SkinInfo* skin = nullptr;
  // Six bones: two for face 0 and one for each of faces 1 to 4.
  ASSERT_EQ(D3DXCreateSkinInfoFVF(faces * 3, mesh->GetFVF(), faces + 1, &skin), S_OK);
  // Face 0 has bones 0 and 1 (MaxFaceInfl 2); faces 1..4 one bone each (2..5).
  const DWORD f0a[] = {0, 1}, f0b[] = {2};
  const float half[] = {0.5f, 0.5f}, one[] = {1.0f};
  // Bone 0 weighs half on vertices 0 and 1, bone 1 fully on vertex 2, so face 0 carries bones 0
  // and 1.
  skin->SetBoneInfluence(0, 2, f0a, half);
  skin->SetBoneInfluence(1, 1, f0b, one);
  for (DWORD f = 1; f < faces; ++f) {
    DWORD verts[] = {f * 3, f * 3 + 1, f * 3 + 2};
    float w[] = {1, 1, 1};
    skin->SetBoneInfluence(f + 1, 3, verts, w);
  }
  DWORD maxInfl = 0, sets = 0;
  Buffer* table = nullptr;
  Mesh* out = nullptr;
  // Adjacency and remap outputs may be null.
  ASSERT_EQ(skin->ConvertToBlendedMesh(mesh, 0, nullptr, nullptr, nullptr, nullptr, &maxInfl, &sets, &table, &out),
            S_OK);
  EXPECT_EQ(maxInfl, 2u);
  // Set 0 takes face 0 and is full at two bones; face 1 (bone 2) opens set 1 and face 2 (bone 3)
  // fills it; face 3 (bone 4) opens set 2 and face 4 (bone 5) joins it, giving counts 1, 2, 2 and
  // set 2 starting at face 3.
  ASSERT_EQ(sets, 3u);
  const auto* bc = static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer());
  EXPECT_EQ(bc[0].FaceCount, 1u);  // bones 0,1
  EXPECT_EQ(bc[1].FaceCount, 2u);  // bones 2,3
  EXPECT_EQ(bc[2].FaceCount, 2u);  // bones 4,5
  EXPECT_EQ(bc[1].BoneId[0], 2u);
  EXPECT_EQ(bc[1].BoneId[1], 3u);
  EXPECT_EQ(bc[2].FaceStart, 3u);
  table->Release();
  out->Release();
  skin->Release();
  mesh->Release();
  dev->Release();
}

TEST(BlendedMesh, OneBonePerFaceGivesPlainVertices) {
  Device* dev = CreateNullDevice();
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, dev, &mesh), S_OK);
  DWORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  idx[0] = 0, idx[1] = 1, idx[2] = 2;
  mesh->UnlockIndexBuffer();
  SkinInfo* skin = nullptr;
  D3DXCreateSkinInfoFVF(3, mesh->GetFVF(), 1, &skin);
  const DWORD v[] = {0, 1, 2};
  const float w[] = {1, 1, 1};
  skin->SetBoneInfluence(0, 3, v, w);
  DWORD maxInfl = 0, sets = 0;
  Buffer* table = nullptr;
  Mesh* out = nullptr;
  ASSERT_EQ(skin->ConvertToBlendedMesh(mesh, 0, nullptr, nullptr, nullptr, nullptr, &maxInfl, &sets, &table, &out),
            S_OK);
  // One bone per face needs no weight, so the output keeps the input's plain FVF.
  EXPECT_EQ(maxInfl, 1u);
  EXPECT_EQ(out->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  EXPECT_EQ(static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer())->BoneId[0], 0u);
  table->Release();
  out->Release();
  skin->Release();
  mesh->Release();
  dev->Release();
}

TEST(BlendedMesh, RefusesMoreBonesPerFaceThanTheDeviceBlendsAndMismatchedMeshes) {
  Device* dev = CreateNullDevice();
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ | D3DFVF_NORMAL, dev, &mesh), S_OK);
  DWORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  idx[0] = 0, idx[1] = 1, idx[2] = 2;
  mesh->UnlockIndexBuffer();
  SkinInfo* skin = nullptr;
  // Bone b moves vertex b % 3: vertex 0 gets bones 0 and 3, vertex 1 bones 1 and 4, vertex 2 bone
  // 2, so the single face carries five bones.
  D3DXCreateSkinInfoFVF(3, mesh->GetFVF(), 5, &skin);
  for (DWORD b = 0; b < 5; ++b) {
    const DWORD v = b % 3;
    const float w = 0.2f;
    skin->SetBoneInfluence(b, 1, &v, &w);
  }
  DWORD maxInfl = 0, sets = 0;
  Buffer* table = nullptr;
  Mesh* out = nullptr;
  EXPECT_EQ(skin->ConvertToBlendedMesh(mesh, 0, nullptr, nullptr, nullptr, nullptr, &maxInfl, &sets, &table, &out),
            E_FAIL);
  // On failure the outputs stay null.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(table, nullptr);
  SkinInfo* other = nullptr;
  // Made for 4 vertices while the mesh has 3, so conversion returns a negative HRESULT.
  D3DXCreateSkinInfoFVF(4, mesh->GetFVF(), 1, &other);
  EXPECT_LT(other->ConvertToBlendedMesh(mesh, 0, nullptr, nullptr, nullptr, nullptr, &maxInfl, &sets, &table, &out), 0);
  const DWORD bad = 4;
  const float w = 1;
  // Index 4 is outside this skin's vertices 0 to 3.
  EXPECT_LT(other->SetBoneInfluence(0, 1, &bad, &w), 0);
  other->Release();
  skin->Release();
  mesh->Release();
  dev->Release();
}

}  // namespace
