// The game's own scene chain, as the program wires it: the title first, the result after a victory, the
// title again after a defeat. Test runs of the whole game wire it the same way.
#pragma once
#include "platform/core/status.h"
#include "shell/scene_table.h"

// The development shortcut into a battle without the title (the executable's --battle option).
struct BattleShortcut {
  BYTE charaS[4] = {1, 1, 1, 1};  // 1 for each hero taking part, in the settings order
  int mode = 1;                   // MODE_EASY .. MODE_HARD
};

// With a shortcut the program opens with that battle instead of the title; the rest of the chain is the same.
SceneTable GameScenes(const BattleShortcut* shortcut = nullptr);
