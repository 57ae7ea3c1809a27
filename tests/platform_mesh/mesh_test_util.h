// Shared helpers of the model tests: a recording allocator and small comparisons.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mesh/anim.h"
#include "platform/mesh/hierarchy.h"
#include "platform/mesh/mesh.h"

// Joins the fixture root, fixed at build time through KALDO_FIXTURE_DIR, with its "x" subfolder;
// the name is appended as given, so pass a bare file name.
inline std::string FixturePath(const char* name) { return std::string(KALDO_FIXTURE_DIR) + "/x/" + name; }

// Reads in binary so line ends arrive untranslated; a file that cannot be opened yields an empty
// string, not an error.
inline std::string ReadFixture(const char* name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds plain frames and containers and writes down every call, so tests can check the order of
// creation, what each call was given, and that everything created was handed back.
class RecordingAllocator : public ID3DXAllocateHierarchy {
 public:
  // The vectors hold what the base container's pointers aim at, so pMaterials and pAdjacency stay
  // valid exactly as long as the container lives.
  struct Container : D3DXMESHCONTAINER {
    std::vector<D3DXMATERIAL> materials;
    std::vector<std::string> textures;  // copied during the call ("" = none)
    std::vector<DWORD> adjacency;
  };

  // One entry per call in call order: "F:" and "C:" for creations, logged even when the call then
  // fails, and "~F:" and "~C:" for destructions, with "(null)" for a missing name.
  std::vector<std::string> log;
  // Creations minus destructions; a failed creation does not count, so zero after teardown means
  // everything made was handed back.
  int live = 0;
  int failFrameAt = -1, failContainerAt = -1;  // call index (0-based) that fails, -1 = never
  HRESULT failStatus = E_OUTOFMEMORY;
  // Count every creation attempt, failed ones included; each is compared before it is incremented,
  // so failFrameAt 0 fails the very first CreateFrame.
  int frames = 0, containers = 0;

  HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
    *out = nullptr;
    log.push_back(std::string("F:") + (name ? name : "(null)"));
    if (frames++ == failFrameAt) return failStatus;
    auto* f = new D3DXFRAME{};
    // The copied name is released with free in DestroyFrame.
    f->Name = name ? strdup(name) : nullptr;
    f->TransformationMatrix = Matrix::Identity();
    ++live;
    *out = f;
    return S_OK;
  }

  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                              const D3DXEFFECTINSTANCE* effects, DWORD numMaterials, const DWORD* adjacency,
                              SkinInfo* skin, D3DXMESHCONTAINER** out) override {
    *out = nullptr;
    log.push_back(std::string("C:") + (name ? name : "(null)"));
    EXPECT_EQ(effects, nullptr);
    if (containers++ == failContainerAt) return failStatus;
    auto* c = new Container{};
    c->Name = name ? strdup(name) : nullptr;
    // The container takes its own reference on the mesh, released in DestroyMeshContainer, so the
    // mesh outlives the loader's reference.
    c->MeshData = *data;
    data->pMesh->AddRef();
    for (DWORD i = 0; i < numMaterials; ++i) {
      c->materials.push_back(materials[i]);
      c->textures.push_back(materials[i].pTextureFilename ? materials[i].pTextureFilename : "");
      // The caller's name pointer may not outlive the call, so its text lives in textures and the
      // stored material points nowhere.
      c->materials.back().pTextureFilename = nullptr;
    }
    c->pMaterials = c->materials.empty() ? nullptr : c->materials.data();
    c->NumMaterials = numMaterials;
    // Expects three adjacency entries per face: a mesh of 4 faces copies 12 DWORDs.
    c->adjacency.assign(adjacency, adjacency + 3 * data->pMesh->GetNumFaces());
    c->pAdjacency = c->adjacency.data();
    c->pSkinInfo = skin;
    if (skin) skin->AddRef();
    ++live;
    *out = c;
    return S_OK;
  }

  HRESULT DestroyFrame(D3DXFRAME* f) override {
    log.push_back(std::string("~F:") + (f->Name ? f->Name : "(null)"));
    free(f->Name);
    delete f;
    --live;
    return S_OK;
  }

  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* base) override {
    // Containers handed back must be ones made by CreateMeshContainer, each of which is a
    // Container.
    auto* c = static_cast<Container*>(base);
    log.push_back(std::string("~C:") + (c->Name ? c->Name : "(null)"));
    free(c->Name);
    SafeRelease(c->MeshData.pMesh);
    SafeRelease(c->pSkinInfo);
    delete c;
    --live;
    return S_OK;
  }
};

// Fails as soon as any of the 16 elements differs by more than tol.
inline bool MatrixNear(const Matrix& a, const Matrix& b, float tol = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tol) return false;
  return true;
}

// Row-major text with rows separated by "| ", for failure messages.
inline std::string MatrixText(const Matrix& m) {
  std::string s;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) s += std::to_string(m.m[r][c]) + " ";
    s += "| ";
  }
  return s;
}
