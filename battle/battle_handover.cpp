// The battle hands over to the result or the title scene through these two functions. The scenes define
// them; a program that links no scenes (the battle's own tests and benchmarks) gets these weak versions,
// with which a hand-over ends the program.
#include "battle/battle.h"

__attribute__((weak)) BaseScene* CreateResultScene(CApp*, int16_t, int, int16_t, int16_t, int16_t) {
  return nullptr;
}
__attribute__((weak)) BaseScene* CreateTitleScene(CApp*) { return nullptr; }
