// Cost of one unit per battle frame on the null device: the animation update and the draw, which
// recomputes every frame matrix and every bone matrix each time.
#include <benchmark/benchmark.h>

#include <string>

#include "skinmesh/skinmesh.h"

LPDIRECT3DDEVICE9 lpD3DDevice = nullptr;

namespace {

const std::string kModel = std::string(KALDO_FIXTURE_DIR) + "/x/skin_tree.x";

void BM_UpdateAndDrawUnit(benchmark::State& state) {
  lpD3DDevice = CreateNullDevice();
  {
    SkinMesh model;
    if (FAILED(model.LoadSkinMesh(kModel.c_str()))) state.SkipWithError("model did not load");
    model.SelectAnimetion(ANIM_WALK, PLAY_LOOP);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 10);
    bool flag = false;
    int frame = 0;
    for (auto _ : state) {
      model.UpdateAnimetion(0.015f, &flag, &frame);
      model.DrawSkinMesh(world, "Knight");
      benchmark::DoNotOptimize(model.TrackPosA);
    }
  }
  SafeRelease(lpD3DDevice);
}
BENCHMARK(BM_UpdateAndDrawUnit);

}  // namespace
