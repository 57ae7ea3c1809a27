// The battle's cost: one whole frame (update and the full field with nine animated units, all four heroes on
// normal) on the OpenGL device offscreen and on the null device, in selection, with every effect slot busy
// and on the status screen; the building of a battle; and the start of a battle up to its first frame on
// screen (textures uploaded), first and second in one run, with the peak memory of the process; and the
// resident memory after one battle and after ten.
// Run from anywhere: it works in the game's data folder. LP_NUM_THREADS=0 gives single-threaded llvmpipe.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"

namespace {

const BYTE kAllHeroes[4] = {1, 1, 1, 1};

// The device the benchmark draws on, in the shell's start-up state: the program's own window and device,
// or the null device.
bool OpenDevice(bool gl) {
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  App = CApp();
  if (!gl) {
    lpD3DDevice = CreateNullDevice();
    lpD3DDevice->SetPacing(false);
    SetStartupDeviceState(lpD3DDevice);
    return true;
  }
  HostConfig config;
  config.headless = true;
  config.fullscreen = false;
  config.paced = false;
  return HostInit(config) && OpenGameDisplay(1);
}

void CloseDevice(bool gl) {
  if (App.lpScene) {
    static_cast<Battle*>(App.lpScene)->GameEnd();
    delete App.lpScene;
  }
  EndGame();
  if (gl) {
    if (App.hWnd) DestroyGameWindow(App.hWnd);
    HostShutdown();
  }
  App = CApp();
}

enum class Screen { Select, Effects, Status };

// Keeps every effect slot running: bursts of particles spread over the field.
void FillEffects(Battle* b) {
  for (UINT i = 0; i < EFFECT_SLOT_NUM; ++i) {
    if (b->Effect.lpEffect[i]) continue;
    const D3DXVECTOR3 at(40.0f + 20.0f * static_cast<float>(i % 6), 5.0f, 40.0f + 25.0f * static_cast<float>(i / 6));
    b->Effect.InitEffect(b->lpEffectTex, D3DXVECTOR2(1024.0f, 1024.0f), D3DXVECTOR2(0.0f, 0.0f),
                         D3DXVECTOR2(64.0f, 64.0f), at, at, i, EK_SPREAD_0);
  }
}

void BattleFrame(benchmark::State& state, bool gl, Screen screen) {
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
  if (screen == Screen::Status) b->Phase = PHASE_STATUS;
  const uint64_t frames = lpD3DDevice->FrameCount(), draws = lpD3DDevice->DrawCallCount();
  for (auto _ : state) {
    if (screen == Screen::Effects) FillEffects(b);
    App.Run();
  }
  state.counters["draws/frame"] = static_cast<double>(lpD3DDevice->DrawCallCount() - draws) /
                                  static_cast<double>(lpD3DDevice->FrameCount() - frames);
  CloseDevice(gl);
}

void BM_BattleFrameGL(benchmark::State& state) { BattleFrame(state, true, Screen::Select); }
void BM_BattleFrameGLEffects(benchmark::State& state) { BattleFrame(state, true, Screen::Effects); }
void BM_BattleFrameGLStatus(benchmark::State& state) { BattleFrame(state, true, Screen::Status); }
void BM_BattleFrameNull(benchmark::State& state) { BattleFrame(state, false, Screen::Select); }

// <chrono> does not build with the game's Shift-JIS literals; these are the same clocks.
double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's page faults so far (first touches of memory, mostly: each costs the kernel a page).
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// A line of the process's status ("VmHWM:" the peak resident memory so far, "VmRSS:" now), in MB.
double StatusMb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0.0;
  char line[256];
  const size_t keyLength = std::strlen(key);
  double kb = 0.0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, keyLength) == 0) kb = std::atof(line + keyLength);
  std::fclose(f);
  return kb / 1024.0;
}

// From the start of the battle's building to its first frame finished on screen, with everything that
// frame uploads; the first battle of the run, then a second one. The read-back waits for the drawing.
void BM_BattleStart(benchmark::State& state) {
  if (!OpenDevice(true)) {
    state.SkipWithError("no device");
    CloseDevice(true);
    return;
  }
  std::vector<double> wall, cpu, faults;
  std::vector<uint32_t> pixels;
  for (auto _ : state) {
    const double t0 = Seconds(CLOCK_MONOTONIC), c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), f0 = PageFaults();
    App.lpScene = StartBattleDirectly(&App, kAllHeroes, 0, MODE_NORMAL);
    App.Run();
    lpD3DDevice->ReadBackBuffer(&pixels);
    wall.push_back((Seconds(CLOCK_MONOTONIC) - t0) * 1000.0);
    cpu.push_back((Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1000.0);
    faults.push_back(PageFaults() - f0);
    for (int i = 0; i < 30; ++i) App.Run();  // a little of the battle, for its memory
    state.PauseTiming();
    static_cast<Battle*>(App.lpScene)->GameEnd();
    delete App.lpScene;
    App.lpScene = nullptr;
    state.ResumeTiming();
  }
  if (wall.size() >= 2) {
    state.counters["first_ms"] = wall[0];
    state.counters["first_cpu_ms"] = cpu[0];
    state.counters["second_ms"] = wall[1];
    state.counters["second_cpu_ms"] = cpu[1];
    state.counters["first_page_faults"] = faults[0];
    state.counters["second_page_faults"] = faults[1];
  }
  state.counters["peak_rss_MB"] = StatusMb("VmHWM:");
  CloseDevice(true);
}

// Ten battles one after the other in one run, each started, played for 30 frames and ended as the game
// ends it: the resident memory after the first battle's end and after the tenth's.
void BM_TenBattles(benchmark::State& state) {
  if (!OpenDevice(true)) {
    state.SkipWithError("no device");
    CloseDevice(true);
    return;
  }
  double afterOne = 0.0, afterTen = 0.0;
  for (auto _ : state) {
    for (int n = 1; n <= 10; ++n) {
      App.lpScene = StartBattleDirectly(&App, kAllHeroes, 0, MODE_NORMAL);
      for (int i = 0; i < 30; ++i) App.Run();
      static_cast<Battle*>(App.lpScene)->GameEnd();
      delete App.lpScene;
      App.lpScene = nullptr;
      (n == 1 ? afterOne : afterTen) = StatusMb("VmRSS:");
    }
  }
  state.counters["rss_after_1_MB"] = afterOne;
  state.counters["rss_after_10_MB"] = afterTen;
  state.counters["growth_%"] = afterOne > 0.0 ? (afterTen / afterOne - 1.0) * 100.0 : 0.0;
  CloseDevice(true);
}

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

// First, so that its first battle is the first of the process.
BENCHMARK(BM_BattleStart)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TenBattles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BattleFrameGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BattleFrameGLEffects)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BattleFrameGLStatus)->Unit(benchmark::kMillisecond)->MinTime(2.0);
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
