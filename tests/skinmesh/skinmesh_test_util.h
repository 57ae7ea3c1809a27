// Shared set-up of the unit model tests: a null device as the program's device and the fixture models.
// The tree model's first material names "skin_tex.bmp", a 2 x 2 fixture in the working directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "skinmesh/skinmesh.h"
#include "tests/support/recording_device.h"

inline std::string SkinFixture(const char* name) { return std::string(KALDO_FIXTURE_DIR) + "/x/" + name; }

class SkinMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove("skin_missing.bmp");
    lpD3DDevice = new RecordingDevice;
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
