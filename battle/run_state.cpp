/*
 * Defines the one BattleRun that every module's reference aliases, and its reset.
 */
#include "battle/run_state.h"

BattleRunRecords BattleRun;

// Assigning a fresh record restores every member's default initializer together.
void ResetBattleRunState() { BattleRun = BattleRunRecords{}; }
