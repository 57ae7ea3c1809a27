// Process entry. The game itself takes no options; the few here are for development and tests:
//   --windowed        an 800 x 600 window instead of full screen
//   --headless        no visible window (offscreen rendering), input scripted, no pacing
//   --quit-after MS   press Esc after MS milliseconds (smoke tests)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "shell/app.h"
#include "shell/preview_scene.h"

// The title scene is the first scene of the game; until it exists the shell shows its preview.
BaseScene* CreateFirstScene(CApp* app) { return new PreviewScene(app); }

int main(int argc, char** argv) {
  HostConfig config;
  long quitAfterMs = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--windowed") == 0) {
      config.fullscreen = false;
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      config.headless = true;
      config.fullscreen = false;
    } else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
      quitAfterMs = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--windowed] [--headless] [--quit-after MS]\n", argv[0]);
      return 2;
    }
  }
  if (!HostInit(config)) return 1;
  std::thread quitter;
  if (quitAfterMs >= 0) {
    quitter = std::thread([quitAfterMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(quitAfterMs));
      host_input::PostKeyDown(VK_ESCAPE);
    });
    quitter.detach();
  }
  int result = WinMain(nullptr, nullptr, nullptr, 1);
  HostShutdown();
  return result;
}
