// The scenes' state that lasts the whole run, and the one reset of every such record of the game.
#pragma once
#include <cstdint>

// result: the step of the blinking prompt belongs to the update, not to a screen, and carries its sign from
// one result screen to the next.
struct ResultRunState {
  int16_t s = 10;
  bool operator==(const ResultRunState&) const = default;
};

// Every record of the scenes, in one place, as the battle's are in BattleRun (battle/run_state.h).
struct SceneRunRecords {
  ResultRunState ResultRun;
  bool operator==(const SceneRunRecords&) const = default;
};
extern SceneRunRecords SceneRun;

inline ResultRunState& ResultRun = SceneRun.ResultRun;

// Every record that lasts the run, the battle's and the scenes', back at the program's start: what a fresh
// run of the game starts from. Each test's run of the game calls it.
void ResetRunState();
