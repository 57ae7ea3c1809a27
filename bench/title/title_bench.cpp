// The game's start as the shell makes it, headless: the host and its window, the device with its start-up
// state, the title scene, and frames until the title's first picture is on screen (its loading included:
// OpeningInit loads before the first picture). The process's own start (loading its libraries) is not in
// it. Run from anywhere: it works in the game's data folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "scenes/starting.h"
#include "shell/app.h"

namespace {

// The game runs in its data folder; so does this, from wherever it is started.
const bool kInDataFolder = chdir(KALDO_DATA_DIR) == 0;

void BM_TitleFirstPicture(benchmark::State& state) {
  if (!kInDataFolder) {
    state.SkipWithError("no data folder (build the content first)");
    return;
  }
  std::vector<uint32_t> pixels;
  for (auto _ : state) {
    ClockUseVirtual(true, 0);
    App = CApp();
    HostConfig config;
    config.headless = true;
    config.paced = false;
    if (!HostInit(config)) {
      state.SkipWithError("no host");
      return;
    }
    App.hWnd = CreateGameWindow("bench", 800, 600, WndFunc);
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    if (!App.hWnd || FAILED(CreateDeviceForWindow(App.hWnd, &params, &lpD3DDevice))) {
      state.SkipWithError("no device");
      return;
    }
    lpD3DDevice->SetPacing(false);
    SetStartupDeviceState(lpD3DDevice);
    auto* title = new Starting(&App);
    App.lpScene = title;
    for (int i = 0; i < 100 && lpD3DDevice->FrameCount() == 0; ++i) App.Run();
    lpD3DDevice->ReadBackBuffer(&pixels);  // waits until the picture is drawn

    state.PauseTiming();
    if (lpD3DDevice->FrameCount() == 0) state.SkipWithError("the title showed nothing");
    title->OpeningEnd();
    delete title;
    SafeRelease(lpD3DDevice);
    DestroyGameWindow(App.hWnd);
    HostShutdown();
    App = CApp();
    state.ResumeTiming();
  }
}

}  // namespace

// Process CPU time: the pictures are decoded on other threads too.
BENCHMARK(BM_TitleFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
