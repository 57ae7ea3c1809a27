// The scenes' state that lasts the whole run, and the one reset of every such record of the game.
#pragma once
#include <cstdint>

// result: the step of the blinking prompt belongs to the update, not to a screen, and carries its sign from
// one result screen to the next.
struct ResultRunState {
  int16_t s = 10;
};
extern ResultRunState ResultRun;

// Every record that lasts the run, the battle's (battle/run_state.h) and the result screen's, back at the
// program's start: what a fresh run of the game starts from. Each test's run of the game calls it.
void ResetRunState();
