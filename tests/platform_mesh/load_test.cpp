#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mesh_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_device.h"
#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"

namespace {

struct Loaded {
  RecordingDevice* dev = new RecordingDevice;
  Buffer* adjacency = nullptr;
  Buffer* materials = nullptr;
  Buffer* effects = nullptr;
  DWORD numMaterials = 99;
  Mesh* mesh = nullptr;
  HRESULT hr;
  explicit Loaded(const char* file) {
    hr = D3DXLoadMeshFromXA(file, D3DXMESH_MANAGED, dev, &adjacency, &materials, &effects, &numMaterials, &mesh);
  }
  ~Loaded() {
    SafeRelease(adjacency);
    SafeRelease(materials);
    SafeRelease(effects);
    SafeRelease(mesh);
    dev->Release();
  }
  const D3DXMATERIAL* Mat(int i) const { return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) + i; }
};

TEST(StaticLoad, MaterialsInFileOrderWithTextureNamesKept) {
  Loaded l("x/static_scene.x");
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.numMaterials, 3u);
  // First mesh: Red (by reference) then the inline blue one; then the second mesh's Green.
  EXPECT_EQ(l.Mat(0)->MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(l.Mat(0)->MatD3D.Power, 8.0f);
  EXPECT_EQ(l.Mat(0)->MatD3D.Specular.g, 0.5f);
  EXPECT_EQ(l.Mat(0)->MatD3D.Emissive.b, 0.3f);
  // Ambient is left for the caller to decide.
  EXPECT_EQ(l.Mat(0)->MatD3D.Ambient.r, 0.0f);
  EXPECT_STREQ(l.Mat(0)->pTextureFilename, "BMP\\Red.PNG.");
  EXPECT_EQ(l.Mat(1)->MatD3D.Diffuse.b, 1.0f);
  EXPECT_EQ(l.Mat(1)->MatD3D.Diffuse.a, 0.5f);
  EXPECT_EQ(l.Mat(1)->pTextureFilename, nullptr);
  EXPECT_EQ(l.Mat(2)->MatD3D.Diffuse.g, 1.0f);
  EXPECT_STREQ(l.Mat(2)->pTextureFilename, "tex/green.bmp");
  ASSERT_NE(l.effects, nullptr);
  EXPECT_EQ(l.effects->GetBufferSize(), 3 * sizeof(D3DXEFFECTINSTANCE));
}

TEST(StaticLoad, OneSubsetPerMaterialWithFrameTransformsApplied) {
  Loaded l("x/static_scene.x");
  ASSERT_EQ(l.hr, S_OK);
  Mesh* m = l.mesh;
  EXPECT_EQ(m->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  ASSERT_EQ(m->GetNumFaces(), 4u);  // the quad became two triangles
  const DWORD* attr = m->AttributeData();
  EXPECT_EQ(attr[0], 1u);  // quad: material 1
  EXPECT_EQ(attr[1], 1u);
  EXPECT_EQ(attr[2], 0u);  // triangle: material 0 (Red)
  EXPECT_EQ(attr[3], 2u);  // second mesh: its own material after the first mesh's
  // Fan triangulation of the quad 0,1,2,3.
  const DWORD* idx = m->IndexData();
  EXPECT_EQ(std::vector<DWORD>(idx, idx + 6), (std::vector<DWORD>{0, 1, 2, 0, 2, 3}));
  // First mesh moved by (10,0,0); second by its frame (scale 2, up 5) and then its parent's.
  EXPECT_EQ(m->Position(2), Vec3(11, 1, 0));
  const DWORD t = idx[9 + 1];
  EXPECT_EQ(m->Position(t), Vec3(10, 7, 0));
  // Normals are turned, not scaled.
  const float* v = reinterpret_cast<const float*>(m->VertexData() + static_cast<size_t>(t) * 32);
  EXPECT_FLOAT_EQ(v[5], -1.0f);
  // Texture coordinates follow the positions.
  const float* v4 = reinterpret_cast<const float*>(m->VertexData() + 4 * 32);
  EXPECT_EQ(v4[6], 0.5f);
  EXPECT_EQ(v4[7], 0.5f);

  // Each subset draws its own faces only.
  std::vector<UINT> prims;
  l.dev->onDraw = [&](const DrawEvent& e) { prims.push_back(e.primitives); };
  for (DWORD i = 0; i < l.numMaterials; ++i) m->DrawSubset(i);
  EXPECT_EQ(prims, (std::vector<UINT>{1, 2, 1}));
}

TEST(StaticLoad, AdjacencyLinksTrianglesSharingAnEdge) {
  Loaded l("x/static_scene.x");
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.adjacency->GetBufferSize(), 4 * 3 * sizeof(DWORD));
  const DWORD* a = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
  // Triangle 0 (0,1,2) meets triangle 1 (0,2,3) across edge 2-0; triangle 1 meets 2 (3,2,4) across 2-3.
  EXPECT_EQ(a[0 * 3 + 2], 1u);
  EXPECT_EQ(a[1 * 3 + 0], 0u);
  EXPECT_EQ(a[1 * 3 + 1], 2u);
  EXPECT_EQ(a[0 * 3 + 0], 0xFFFFFFFFu);
  // Separate meshes are never neighbours.
  for (int e = 0; e < 3; ++e) EXPECT_EQ(a[3 * 3 + e], 0xFFFFFFFFu);
}

TEST(StaticLoad, FileWithoutMaterialsGivesNoneAndComputedNormals) {
  Loaded l("x/plain_triangle.x");
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.numMaterials, 0u);
  EXPECT_EQ(l.materials, nullptr);
  EXPECT_EQ(l.effects, nullptr);
  ASSERT_EQ(l.mesh->GetNumFaces(), 1u);
  EXPECT_EQ(l.mesh->AttributeData()[0], 0u);
  const float* v = reinterpret_cast<const float*>(l.mesh->VertexData());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[i * 8 + 3], 0.0f);
    EXPECT_FLOAT_EQ(v[i * 8 + 5], -1.0f);  // faces the viewer for a clockwise triangle
  }
}

TEST(StaticLoad, GamePathsAreResolved) {
  Loaded l("X\\WALLS.X");
  EXPECT_EQ(l.hr, S_OK);
}

TEST(StaticLoad, MissingFileFailsWithEveryOutputCleared) {
  Loaded l("x/no_such_model.x");
  EXPECT_LT(l.hr, 0);
  EXPECT_EQ(l.mesh, nullptr);
  EXPECT_EQ(l.materials, nullptr);
  EXPECT_EQ(l.adjacency, nullptr);
  EXPECT_EQ(l.effects, nullptr);
  EXPECT_EQ(l.numMaterials, 0u);
}

// A pipe, a device, a folder or a huge file in place of a model, loaded or parsed ahead: refused at once,
// one line naming the file and what is there.
TEST(StaticLoad, WhatIsNotAModelFileIsRefusedAtOnceSayingWhatItIs) {
  TempDir dir;
  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".x");
    ASSERT_TRUE(MakeSpecialFile(c.kind, path));
    WithinSeconds(10, c.name, [&] {
      LogCapture log;
      PrefetchModelFiles({path});
      for (int i = 0; i < 2; ++i) {
        Loaded l(path.c_str());
        EXPECT_LT(l.hr, 0);
        EXPECT_EQ(l.mesh, nullptr);
      }
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0], "kaldo: model \"" + path + "\": " + c.reason + (c.kind == SpecialFile::Huge ? " 33554432 this kind of file may have" : ""));
    });
  }
}

TEST(StaticLoad, SplitVerticesWhereAPositionHasSeveralNormals) {
  Loaded l("x/bones2.x");
  ASSERT_EQ(l.hr, S_OK);
  // Six positions, position 2 used with two normals: seven vertices.
  ASSERT_EQ(l.mesh->GetNumVertices(), 7u);
  EXPECT_EQ(l.mesh->Position(6), Vec3(0, 1, 0));
  const float* v = reinterpret_cast<const float*>(l.mesh->VertexData());
  EXPECT_EQ(v[2 * 8 + 5], -1.0f);
  EXPECT_EQ(v[6 * 8 + 5], 1.0f);
  EXPECT_EQ(l.mesh->IndexData()[6], 6u);  // third triangle starts at the split copy
}

TEST(StaticLoad, VertexColoursAddADiffuseElement) {
  const std::string text =
      "xof 0302txt 0032\n"
      "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;\n"
      " MeshVertexColors { 1; 1; 1.0; 0.0; 0.0; 0.5;;; } }\n";
  Mesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_MANAGED, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, &mesh),
            S_OK);
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  D3DCOLOR c0, c1;
  std::memcpy(&c0, mesh->VertexData() + 24, 4);
  std::memcpy(&c1, mesh->VertexData() + 36 + 24, 4);
  EXPECT_EQ(c0, 0xFFFFFFFFu);  // no colour given: white
  EXPECT_EQ(c1, 0x80FF0000u);
  mesh->Release();
}

}  // namespace

namespace {

// A model file rewritten between two loads: the second load reads what the file now holds, while loading
// the same contents again gives the same mesh (parsed models are kept by their contents).
TEST(StaticLoad, ReloadFollowsTheFileNotAnEarlierParse) {
  const TempDir dir("kaldo_reload");
  const std::string file = dir.File("reload_test.x");
  const char* path = file.c_str();
  auto write = [path](const char* body) {
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("xof 0303txt 0032\n", f);
    std::fputs(body, f);
    std::fclose(f);
  };
  const char* triangle = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  const char* quad = "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n";
  write(triangle);
  DWORD faces[3] = {};
  {
    Loaded l(path);
    ASSERT_EQ(l.hr, S_OK);
    faces[0] = l.mesh->GetNumFaces();
  }
  write(quad);
  {
    Loaded l(path);
    ASSERT_EQ(l.hr, S_OK);
    faces[1] = l.mesh->GetNumFaces();
  }
  write(triangle);
  {
    Loaded l(path);
    ASSERT_EQ(l.hr, S_OK);
    faces[2] = l.mesh->GetNumFaces();
  }
  EXPECT_EQ(faces[0], 1u);
  EXPECT_EQ(faces[1], 2u);
  EXPECT_EQ(faces[2], 1u);
}

// Models parsed ahead on another thread load exactly as without it: the same mesh, the same failures
// logged by the load itself, and a file rewritten after the prefetch loads as it now is.
TEST(StaticLoad, PrefetchedModelsLoadAsWithout) {
  const TempDir dir("kaldo_prefetch");
  const std::string rewritten = dir.File("prefetch_test.x"), broken = dir.File("broken_test.x");
  auto write = [](const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  write(rewritten, "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  write(broken, "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;; }\n");
  struct Result {
    HRESULT hr;
    std::vector<unsigned char> vertices;
    std::vector<std::string> log;
  };
  auto load = [](const std::string& path) {
    LogCapture log;
    Loaded l(path.c_str());
    Result r{l.hr, {}, {}};
    if (l.mesh) r.vertices.assign(l.mesh->VertexData(), l.mesh->VertexData() + l.mesh->GetNumVertices() * 32);
    r.log = log.Lines();
    return r;
  };
  const std::vector<std::string> files = {"x/static_scene.x", "x/no_such_model.x", broken};
  std::vector<Result> plain;
  for (const std::string& f : files) plain.push_back(load(f));
  PrefetchModelFiles({files[0], files[1], files[2], rewritten});
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const Result r = load(files[i]);
    EXPECT_EQ(r.hr, plain[i].hr);
    EXPECT_EQ(r.vertices, plain[i].vertices);
    EXPECT_EQ(r.log, plain[i].log);
  }
  EXPECT_EQ(plain[0].hr, S_OK);
  EXPECT_EQ(plain[1].log.size(), 1u);
  EXPECT_EQ(plain[2].log.size(), 1u);
  write(rewritten, "xof 0303txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n");
  {
    Loaded l(rewritten.c_str());
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_EQ(l.mesh->GetNumFaces(), 2u);
  }
}

}  // namespace
