/*
 * Holds the scenes' run records and resets them together with the battle's.
 */
#include "scenes/run_state.h"

#include "battle/run_state.h"

SceneRunRecords SceneRun;

void ResetRunState() {
  ResetBattleRunState();
  SceneRun = SceneRunRecords{};
}
