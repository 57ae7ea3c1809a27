// The game's start as the shell makes it, headless, through the program's own calls: the title's
// preparation, the window and the device with its start-up state, the title scene, and passes of the loop
// until the title's first picture is on screen (its loading included: OpeningInit loads before the first
// picture). The process's own start (loading its libraries) is not in it; the second benchmark times the
// game program itself, from its start. Run from anywhere: it works in the game's data folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "scenes/game_scenes.h"
#include "scenes/starting.h"
#include "shell/app.h"
#include "shell/scene_table.h"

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
    config.fullscreen = false;
    config.paced = false;
    if (!HostInit(config)) {
      state.SkipWithError("no host");
      return;
    }
    // The program's own start, loop and end.
    Scenes = GameScenes();
    PrepareFirstScene();
    if (!OpenGameDisplay(1)) {
      state.SkipWithError("no window or device");
      return;
    }
    StartGame();
    for (int i = 0; i < 100 && lpD3DDevice->FrameCount() == 0; ++i) RunLoopPass();
    lpD3DDevice->ReadBackBuffer(&pixels);  // waits until the picture is drawn

    state.PauseTiming();
    if (lpD3DDevice->FrameCount() == 0) state.SkipWithError("the title showed nothing");
    if (auto* title = dynamic_cast<Starting*>(App.lpScene)) {
      title->OpeningEnd();
      delete title;
      App.lpScene = nullptr;
    }
    EndGame();
    DestroyGameWindow(App.hWnd);
    HostShutdown();
    App = CApp();
    state.ResumeTiming();
  }
}

}  // namespace

// The game program started headless in its data folder, until its first picture is drawn: a probe loaded
// into it reports that moment (and the process's CPU time by then) through a pipe and ends the program.
// The time is the wall time from starting the process; "cpu_ms" is the program's own CPU time.
double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_GameFirstPicture(benchmark::State& state) {
  if (!kInDataFolder) {
    state.SkipWithError("no data folder (build the content first)");
    return;
  }
  extern char** environ;
  double cpuMs = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const int probeFd = fcntl(fds[1], F_DUPFD, 10);  // inherited by the program
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    std::string("LD_PRELOAD=") + KALDO_FIRST_PICTURE_PROBE,
                                    std::string("KALDO_PROBE_FD=") + std::to_string(probeFd),
                                    "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    for (char** e = environ; *e; ++e) {
      const std::string v(*e);
      if (v.rfind("SDL_VIDEODRIVER=", 0) && v.rfind("SDL_AUDIODRIVER=", 0) && v.rfind("LD_PRELOAD=", 0) &&
          v.rfind("ASAN_OPTIONS=", 0))
        env.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    char program[] = KALDO_GAME_PROGRAM;
    char headless[] = "--headless";
    char* argv[] = {program, headless, nullptr};

    const double start = Seconds();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data());
    close(fds[1]);
    close(probeFd);
    char line[64] = {};
    ssize_t n = spawned == 0 ? read(fds[0], line, sizeof line - 1) : -1;
    const double end = Seconds();
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (n <= 0) {
      state.SkipWithError("the game ended without drawing a picture");
      return;
    }
    state.SetIterationTime(end - start);
    cpuMs += std::strtod(line, nullptr) / 1e6;
  }
  state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}

// Process CPU time: the pictures are decoded on other threads too.
BENCHMARK(BM_TitleFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_GameFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
