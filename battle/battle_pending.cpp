// Stand-ins for the battle's operations whose own work has not landed yet: each does the least that lets a
// battle be built, run its frames, draw and end. Each goes away when its real version arrives.
#include "battle/battle.h"

// Stands in for the input object's set-up: binds the battle and clears the latches and menu state.
void AllInput::InputInit(Battle* battle) {
  lpBt = battle;
  CommandLevel = CommandCursor = SkillCursor = CommandReset = 0;
  TurnMenuLevel = TurnMenuCursor = TurnMenuReset = 0;
  SpaceDown = DDown = SDown = TDown = CDown = LDown = RDown = LRDown = false;
  StepFlg = false;
  CameraChangeFlg = false;
}

// Stands in for the opening's handler: only a left click ends the opening, with the field camera.
void AllInput::Input_00() {
  const bool down = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  if (!down && LDown) {
    LDown = false;
    SetCursorPos(WinX, WinY);
    lpBt->Fov = 60;
    lpBt->RotX = 30.0f;
    lpBt->RotY = 0.0f;
    lpBt->CameraDis = -30.0f;
    lpBt->Camera = CAMERA_CURSOR;
    lpBt->Phase = PHASE_SELECT;
    RenderStartCounters = StartBannerCounters{};
  }
  if (down) LDown = true;
}

// Stand in for the handlers of the selection, command, walking, aiming, action, damage, status, turn menu,
// enemy turn and end phases: they take no input yet.
void AllInput::Input_0() {}
void AllInput::Input_1() {}
void AllInput::Input_2() {}
void AllInput::Input_3() {}
void AllInput::Input_4() {}
void AllInput::Input_5() {}
void AllInput::Input_6() {}
void AllInput::Input_7() {}
void AllInput::Input_8() {}
void AllInput::Input_9() {}
void AllInput::Input_10() {}

// Stands in for the placing of the attack area: the area stays where it is.
void Battle::UpdateTargetSelect(ATK*, CHARDATA_2*) {}
// Stands in for the target collection: no unit is marked.
void Battle::CollectTargets() {}
// Stands in for the firing of an action's effect cues: none fire.
void Battle::UpdateStartAction(CHARDATA_2*, short, ATK*, int) {}
// Stands in for the damage rules: nothing is paid or dealt.
void Battle::UpdateDamege(CHARDATA_2*, ATK*, int) {}
// Stands in for the damage display: draws nothing and never ends the display.
void Battle::RenderDamege(CHARDATA_2*, ATK*, int, D3DXMATRIX*, D3DXMATRIX*) {}

// Stand in for the menus, help and the status panels: they draw nothing and change nothing.
void Battle::RenderCommandMenu() {}
void Battle::RenderTranMenu() {}
void Battle::RenderHelp() {}
void Battle::RenderStatus() {}
void Battle::RenderSubStatus(CHARDATA_2*, int) {}

// Stand in for the result and title scenes where a program links none (the battle's own tests): with nothing
// to hand over to, the battle's hand-over ends the program. Weak, so that the scenes' own definitions win.
__attribute__((weak)) BaseScene* CreateResultScene(CApp*, int16_t, int, int16_t, int16_t, int16_t) {
  return nullptr;
}
__attribute__((weak)) BaseScene* CreateTitleScene(CApp*) { return nullptr; }
