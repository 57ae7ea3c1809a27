// Damaged model files: whatever the loader makes of them, loading, playing, drawing and deleting a unit
// model never crashes, and a failed load leaves a model that draws nothing.
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "skinmesh_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Mutate(std::string s, std::mt19937& rng) {
  static const char kBytes[] = "0123456789-.,;{}\" \nAB\xff";
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = kBytes[rng() % (sizeof kBytes - 1)]; break;         // change a byte
      case 1: s.erase(at, 1 + rng() % 16); break;                          // drop a few bytes
      case 2: s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 24)); break;  // repeat a piece
      default: s.resize(at); break;                                        // cut the file short
    }
  }
  return s;
}

TEST_F(SkinMeshTest, DamagedModelFilesNeverCrash) {
  const std::string seeds[] = {ReadFile(SkinFixture("skin_tree.x")), ReadFile(SkinFixture("skin_static.x")),
                               ReadFile(SkinFixture("skin_nobone.x"))};
  std::mt19937 rng(20261214);
  const TempDir dir("kaldo_skin_fuzz");
  const std::string file = dir.File("skin_fuzz.x");
  int loaded = 0, failed = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string damaged = Mutate(seeds[i % 3], rng);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << damaged;
    }
    SkinMesh m;
    const HRESULT hr = m.LoadSkinMesh(file.c_str());
    if (FAILED(hr)) {
      ++failed;
    } else {
      ++loaded;
      ASSERT_NE(m.pFrameRoot, nullptr);
    }
    m.SelectAnimetion(rng() % 6, rng() % 3);
    bool flag = false;
    int frame = 0;
    for (int n = 0; n < 3; ++n) m.UpdateAnimetion(0.015f, &flag, &frame);
    ASSERT_GE(frame, 0);
    m.DrawSkinMesh(Translation(1, 2, 3), (i & 1) ? "ガルデン" : "Knight");
    DWORD blend = 99;
    lpD3DDevice->GetRenderState(D3DRS_VERTEXBLEND, &blend);
    ASSERT_LE(blend, 3u);
  }
  // Both outcomes are exercised.
  EXPECT_GT(loaded, 100);
  EXPECT_GT(failed, 100);
}

}  // namespace
