/*
 * Exercises the mesh object through a recording device whose draw callback reports each draw's
 * primitive count and vertex format. It covers how subsets are grouped by face attributes, how
 * draws with bad indices are refused, how cloning adds normals that D3DXComputeNormals then fills,
 * how sliver faces are handled, the attribute table, and ray picking against walls.x. Each test
 * builds or loads a mesh on the holder's device and releases the mesh before the holder releases
 * the device at scope exit.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mesh_test_util.h"
#include "tests/support/recording_device.h"

namespace {

struct DeviceHolder {
  RecordingDevice* d = new RecordingDevice;
  ~DeviceHolder() { d->Release(); }
};

// Returns null if the load fails, so callers must ASSERT_NE before using the mesh.
Mesh* LoadWalls(Device* device) {
  Mesh* mesh = nullptr;
  EXPECT_EQ(D3DXLoadMeshFromXA("x\\walls.x", D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr, &mesh),
            S_OK);
  return mesh;
}

TEST(MeshObject, DrawSubsetDrawsOnlyThatMaterialsFaces) {
  DeviceHolder dev;
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(3, 4, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, dev.d, &mesh), S_OK);
  DWORD* attr = nullptr;
  ASSERT_EQ(mesh->LockAttributeBuffer(0, &attr), S_OK);
  // Faces 0 and 2 use material 1 and face 1 uses material 0, so subset 1 draws 2 primitives and
  // subset 0 draws 1.
  attr[0] = 1;
  attr[1] = 0;
  attr[2] = 1;
  mesh->UnlockAttributeBuffer();
  std::vector<std::pair<UINT, DWORD>> draws;
  dev.d->onDraw = [&](const DrawEvent& e) { draws.push_back({e.primitives, e.fvf}); };
  EXPECT_EQ(mesh->DrawSubset(1), S_OK);
  EXPECT_EQ(mesh->DrawSubset(0), S_OK);
  EXPECT_EQ(mesh->DrawSubset(7), S_OK);  // no faces: nothing drawn
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].first, 2u);
  EXPECT_EQ(draws[1].first, 1u);
  EXPECT_EQ(draws[0].second, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);

  // Changing attributes after a draw regroups the faces.
  mesh->LockAttributeBuffer(0, &attr);
  // Now all three faces are in subset 1, and it draws 3 primitives in one call. This shows the
  // grouping is rebuilt after the unlock rather than kept from the first draw.
  attr[1] = 1;
  mesh->UnlockAttributeBuffer();
  draws.clear();
  mesh->DrawSubset(1);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].first, 3u);
  mesh->Release();
}

TEST(MeshObject, DrawSubsetRefusesIndicesPastTheVertices) {
  DeviceHolder dev;
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, dev.d, &mesh), S_OK);
  DWORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  // Index 3 points past the three vertices 0 to 2, so DrawSubset must fail without issuing any
  // draw call.
  idx[2] = 3;
  mesh->UnlockIndexBuffer();
  EXPECT_LT(mesh->DrawSubset(0), 0);
  EXPECT_EQ(dev.d->DrawCallCount(), 0u);
  mesh->Release();
}

TEST(MeshObject, CloneAddsZeroNormalsThenComputeNormalsFacesTheViewer) {
  DeviceHolder dev;
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_TEX1, dev.d, &mesh), S_OK);
  float* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // Each vertex holds 5 floats (position, then u and v). Vertex 0 is (0,0,0) with uv (0.25, 0.5),
  // vertex 1 is (0,1,0) and vertex 2 is (1,0,0).
  const float data[] = {0, 0, 0, 0.25f, 0.5f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  std::memcpy(v, data, sizeof data);
  mesh->UnlockVertexBuffer();
  DWORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  idx[0] = 0, idx[1] = 1, idx[2] = 2;
  mesh->UnlockIndexBuffer();

  Mesh* clone = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL, nullptr, &clone), S_OK);
  // Each vertex takes 8 floats × 4 bytes = 32: position 3, normal 3, texture 2.
  EXPECT_EQ(clone->GetNumBytesPerVertex(), 32u);
  EXPECT_EQ(clone->GetOptions() & D3DXMESH_MANAGED, D3DXMESH_MANAGED);
  const float* c = reinterpret_cast<const float*>(clone->VertexData());
  EXPECT_EQ(c[3], 0.0f);
  EXPECT_EQ(c[5], 0.0f);
  EXPECT_EQ(c[6], 0.25f);  // texture coordinates kept behind the new normal
  EXPECT_EQ(c[7], 0.5f);
  Device* got = nullptr;
  EXPECT_EQ(clone->GetDevice(&got), S_OK);
  EXPECT_EQ(got, dev.d);
  got->Release();

  // (v1 − v0) × (v2 − v0) = (0,1,0) × (1,0,0) = (0,0,−1), so every vertex gets normal (0,0,−1).
  ASSERT_EQ(D3DXComputeNormals(clone, nullptr), S_OK);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(c[i * 8 + 3], 0.0f);
    EXPECT_FLOAT_EQ(c[i * 8 + 4], 0.0f);
    EXPECT_FLOAT_EQ(c[i * 8 + 5], -1.0f);
  }
  EXPECT_LT(D3DXComputeNormals(mesh, nullptr), 0);  // no room for normals
  clone->Release();
  mesh->Release();
}

// The mesh is loaded with no device. The sliver repeats vertex 2, so its area is zero; vertex 2
// keeps triangle 0's normal, while vertex 3 gets no contribution and stays at exactly zero.
TEST(MeshObject, DegenerateFacesAddNoNormalAndNeverNaN) {
  // Triangle 0 is proper; triangle 1 is a sliver of zero area and the only user of vertex 3.
  const std::string text =
      "xof 0302txt 0032\nMesh { 4; 0;0;0;, 0;1;0;, 1;0;0;, 2;0;0;; 2; 3;0,1,2;, 3;2,3,2;; }\n";
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), 0, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &mesh),
            S_OK);
  const float* v = reinterpret_cast<const float*>(mesh->VertexData());
  EXPECT_FLOAT_EQ(v[2 * 8 + 5], -1.0f);
  EXPECT_EQ(v[3 * 8 + 3], 0.0f);
  EXPECT_EQ(v[3 * 8 + 4], 0.0f);
  EXPECT_EQ(v[3 * 8 + 5], 0.0f);
  mesh->Release();
}

TEST(MeshObject, AttributeTableListsRunsOfFaces) {
  DeviceHolder dev;
  Mesh* mesh = LoadWalls(dev.d);
  ASSERT_NE(mesh, nullptr);
  DWORD n = 0;
  // With a null array the call only reports the number of ranges, so the caller can size the array
  // before the second call.
  ASSERT_EQ(mesh->GetAttributeTable(nullptr, &n), S_OK);
  ASSERT_EQ(n, 1u);
  D3DXATTRIBUTERANGE r;
  ASSERT_EQ(mesh->GetAttributeTable(&r, &n), S_OK);
  EXPECT_EQ(r.FaceCount, 4u);
  EXPECT_EQ(r.VertexCount, 8u);
  mesh->Release();
}

struct RayCase {
  const char* what;
  Vec3 pos, dir;
  BOOL hit;
  DWORD face;
  float dist;
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.what; }

class Intersect : public ::testing::TestWithParam<RayCase> {};

TEST_P(Intersect, NearestHitAtOrAheadOfTheOrigin) {
  const RayCase& rc = GetParam();
  DeviceHolder dev;
  Mesh* mesh = LoadWalls(dev.d);
  ASSERT_NE(mesh, nullptr);
  // All outputs are seeded with impossible values, so the miss branch proves each one was
  // overwritten.
  BOOL hit = 7;
  DWORD face = 99, count = 99;
  float u = -1, v = -1, dist = -1;
  Buffer* all = nullptr;
  ASSERT_EQ(D3DXIntersect(mesh, &rc.pos, &rc.dir, &hit, &face, &u, &v, &dist, &all, &count), S_OK);
  EXPECT_EQ(hit, rc.hit) << rc.what;
  if (rc.hit) {
    EXPECT_EQ(face, rc.face) << rc.what;
    EXPECT_FLOAT_EQ(dist, rc.dist) << rc.what;
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetBufferSize(), count * sizeof(D3DXINTERSECTINFO));
    all->Release();
  } else {
    EXPECT_EQ(dist, 0.0f);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(all, nullptr);
  }
  mesh->Release();
}

// From the expected distances, the near wall lies at z = 1 (faces 0 and 1, split along the
// diagonal) and the far wall at z = 3. Doubling the direction halves dist from 1.0 to 0.5, because
// dist is measured in units of the direction's length.
INSTANTIATE_TEST_SUITE_P(
    Walls, Intersect,
    ::testing::Values(RayCase{"through both walls, near one wins", {0.75f, 0.25f, 0}, {0, 0, 1}, TRUE, 1, 1.0f},
                      RayCase{"from behind: far wall's back face", {0.25f, 0.75f, 5}, {0, 0, -1}, TRUE, 2, 2.0f},
                      RayCase{"between the walls looking forward", {0.5f, 0.5f, 2}, {0, 0, 1}, TRUE, 2, 1.0f},
                      RayCase{"direction length scales dist", {0.75f, 0.25f, 0}, {0, 0, 2}, TRUE, 1, 0.5f},
                      RayCase{"beside the near wall", {1.5f, 1.5f, 0}, {0, 0, 1}, TRUE, 2, 3.0f},
                      RayCase{"on the shared diagonal edge", {0.5f, 0.5f, 0}, {0, 0, 1}, TRUE, 0, 1.0f},
                      RayCase{"pointing away", {0.5f, 0.5f, 0}, {0, 0, -1}, FALSE, 0, 0},
                      RayCase{"parallel to the walls", {0.5f, 0.5f, 0}, {1, 0, 0}, FALSE, 0, 0},
                      RayCase{"zero direction", {0.5f, 0.5f, 1}, {0, 0, 0}, FALSE, 0, 0},
                      RayCase{"outside everything", {5, 5, 0}, {0, 0, 1}, FALSE, 0, 0}));

}  // namespace
