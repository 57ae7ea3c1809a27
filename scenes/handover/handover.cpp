// Where a battle goes when it ends: the result screen after a victory, the title otherwise.
#include "battle/battle.h"
#include "scenes/result.h"
#include "scenes/starting.h"

BaseScene* CreateResultScene(CApp* app, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode) {
  return new Result(app, Tarn, Damage, Loss, stage, mode);
}

BaseScene* CreateTitleScene(CApp* app) { return new Starting(app); }
