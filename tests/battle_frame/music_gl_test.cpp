// The battle's tune as the program plays it: its end reaches the game through the program's own loop, and
// the game's window procedure plays it again, for as long as the battle lasts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/audio/mci.h"
#include "platform/audio/music_length.h"
#include "platform/core/clock.h"
#include "tests/support/headless_game.h"

namespace {

std::vector<WPARAM> g_musicEnds;

// The game's window procedure, noting each music notification the loop hands it.
LRESULT NotingWndFunc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == MM_MCINOTIFY) g_musicEnds.push_back(wParam);
  return WndFunc(hwnd, msg, wParam, lParam);
}

TEST(BattleMusic, TheProgramsLoopPlaysTheBattleTuneAgainEachTimeItEnds) {
  uint32_t tuneMs = 0;
  ASSERT_TRUE(MusicFileLengthMs("SOUND/totheHeaven.mp3", &tuneMs));
  g_musicEnds.clear();
  HeadlessGame::Options options;
  options.openGL = true;
  options.windowProc = NotingWndFunc;
  options.battle = BattleShortcut{{1, 1, 1, 1}, MODE_EASY};
  HeadlessGame game(options);
  ASSERT_TRUE(game.Started());
  ASSERT_NE(game.Current<Battle>(), nullptr);
  game.Frames(2);
  EXPECT_TRUE(g_musicEnds.empty());
  // The game clock past the tune's end, each time from where the loop started it again.
  for (size_t plays = 1; plays <= 3; ++plays) {
    ClockAdvance(tuneMs);
    game.Frames(2);
    ASSERT_NE(game.Current<Battle>(), nullptr);
    EXPECT_EQ(g_musicEnds, std::vector<WPARAM>(plays, MCI_NOTIFY_SUCCESSFUL)) << "after play " << plays;
  }
}

}  // namespace
