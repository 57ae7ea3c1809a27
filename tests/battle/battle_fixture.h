// A battle with nothing loaded, on a field the test builds, with a null device for the models.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "battle/battle.h"
#include "platform/mesh/mesh.h"
#include "skinmesh/skinmesh.h"
#include "tests/support/temp_dir.h"

class TestBattle : public Battle {
 public:
  TestBattle() = default;
  ~TestBattle() override {
    // What the battle's own end frees, as the test's set-up and actions may have left it.
    FreeUnits();
    FreeSkillTable();
    FreeEffectPoints(&Atk);
    if (TreeMesh.lpMesh) TreeMesh.lpMesh->Release();
  }

  // Units on the flat field: heroes and enemies as given, live, standing still.
  void SetUnits(std::initializer_list<CHARDATA_2> units) {
    CharNum = static_cast<int>(units.size());
    lpCharData = new CHARDATA_2[CharNum];
    int i = 0;
    for (const CHARDATA_2& u : units) lpCharData[i++] = u;
  }

  // A square trunk 2 units wide from y = -2 to 8, centred on its position: the tree model of the tests.
  void MakeTree() {
    Mesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(12, 8, 0, D3DFVF_XYZ, nullptr, &mesh), S_OK);
    Vec3* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    for (int i = 0; i < 8; ++i)
      v[i] = Vec3((i & 1) ? 1.0f : -1.0f, (i & 2) ? 8.0f : -2.0f, (i & 4) ? 1.0f : -1.0f);
    mesh->UnlockVertexBuffer();
    static const DWORD kFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                        {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    DWORD* idx = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
    for (int f = 0; f < 12; ++f)
      for (int k = 0; k < 3; ++k) idx[f * 3 + k] = kFaces[f][k];
    mesh->UnlockIndexBuffer();
    TreeMesh.lpMesh = mesh;
  }

  void AddTree(float x, float z) { TreePos[TreeNum++] = D3DXVECTOR3(x, 0.0f, z); }
};

inline CHARDATA_2 Unit(float x, float z, bool enemy, float move = 12.0f, bool live = true) {
  CHARDATA_2 u;
  u.Pos = D3DXVECTOR3(x, 0.0f, z);
  u.EnemyFlg = enemy ? 1 : 0;
  u.LiveFlg = live ? 1 : 0;
  u.MOVE = move;
  return u;
}

// A square fence of half side `half` around the area's centre, bottom -1 and top 2.5, the way the data
// files draw their areas.
inline void SquareArea(ATK* atk, float half, float reach, int range, int16_t type) {
  const float c[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int q = 0; q < 4; ++q) {
    const float* a = c[q];
    const float* b = c[(q + 1) % 4];
    atk->AreaVtx[q * 4 + 0].Pos = D3DXVECTOR3(a[0], 2.5f, a[1]);
    atk->AreaVtx[q * 4 + 1].Pos = D3DXVECTOR3(b[0], 2.5f, b[1]);
    atk->AreaVtx[q * 4 + 2].Pos = D3DXVECTOR3(b[0], -1.0f, b[1]);
    atk->AreaVtx[q * 4 + 3].Pos = D3DXVECTOR3(a[0], -1.0f, a[1]);
  }
  atk->AreaQuadNum = 4;
  atk->AreaRange = range;
  atk->AreaOffset = D3DXVECTOR3(0.0f, 0.0f, reach);
  atk->AtkType = type;
  atk->ReAimFlg = true;
}

// Runs the test in a directory of its own, holding only the files it writes.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    temp_.emplace("battle_test");
    dir_ = temp_->Path();
    std::filesystem::create_directory(dir_ / "DATA");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(home_.c_str()), 0);
    temp_.reset();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::optional<TempDir> temp_;
  std::filesystem::path home_, dir_;
};
