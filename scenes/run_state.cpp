#include "scenes/run_state.h"

#include "battle/run_state.h"

void ResetRunState() {
  ResetBattleRunState();
  ResultRun = ResultRunState{};
}
