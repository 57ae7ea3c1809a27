// The battle's input object: latches, the command block and the turn-menu state, with one handler per
// phase. It reaches the battle through its back reference.
#pragma once
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/status.h"

class Battle;
struct CHARDATA_2;

// CommandCursor rows.
constexpr int COMMAND_MOVE = 0;     // 移動
constexpr int COMMAND_ATTACK = 1;   // 攻撃
constexpr int COMMAND_SPECIAL = 2;  // 特殊
constexpr int COMMAND_STATUS = 3;   // 状態

// TurnMenuLevel screens.
constexpr int TURNMENU_LIST = 0;
constexpr int TURNMENU_VICTORY = 1;
constexpr int TURNMENU_SETTINGS = 2;
constexpr int TURNMENU_TO_TITLE = 4;

class AllInput {
 public:
  Battle* lpBt = nullptr;
  POINT Cursor;
  bool SpaceDown = false;
  bool DDown = false;
  bool SDown = false;
  bool TDown = false;
  bool CDown = false;
  bool LDown = false;
  bool RDown = false;
  bool LRDown = false;
  // The command block: InitAtack receives it as an array of four ints starting at CommandLevel.
  int CommandLevel = 0;
  int CommandCursor = 0;
  int SkillCursor = 0;
  int CommandReset = 0;
  int TurnMenuLevel = 0;
  int TurnMenuCursor = 0;
  int TurnMenuReset = 0;
  bool StepFlg = false;
  bool CameraChangeFlg = false;
  D3DXVECTOR3 SaveCharPos;
  short SaveCharRot = 0;

  void InputInit(Battle* lpBt);
  void Input_00();
  void Input_0();
  void Input_1();
  void Input_2();
  void Input_3();
  void Input_4();
  void Input_5();
  void Input_6();
  void Input_7();
  void Input_8();
  void Input_9();
  void Input_10();

 private:
  // The glide of the ground cursor toward a unit (automove 1 while it runs, s its progress). It outlives the
  // phase, so a glide interrupted by a menu goes on when the selection comes back; a new battle drops it
  // (see InputInit).
  int16_t automove = 0;
  float s = 0.0f;

  // The steps of the selection on the field (Input_0), in the order it takes them.
  void DropGlideWithoutUnit();
  void MoveGroundCursorOrGlide();
  void ClickOnHoveredUnit();
  void GlideToNearestUnitOnSpace();
  void OpenTurnMenuOnT();
  void GlideOnStepKeys();

  // The steps of the command menu (Input_1).
  void ChooseCommandRow(CHARDATA_2& actor);
  void ChooseSkillRow(CHARDATA_2& actor);
  void BackOutOfCommandMenu();

  // The screens of the turn menu (Input_8).
  void TurnMenuList();
  void TurnMenuVictory();
  void TurnMenuSettings();
  void TurnMenuToTitle();
  void OpenTurnMenuScreen(int level, int cursor);
  void BackToTurnMenuList();
  void EndHeroTurn();
};
