// Stand-ins for the battle's operations whose own work has not landed yet: each does the least that lets a
// battle be built, run its frames, draw and end. Each goes away when its real version arrives.
#include "battle/battle.h"

// Stand in for the result and title scenes where a program links none (the battle's own tests): with nothing
// to hand over to, the battle's hand-over ends the program. Weak, so that the scenes' own definitions win.
__attribute__((weak)) BaseScene* CreateResultScene(CApp*, int16_t, int, int16_t, int16_t, int16_t) {
  return nullptr;
}
__attribute__((weak)) BaseScene* CreateTitleScene(CApp*) { return nullptr; }
