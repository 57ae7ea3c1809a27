// The battle's cost: one whole frame (update and the full field with nine animated units, all four heroes on
// normal) on the OpenGL device offscreen and on the null device, and the building of a battle.
// Run from anywhere: it works in the game's data folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"

namespace {

const BYTE kAllHeroes[4] = {1, 1, 1, 1};

// The device the benchmark draws on, with the shell's start-up state.
bool OpenDevice(bool gl) {
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  App = CApp();
  if (!gl) {
    lpD3DDevice = CreateNullDevice();
  } else {
    HostConfig config;
    config.headless = true;
    config.paced = false;
    if (!HostInit(config)) return false;
    App.hWnd = CreateGameWindow("bench", 800, 600, WndFunc);
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    if (!App.hWnd || FAILED(CreateDeviceForWindow(App.hWnd, &params, &lpD3DDevice))) return false;
  }
  lpD3DDevice->SetPacing(false);
  SetStartupDeviceState(lpD3DDevice);
  return true;
}

void CloseDevice(bool gl) {
  if (App.lpScene) {
    static_cast<Battle*>(App.lpScene)->GameEnd();
    delete App.lpScene;
  }
  SafeRelease(lpD3DDevice);
  if (gl) {
    if (App.hWnd) DestroyGameWindow(App.hWnd);
    HostShutdown();
  }
  App = CApp();
}

void BattleFrame(benchmark::State& state, bool gl) {
  if (!OpenDevice(gl)) {
    state.SkipWithError("no device");
    CloseDevice(gl);
    return;
  }
  App.lpScene = StartBattleDirectly(&App, kAllHeroes, 0, MODE_NORMAL);
  auto* b = static_cast<Battle*>(App.lpScene);
  // The selection phase: the field with the ground pointer, every unit animating.
  b->Phase = PHASE_SELECT;
  b->Camera = CAMERA_CURSOR;
  for (int i = 0; i < 5; ++i) App.Run();
  for (auto _ : state) App.Run();
  state.counters["draws/frame"] =
      static_cast<double>(lpD3DDevice->DrawCallCount()) / static_cast<double>(lpD3DDevice->FrameCount());
  CloseDevice(gl);
}

void BM_BattleFrameGL(benchmark::State& state) { BattleFrame(state, true); }
void BM_BattleFrameNull(benchmark::State& state) { BattleFrame(state, false); }

void BM_BattleConstruction(benchmark::State& state) {
  OpenDevice(false);
  for (auto _ : state) {
    auto* b = static_cast<Battle*>(StartBattleDirectly(&App, kAllHeroes, 0, MODE_NORMAL));
    state.PauseTiming();
    b->GameEnd();
    delete b;
    state.ResumeTiming();
  }
  CloseDevice(false);
}

}  // namespace

BENCHMARK(BM_BattleFrameGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BattleFrameNull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleConstruction)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  if (chdir(KALDO_DATA_DIR) != 0) {
    std::perror(KALDO_DATA_DIR);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
