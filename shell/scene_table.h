// Which scene follows which. The shell runs a chain of scenes but knows none of them: the program's entry
// (and each test fixture that runs scenes) fills this table with their constructors before the first frame.
// Every hand-over goes through it: a scene that hands over asks the table for its successor. An entry nobody
// filled is a wiring fault of the program, and asking for it stops the program loudly instead of ending it
// as if the player had quit.
#pragma once
#include <cstdint>
#include <functional>

#include "shell/app.h"

struct SceneTable {
  std::function<BaseScene*(CApp*)> first;  // the scene the program opens with
  // Optional: loading of the first scene that needs no window or device (decoding its pictures), started
  // before they are created so that it runs while they are.
  std::function<void()> prepareFirst;
  // From the title's sortie settings: charaS holds 1 for each hero taking part, in the settings order.
  std::function<BaseScene*(CApp*, const BYTE charaS[4], int stage, int mode)> battle;
  // After a victory: the turns taken, the damage the heroes took and the heroes lost, for the stage and
  // difficulty played.
  std::function<BaseScene*(CApp*, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode)> result;
  std::function<BaseScene*(CApp*)> title;  // after a defeat, or when the player goes back to the title
};

extern SceneTable Scenes;

// The successors, built through the table. Each stops the program (log and abort) when its entry is empty.
BaseScene* CreateFirstScene(CApp* app);
// Starts the first scene's preparation, if it has one.
void PrepareFirstScene();
BaseScene* CreateBattleScene(CApp* app, const BYTE charaS[4], int stage, int mode);
BaseScene* CreateResultScene(CApp* app, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode);
BaseScene* CreateTitleScene(CApp* app);
