// Shared set-up of the unit model tests: a null device as the program's device, the fixture models, and
// a texture file in the working directory for the material that names one.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "skinmesh/skinmesh.h"

inline std::string SkinFixture(const char* name) { return std::string(KALDO_FIXTURE_DIR) + "/x/" + name; }

// A 2 x 2 24-bit BMP, the texture the tree model's first material names.
inline void WriteTextureFile(const char* path) {
  unsigned char bmp[54 + 16] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(2, sizeof bmp);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, 16);
  for (int i = 54; i < 70; ++i) bmp[i] = 0x80;
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bmp, 1, sizeof bmp, f);
  std::fclose(f);
}

class SkinMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTextureFile("skin_tex.bmp");
    std::remove("skin_missing.bmp");
    lpD3DDevice = CreateNullDevice();
  }
  void TearDown() override {
    model.reset();
    SafeRelease(lpD3DDevice);
  }

  // Loads a fixture into `model`, returning the load status.
  HRESULT Load(const char* fixture) {
    model = std::make_unique<SkinMesh>();
    return model->LoadSkinMesh(SkinFixture(fixture).c_str());
  }

  D3DXFRAME_DERIVED* Frame(const char* name) const {
    return static_cast<D3DXFRAME_DERIVED*>(D3DXFrameFind(model->pFrameRoot, name));
  }
  // The n-th mesh container of a frame.
  D3DXMESHCONTAINER_DERIVED* Container(const char* frame, int n = 0) const {
    D3DXMESHCONTAINER* mc = Frame(frame)->pMeshContainer;
    while (mc && n-- > 0) mc = mc->pNextMeshContainer;
    return static_cast<D3DXMESHCONTAINER_DERIVED*>(mc);
  }

  std::unique_ptr<SkinMesh> model;
};

inline D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

inline void ExpectVecNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

inline void ExpectMatNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float tol = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), want(r, c), tol) << "row " << r << " col " << c;
}
