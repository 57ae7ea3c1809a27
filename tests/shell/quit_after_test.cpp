// --quit-after, the Esc of the smoke tests, waits only while the game runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/hostile_files.h"  // WithinSeconds
#include "tests/support/temp_dir.h"

// A game that ends before the time has come (here at its start, in a folder without the game's files) ends
// at once with its own status: the Esc still to come does not hold the program's end.
TEST(QuitAfter, AGameThatEndsFirstIsNotHeldUntilTheTime) {
  const TempDir empty("kaldo_quit_after");
  ChildResult run;
  WithinSeconds(60, "the game that ended before its --quit-after time", [&] {
    run = RunChild({KALDO_GAME_PROGRAM, "--headless", "--quit-after", "300000"},
                   {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                   empty.Path());
  });
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("kaldo: picture \"BMP/rogo.bmp\": cannot open"), std::string::npos) << run.output;
}
