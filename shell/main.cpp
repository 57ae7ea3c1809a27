// Process entry. The game itself takes no options; the few here are for development and tests:
//   --windowed        an 800 x 600 window instead of full screen
//   --headless        no visible window (offscreen rendering), input scripted, no pacing
//   --quit-after MS   press Esc MS milliseconds after the window opens (smoke tests)
//   --battle HHHH:M   start a battle at once: H = 1 for each hero taking part (in the settings order),
//                     M = difficulty 0, 1 or 2 (for looking at the battle without the title)
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "scenes/game_scenes.h"
#include "shell/app.h"

namespace {
constexpr const char* kUsage = "usage: kaldo [--windowed] [--headless] [--quit-after MS] [--battle HHHH:M]";
constexpr const char* kBattleForm =
    "HHHH:M, H = 1 for each hero taking part and 0 for the others (at least one 1), M = difficulty 0, 1 or 2";
constexpr const char* kQuitAfterForm = "MS, a whole number of milliseconds from 0 to 2147483647";

bool ParseBattle(const char* text, BattleShortcut* shortcut) {
  // "HHHH:M"
  if (std::strlen(text) != 6 || text[4] != ':') return false;
  for (int i = 0; i < 4; ++i) {
    if (text[i] != '0' && text[i] != '1') return false;
    shortcut->charaS[i] = static_cast<BYTE>(text[i] - '0');
  }
  if (text[5] < '0' || text[5] > '2') return false;
  shortcut->mode = text[5] - '0';
  return shortcut->charaS[0] || shortcut->charaS[1] || shortcut->charaS[2] || shortcut->charaS[3];
}

// Digits only: strtol would take "-5", " 5" or "5s" and wrap a long run of digits.
bool ParseQuitAfter(const char* text, long* ms) {
  long value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > 2147483647L) return false;
  }
  if (!*text) return false;
  *ms = value;
  return true;
}

// A known option without its value, or with one it cannot take: exit status 2, as for an unknown option.
int BadValue(const char* option, const char* value, const char* form) {
  LogFailure("command line", "",
             value ? std::string("\"") + value + "\" is not a valid value for " + option + "; it takes " + form
                   : std::string(option) + " needs a value: " + form);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  HostConfig config;
  long quitAfterMs = -1;
  BattleShortcut shortcut;
  bool directBattle = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--windowed") == 0) {
      config.fullscreen = false;
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      config.headless = true;
      config.fullscreen = false;
    } else if (std::strcmp(argv[i], "--quit-after") == 0) {
      const char* value = i + 1 < argc ? argv[++i] : nullptr;
      if (!value || !ParseQuitAfter(value, &quitAfterMs)) return BadValue("--quit-after", value, kQuitAfterForm);
    } else if (std::strcmp(argv[i], "--battle") == 0) {
      const char* value = i + 1 < argc ? argv[++i] : nullptr;
      if (!value || !ParseBattle(value, &shortcut)) return BadValue("--battle", value, kBattleForm);
      directBattle = true;
    } else {
      LogFailure("command line", "", std::string("unknown option \"") + argv[i] + "\"; " + kUsage);
      return 2;
    }
  }
  Scenes = GameScenes(directBattle ? &shortcut : nullptr);
  if (!HostInit(config)) return 1;
  std::jthread quitter;
  if (quitAfterMs >= 0) {
    quitter = std::jthread([quitAfterMs](std::stop_token stop) {
      // Its waits end as soon as the game has ended by itself: the program's end never waits for the time.
      std::mutex waitLock;
      std::condition_variable_any stopped;
      std::unique_lock<std::mutex> lock(waitLock);
      const auto stopRequested = [&stop] { return stop.stop_requested(); };
      // Count from the moment the window exists: a key posted before it would reach no window.
      while (!GetMainWindow())
        if (stopped.wait_for(lock, stop, std::chrono::milliseconds(10), stopRequested)) return;
      if (!stopped.wait_for(lock, stop, std::chrono::milliseconds(quitAfterMs), stopRequested))
        host_input::PostKeyDown(VK_ESCAPE);
    });
  }
  int result = WinMain(nullptr, nullptr, nullptr, 1);
  // Joined before the program's end destroys the message queue, which its key may still be reaching.
  if (quitter.joinable()) {
    quitter.request_stop();
    quitter.join();
  }
  HostShutdown();
  return result;
}
