// The player's input in the battle: the shared steps, the opening, the selection on the field, the command
// menu, the status screen and the turn menu.
#include "battle/input_steps.h"
#include "battle/run_state.h"

#include "skinmesh/skinmesh.h"

namespace {

constexpr int VK_C = 'C';
constexpr int VK_D = 'D';
constexpr int VK_F = 'F';
constexpr int VK_R = 'R';
constexpr int VK_S = 'S';
constexpr int VK_T = 'T';

// Menu rectangles keep both bounds out.
bool Inside(const POINT& p, int left, int top, int right, int bottom) {
  return left < p.x && p.x < right && top < p.y && p.y < bottom;
}

bool Live(const Battle& b, int i) { return i >= 0 && i < b.CharNum && b.lpCharData[i].LiveFlg != 0; }

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = b - a;
  return D3DXVec3Length(&d);
}

// The nearest live unit nearer than 3.0 to the ground cursor alone is hovered and becomes ActionChar. With
// none that near, ActionChar keeps the unit the camera glides back from.
void Pick(Battle& b) {
  b.Camera = b.ActionChar == -1 ? CAMERA_CURSOR : CAMERA_TO_CURSOR;
  float best = 3.0f;
  for (int i = 0; i < b.CharNum; ++i) {
    CHARDATA_2& u = b.lpCharData[i];
    const float d = Distance(b.CursorPos, u.Pos);
    if (d < best && u.LiveFlg != 0) {
      best = d;
      b.ActionChar = i;
      u.State |= ST_HOVER;
      b.Camera = CAMERA_TO_HOVER;
    } else {
      u.State &= ~ST_HOVER;
    }
  }
  for (int i = 0; i < b.CharNum; ++i) {
    if (i != b.ActionChar) b.lpCharData[i].State &= ~ST_HOVER;
  }
}

// The next live unit after ActionChar (`dir` 1) or before it (`dir` -1), wrapping round. False, with
// ActionChar unchanged, when no unit lives.
bool StepToLiveUnit(Battle& b, int dir) {
  int i = b.ActionChar;
  for (int n = 0; n < b.CharNum; ++n) {
    i += dir;
    if (i >= b.CharNum) i = 0;
    if (i < 0) i = b.CharNum - 1;
    if (Live(b, i)) {
      b.ActionChar = i;
      return true;
    }
  }
  return false;
}

// The acting hero's or shown unit's record.
CHARDATA_2& Actor(Battle& b) { return b.lpCharData[b.ActionChar]; }

// Aiming starts from where the actor stands.
void StartAiming(AllInput& in, CHARDATA_2& actor) {
  Battle& b = *in.lpBt;
  b.Phase = PHASE_TARGET;
  in.SaveCharPos = actor.Pos;
  in.SaveCharRot = static_cast<short>(actor.Rot);
}

}  // namespace

namespace input_steps {

bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

void PutBack() { SetCursorPos(WinX, WinY); }

void ReadMotion(AllInput& in, float* dx, float* dy) {
  GetCursorPos(&in.Cursor);
  *dx = static_cast<float>(in.Cursor.x - WinX);
  *dy = static_cast<float>(in.Cursor.y - WinY);
}

void Drag(AllInput& in, float divisor) {
  Battle& b = *in.lpBt;
  float dx = 0.0f, dy = 0.0f;
  ReadMotion(in, &dx, &dy);
  b.RotY += dx / divisor;
  b.RotX += dy / divisor;
  if (b.RotX > 80.0f) b.RotX = 80.0f;
  if (b.RotX < 4.0f) b.RotX = 4.0f;
  PutBack();
}

void DistanceKeys(Battle& b) {
  if (KeyDown(VK_R)) {
    b.CameraDis += 0.3f;
    if (b.CameraDis > -10.0f) b.CameraDis = -10.0f;
  }
  if (KeyDown(VK_F)) {
    b.CameraDis -= 0.3f;
    if (b.CameraDis < -40.0f) b.CameraDis = -40.0f;
  }
}

bool TakeRelease(int vk, bool& latch, bool heldBack) {
  if (KeyDown(vk) || !latch || heldBack) return false;
  latch = false;
  return true;
}

bool Latch(int vk, bool& latch, bool heldBack) {
  if (KeyDown(vk)) {
    latch = true;
    return false;
  }
  return TakeRelease(vk, latch, heldBack);
}

void CameraKey(AllInput& in) {
  if (Latch(VK_C, in.CDown, in.CameraChangeFlg)) {
    in.CameraChangeFlg = true;
    in.lpBt->BattleCamera = !in.lpBt->BattleCamera;
  }
}

void ReleaseBothButtons(AllInput& in) {
  if (in.LRDown && !KeyDown(VK_LBUTTON) && !KeyDown(VK_RBUTTON)) {
    in.LRDown = false;
    in.LDown = false;
    in.RDown = false;
  }
}

void TrackBothButtons(AllInput& in) {
  if (KeyDown(VK_LBUTTON) && KeyDown(VK_RBUTTON)) {
    in.LRDown = true;
  } else {
    ReleaseBothButtons(in);
  }
}

D3DXVECTOR3 FieldStep(Battle& b, float dx, float dy, float pixelsPerUnit) {
  const D3DXVECTOR3 v(dx / pixelsPerUnit, 0.0f, -dy / pixelsPerUnit);
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, b.RotY * kDegToRad);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &turn);
  return out;
}

void StepPastTrees(Battle& b, D3DXVECTOR3* pos, const D3DXVECTOR3& step) {
  int moveflg = 0;
  float Dis = 0.0f;
  for (int i = 0; i < b.TreeNum; ++i) {
    if (Distance(*pos, b.TreePos[i]) < 9.0f) b.UpdateFowRei(&b.TreeMesh, step, *pos, b.TreePos[i], &moveflg, &Dis);
  }
  if (moveflg == 0) {
    const D3DXVECTOR3 next = *pos + step;
    if (next.x > 0.0f && next.x <= 200.0f && next.z > 0.0f && next.z <= 200.0f) *pos = next;
  } else if (moveflg == 1) {
    // Stops 3.0 short of the tree, which takes it back when the tree was nearer than that.
    D3DXVECTOR3 dir;
    D3DXVec3Normalize(&dir, &step);
    *pos += dir * (Dis - 3.0f);
  }
}

void MoveGroundCursor(AllInput& in) {
  Battle& b = *in.lpBt;
  float dx = 0.0f, dy = 0.0f;
  ReadMotion(in, &dx, &dy);
  const float k = static_cast<float>(10 * (b.CursorSpeed + 1));
  StepPastTrees(b, &b.CursorPos, FieldStep(b, dx, dy, k));
  PutBack();
}

void ResetCommandBlock(AllInput& in) {
  in.CommandLevel = 0;
  in.CommandCursor = 0;
  in.SkillCursor = 0;
  in.CommandReset = 1;
}

void PlayDecide(Battle& b) { b.Sound.LoadWavSound("WAV\\decide2.wav"); }

}  // namespace input_steps

using namespace input_steps;

void AllInput::InputInit(Battle* battle) {
  lpBt = battle;
  CommandLevel = CommandCursor = SkillCursor = CommandReset = 0;
  TurnMenuLevel = TurnMenuCursor = TurnMenuReset = 0;
  SpaceDown = DDown = SDown = TDown = CDown = LDown = RDown = LRDown = false;
  StepFlg = false;
  CameraChangeFlg = false;
  // A glide left over from the last battle would head for a unit of a roster that is gone.
  automove = 0;
  s = 0.0f;
}

void AllInput::Input_00() {
  Battle& b = *lpBt;
  if (KeyDown(VK_RBUTTON)) Drag(*this, 4.0f);

  if (Latch(VK_LBUTTON, LDown)) {
    // The same end as the banner's own, so that the next battle's opening starts from its first frame.
    PutBack();
    b.Fov = 60;
    b.RotX = 30.0f;
    b.RotY = 0.0f;
    b.CameraDis = -30.0f;
    b.Camera = CAMERA_CURSOR;
    b.Phase = PHASE_SELECT;
    RenderStartCounters = StartBannerCounters{};
  }

  if (KeyDown(VK_R)) {
    b.Fov -= 1;
    if (b.Fov < 10) b.Fov = 10;
  }
  if (KeyDown(VK_F)) {
    b.Fov += 1;
    if (b.Fov > 100) b.Fov = 100;
  }
}

void AllInput::Input_0() {
  Battle& b = *lpBt;
  DropGlideWithoutUnit();
  MoveGroundCursorOrGlide();
  ClickOnHoveredUnit();
  ReleaseBothButtons(*this);
  GlideToNearestUnitOnSpace();
  DistanceKeys(b);
  OpenTurnMenuOnT();
  GlideOnStepKeys();
  CameraKey(*this);
}

void AllInput::DropGlideWithoutUnit() {
  // Nothing to glide to before the first unit is named.
  const Battle& b = *lpBt;
  if (automove == 1 && (b.ActionChar < 0 || b.ActionChar >= b.CharNum)) {
    automove = 0;
    s = 0.0f;
  }
}

void AllInput::MoveGroundCursorOrGlide() {
  Battle& b = *lpBt;
  if (KeyDown(VK_RBUTTON) && automove == 0 && LDown) {
    LRDown = true;
    Drag(*this, 4.0f);
    Pick(b);
    PutBack();
  } else if (automove == 1) {
    // Each frame covers a tenth more of what is left; the mouse is left where it went meanwhile.
    D3DXVECTOR3 to = Actor(b).Pos;
    D3DXVec3Lerp(&b.CursorPos, &b.CursorPos, &to, s);
    s += 0.1f;
    for (int i = 0; i < b.CharNum; ++i) {
      if (i == b.ActionChar) {
        b.lpCharData[i].State |= ST_HOVER;
      } else {
        b.lpCharData[i].State &= ~ST_HOVER;
      }
    }
    if (s >= 1.0f) {
      s = 0.0f;
      automove = 0;
      b.Camera = CAMERA_TO_HOVER;
    }
  } else {
    MoveGroundCursor(*this);
    Pick(b);
    PutBack();
  }
}

void AllInput::ClickOnHoveredUnit() {
  // A click acts only on the unit under the ground cursor, so never during a glide or a drag.
  Battle& b = *lpBt;
  if (!Latch(VK_LBUTTON, LDown)) return;
  if (LRDown || b.Camera != CAMERA_TO_HOVER || b.ActionChar == -1) return;
  CHARDATA_2& unit = Actor(b);
  if (unit.EnemyFlg == 0) {
    PlayDecide(b);
    b.Phase = PHASE_COMMAND;
    ShowCursor(TRUE);
  } else {
    b.InitSkildataLoad(&unit);
    PlayDecide(b);
    b.Phase = PHASE_STATUS;
    ShowCursor(TRUE);
  }
}

void AllInput::GlideToNearestUnitOnSpace() {
  Battle& b = *lpBt;
  if (!KeyDown(VK_SPACE)) {
    SpaceDown = false;
    return;
  }
  if (SpaceDown) return;
  SpaceDown = true;
  int nearest = -1;
  float best = 1000.0f;
  for (int i = 0; i < b.CharNum; ++i) {
    if (b.lpCharData[i].LiveFlg == 0) continue;
    const float d = Distance(b.CursorPos, b.lpCharData[i].Pos);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  if (nearest != -1 && best > 3.0f) {
    automove = 1;
    b.Camera = CAMERA_CURSOR;
    b.ActionChar = nearest;
  }
}

void AllInput::OpenTurnMenuOnT() {
  // Opens the turn menu unless a click has just opened another: two menus at once would show the mouse
  // twice and hide it only once.
  Battle& b = *lpBt;
  if (Latch(VK_T, TDown) && b.Phase == PHASE_SELECT) {
    b.Phase = PHASE_TURN_MENU;
    ShowCursor(TRUE);
  }
}

void AllInput::GlideOnStepKeys() {
  // D and S glide to the next or previous live unit, however far; during a glide they turn it.
  Battle& b = *lpBt;
  if (Latch(VK_D, DDown) && StepToLiveUnit(b, 1)) {
    b.Camera = CAMERA_CURSOR;
    automove = 1;
  }
  if (Latch(VK_S, SDown) && StepToLiveUnit(b, -1)) {
    b.Camera = CAMERA_CURSOR;
    automove = 1;
  }
}

void AllInput::Input_1() {
  CHARDATA_2& actor = Actor(*lpBt);
  GetCursorPos(&Cursor);
  ChooseCommandRow(actor);
  ChooseSkillRow(actor);
  BackOutOfCommandMenu();
  TrackBothButtons(*this);
  CameraKey(*this);
}

void AllInput::ChooseCommandRow(CHARDATA_2& actor) {
  Battle& b = *lpBt;
  if (CommandLevel != 0 || !Inside(Cursor, 402, 302, 498, 420)) return;
  CommandCursor = (Cursor.y - 300) / 30;
  // A refused row uses the click up without a sound.
  if (!Latch(VK_LBUTTON, LDown, LRDown)) return;
  switch (CommandCursor) {
    case COMMAND_MOVE:
      if (actor.State & ST_MOVED) break;
      PlayDecide(b);
      b.Phase = PHASE_MOVE_SELECT;
      b.Camera = CAMERA_TO_CURSOR;
      PutBack();
      ShowCursor(FALSE);
      break;
    case COMMAND_ATTACK:
      if (actor.State & ST_ACTED) break;
      PlayDecide(b);
      StartAiming(*this, actor);
      b.TargetNo = 0;
      b.InitSkildataLoad(&actor);
      b.InitAtack(&b.Atk, &actor, &CommandLevel);
      b.Camera = CAMERA_ACTOR;
      PutBack();
      ShowCursor(FALSE);
      break;
    case COMMAND_SPECIAL:
      if (actor.State & ST_ACTED) break;
      PlayDecide(b);
      b.InitSkildataLoad(&actor);
      CommandLevel = 1;
      break;
    case COMMAND_STATUS:
      PlayDecide(b);
      b.Phase = PHASE_STATUS;
      b.InitSkildataLoad(&actor);
      break;
    default:
      break;
  }
}

void AllInput::ChooseSkillRow(CHARDATA_2& actor) {
  Battle& b = *lpBt;
  if (CommandLevel != 1 || !Inside(Cursor, 502, 362, 835, 484)) return;
  const int row = (Cursor.y - 364) / 30;
  if (row < actor.SkillNum) SkillCursor = row;
  if (!Latch(VK_LBUTTON, LDown, LRDown)) return;
  PlayDecide(b);
  b.TargetNo = 0;
  // Without a skill under the highlight (a hero with none) there is nothing to choose.
  const bool listed = b.lpSkill && SkillCursor >= 0 && SkillCursor < actor.SkillNum;
  if (listed && actor.SP >= b.lpSkill[SkillCursor + 1].Cost) {
    StartAiming(*this, actor);
    b.InitAtack(&b.Atk, &actor, &CommandLevel);
    b.Camera = CAMERA_ACTOR;
    PutBack();
    ShowCursor(FALSE);
  }
}

void AllInput::BackOutOfCommandMenu() {
  Battle& b = *lpBt;
  if (!Latch(VK_RBUTTON, RDown, LRDown)) return;
  if (CommandLevel == 1) {
    CommandLevel = 0;
    CommandReset = 2;
    b.FreeSkillTable();
  } else {
    b.Phase = PHASE_SELECT;
    b.Camera = CAMERA_ACTOR;
    ShowCursor(FALSE);
    PutBack();
    ResetCommandBlock(*this);
    b.FreeSkillTable();
  }
}

void AllInput::Input_7() {
  Battle& b = *lpBt;
  CHARDATA_2& unit = Actor(b);
  GetCursorPos(&Cursor);

  // Skill rows answer on the second page, also in the frame that starts turning it.
  const bool secondPage = b.StatusState == STATUS_PAGE2;
  if (b.StatusState == STATUS_PAGE1 || b.StatusState == STATUS_PAGE2) {
    if (KeyDown(VK_LBUTTON) && !LRDown) {
      POINT p;
      GetCursorPos(&p);
      if (Inside(p, WinX + 301, WinY + 210, WinX + 351, WinY + 245)) {
        LDown = true;
        b.StatusState = b.StatusState == STATUS_PAGE1 ? STATUS_PAGE1_OUT : STATUS_PAGE2_OUT;
      }
    }
    if (!KeyDown(VK_LBUTTON) && LDown) LDown = false;
  }

  if (secondPage) {
    for (int k = 0; k < unit.SkillNum; ++k) {
      if (Inside(Cursor, 105, 160 + 60 * k, 320, 190 + 60 * k)) b.StatusSkill = static_cast<int16_t>(k);
    }
  }

  if (Latch(VK_RBUTTON, RDown, LRDown)) {
    if (unit.EnemyFlg == 0) {
      b.Phase = PHASE_COMMAND;
    } else {
      b.Phase = PHASE_SELECT;
      ShowCursor(FALSE);
      PutBack();
    }
    b.StatusScale = 0.0f;
    b.StatusState = STATUS_ZOOM_IN;
    b.StatusSkill = 0;
    ResetCommandBlock(*this);
    b.FreeSkillTable();
  }

  TrackBothButtons(*this);
}

void AllInput::Input_8() {
  GetCursorPos(&Cursor);
  switch (TurnMenuLevel) {
    case TURNMENU_LIST:
      TurnMenuList();
      break;
    case TURNMENU_VICTORY:
      TurnMenuVictory();
      break;
    case TURNMENU_SETTINGS:
      TurnMenuSettings();
      break;
    case TURNMENU_TO_TITLE:
      TurnMenuToTitle();
      break;
    default:
      break;
  }
  TrackBothButtons(*this);
}

void AllInput::OpenTurnMenuScreen(int level, int cursor) {
  TurnMenuLevel = level;
  TurnMenuCursor = cursor;
  TurnMenuReset = 1;
}

void AllInput::BackToTurnMenuList() { OpenTurnMenuScreen(TURNMENU_LIST, 0); }

void AllInput::EndHeroTurn() {
  // The other side's turn, after its banner.
  Battle& b = *lpBt;
  for (int i = 0; i < b.CharNum; ++i) {
    b.lpCharData[i].State = 0;
    b.lpCharData[i].MoveUse = 0.0f;
  }
  b.ActionChar = -1;
  b.Camera = CAMERA_CURSOR;
  b.Phase = PHASE_ENEMY;
  ShowCursor(FALSE);
  b.TarnFlg = !b.TarnFlg;
  b.TarnCount = static_cast<int16_t>(b.TarnCount + 1);
  if (b.CutInNo == CUTIN_NONE) b.CutInNo = CUTIN_ENEMY;
}

void AllInput::TurnMenuList() {
  Battle& b = *lpBt;
  if (Inside(Cursor, 662, 42, 758, 190)) {
    TurnMenuCursor = (Cursor.y - 40) / 30;
    if (TakeRelease(VK_LBUTTON, LDown, LRDown)) {
      PlayDecide(b);
      switch (TurnMenuCursor) {
        case 0:  // ターン終了
          EndHeroTurn();
          break;
        case 1:  // 勝敗条件
          OpenTurnMenuScreen(TURNMENU_VICTORY, 0);
          break;
        case 2:  // 設定
          OpenTurnMenuScreen(TURNMENU_SETTINGS, 0);
          break;
        case 4:  // タイトルへ: "いいえ" comes highlighted
          OpenTurnMenuScreen(TURNMENU_TO_TITLE, 1);
          break;
        default:  // 退却 has nothing behind it
          break;
      }
    } else if (KeyDown(VK_LBUTTON)) {
      LDown = true;
    }
  }
  // Right click or T leaves the menu, unless a row has just moved on from the list in this frame.
  bool leave = TakeRelease(VK_RBUTTON, RDown, LRDown);
  if (KeyDown(VK_RBUTTON)) RDown = true;
  if (Latch(VK_T, TDown)) leave = true;
  if (leave && b.Phase == PHASE_TURN_MENU && TurnMenuLevel == TURNMENU_LIST) {
    TurnMenuReset = 1;
    TurnMenuCursor = 0;
    b.Phase = PHASE_SELECT;
    PutBack();
    ShowCursor(FALSE);
  }
}

void AllInput::TurnMenuVictory() {
  const bool left = TakeRelease(VK_LBUTTON, LDown, LRDown);
  const bool right = TakeRelease(VK_RBUTTON, RDown, LRDown);
  if (left || right) BackToTurnMenuList();
  if (KeyDown(VK_LBUTTON)) LDown = true;
  if (KeyDown(VK_RBUTTON)) RDown = true;
}

void AllInput::TurnMenuSettings() {
  Battle& b = *lpBt;
  const bool help = Inside(Cursor, 300, 250, 500, 280);
  const bool speed = Inside(Cursor, 300, 280, 500, 310);
  if (help) TurnMenuCursor = 0;
  if (speed) TurnMenuCursor = 1;
  if (help || speed) {
    if (TakeRelease(VK_LBUTTON, LDown, LRDown)) {
      PlayDecide(b);
      if (help) {
        b.HelpFlg = !b.HelpFlg;
      } else {
        // One step faster, from the fastest round to the slowest.
        b.CursorSpeed = static_cast<int16_t>(b.CursorSpeed - 1);
        if (b.CursorSpeed < 0) b.CursorSpeed = 4;
      }
    } else if (KeyDown(VK_LBUTTON)) {
      LDown = true;
    }
  }
  // The right button backs out here even during a two-button press.
  if (TakeRelease(VK_RBUTTON, RDown)) BackToTurnMenuList();
  if (KeyDown(VK_RBUTTON)) RDown = true;
}

void AllInput::TurnMenuToTitle() {
  Battle& b = *lpBt;
  if (Inside(Cursor, 316, 300, 390, 330)) {
    TurnMenuCursor = 0;
  } else if (Inside(Cursor, 396, 300, 470, 330)) {
    TurnMenuCursor = 1;
  }
  if (TakeRelease(VK_LBUTTON, LDown, LRDown)) {
    if (TurnMenuCursor == 0) {
      b.NextScene = NEXT_TITLE;
    } else {
      BackToTurnMenuList();
    }
  }
  if (TakeRelease(VK_RBUTTON, RDown, LRDown)) BackToTurnMenuList();
  if (KeyDown(VK_LBUTTON)) LDown = true;
  if (KeyDown(VK_RBUTTON)) RDown = true;
}
