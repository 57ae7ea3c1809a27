#include "shell/scene_table.h"

#include <cstdlib>
#include <string>

#include "platform/core/log.h"

SceneTable Scenes;

namespace {

// The entry `name` was never filled: carrying on would end the program with status 0 as if the player had
// quit, so stop here where the fault shows.
[[noreturn]] void MissingScene(const char* name) {
  LogFailure("scene table", "", std::string("no constructor for the ") + name + " scene");
  std::abort();
}

}  // namespace

BaseScene* CreateFirstScene(CApp* app) {
  if (!Scenes.first) MissingScene("first");
  return Scenes.first(app);
}

void PrepareFirstScene() {
  if (Scenes.prepareFirst) Scenes.prepareFirst();
}

BaseScene* CreateBattleScene(CApp* app, const BYTE charaS[4], int stage, int mode) {
  if (!Scenes.battle) MissingScene("battle");
  return Scenes.battle(app, charaS, stage, mode);
}

BaseScene* CreateResultScene(CApp* app, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode) {
  if (!Scenes.result) MissingScene("result");
  return Scenes.result(app, Tarn, Damage, Loss, stage, mode);
}

BaseScene* CreateTitleScene(CApp* app) {
  if (!Scenes.title) MissingScene("title");
  return Scenes.title(app);
}
