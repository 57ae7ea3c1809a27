/*
 * Builds the scene table: the title comes first and leads on to the result and battle. A shortcut
 * opens straight into its battle and drops the title prefetch.
 */
#include "scenes/game_scenes.h"

#include "battle/battle.h"
#include "scenes/result.h"
#include "scenes/starting.h"

SceneTable GameScenes(const BattleShortcut* shortcut) {
  SceneTable table;
  table.title = [](CApp* app) -> BaseScene* { return new Starting(app); };
  table.result = [](CApp* app, int16_t Tarn, int Damage, int16_t Loss, int16_t stage,
                    int16_t mode) -> BaseScene* { return new Result(app, Tarn, Damage, Loss, stage, mode); };
  table.battle = StartBattleDirectly;
  table.first = table.title;
  table.prepareFirst = PrefetchTitlePictures;
  if (shortcut) {
    // The shortcut is copied into the lambda, so the table does not rely on the caller's object
    // staying alive.
    const BattleShortcut s = *shortcut;
    table.first = [s](CApp* app) { return StartBattleDirectly(app, s.charaS, 0, s.mode); };
    table.prepareFirst = nullptr;
  }
  return table;
}
