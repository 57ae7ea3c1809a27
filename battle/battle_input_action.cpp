// The player's input while a hero walks, aims and acts, and the phases that take none.
#include "battle/input_steps.h"
#include "skinmesh/skinmesh.h"

using namespace input_steps;

namespace {

constexpr int VK_D = 'D';
constexpr int VK_E = 'E';
constexpr int VK_S = 'S';

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = b - a;
  return D3DXVec3Length(&d);
}

// With E held the mouse steps the actor within what is left of its movement, measured from where the aim
// began; a step that would leave that circle or the field, come nearer than 2.0 to a live unit, or that
// a hero without movement tries, is dropped.
void StepActor(AllInput& in, CHARDATA_2& actor, float dx, float dy) {
  Battle& b = *in.lpBt;
  const D3DXVECTOR3 v = FieldStep(b, dx, dy, 40.0f);
  const D3DXVECTOR3 p = actor.Pos + v;
  if (Distance(in.SaveCharPos, p) > actor.MOVE - actor.MoveUse) return;
  for (int i = 0; i < b.CharNum; ++i) {
    const CHARDATA_2& other = b.lpCharData[i];
    if (&other == &actor || other.LiveFlg == 0) continue;
    if (Distance(other.Pos, p) < 2.0f) return;
  }
  if (p.x < 0.0f || p.z < 0.0f || p.x >= 200.0f || p.z >= 200.0f) return;
  if (actor.State & ST_MOVED) return;
  StepPastTrees(b, &actor.Pos, v);
  b.UpdateGroundRei(&actor.Pos);
  b.Atk.ReAimFlg = true;
}

// D and S step the chosen target: among the candidates of a single-target action, or the target whose
// panel heads the stack for an area action.
void CycleTarget(Battle& b, int dir) {
  const int16_t flag = b.Atk.MultiFlg ? ST_TARGET : ST_CANDIDATE;
  int n = 0;
  for (int i = 0; i < b.CharNum; ++i) {
    if (b.lpCharData[i].LiveFlg != 0 && (b.lpCharData[i].State & flag)) ++n;
  }
  const int last = b.Atk.MultiFlg ? n - 1 : n;
  int t = b.TargetNo + dir;
  if (dir > 0 && t > last) t = 0;
  if (dir < 0 && t < 0) t = last;
  b.TargetNo = static_cast<int16_t>(t);
}

}  // namespace

void AllInput::Input_2() {
  Battle& b = *lpBt;
  CHARDATA_2& actor = b.lpCharData[b.ActionChar];

  // With the right button down the mouse only turns the view, and only with the left held too.
  if (KeyDown(VK_RBUTTON)) {
    if (LDown) {
      LRDown = true;
      Drag(*this, 4.0f);
    }
    PutBack();
  } else {
    MoveGroundCursor(*this);
  }

  if (Latch(VK_LBUTTON, LDown, LRDown)) {
    // The destination is not held against the movement left: the walk stops where that runs out.
    b.Phase = PHASE_MOVING;
    b.Camera = CAMERA_TO_ACTOR;
    actor.lpSkinMesh->SelectAnimetion(ANIM_WALK, PLAY_LOOP);
    b.SavePos = actor.Pos;
    actor.State &= ~ST_ARRIVE;
  }

  if (Latch(VK_RBUTTON, RDown, LRDown)) {
    b.Phase = PHASE_COMMAND;
    b.Camera = CAMERA_TO_ACTOR;
    ShowCursor(TRUE);
    PutBack();
    ResetCommandBlock(*this);
  }

  ReleaseBothButtons(*this);
  DistanceKeys(b);
  CameraKey(*this);
}

void AllInput::Input_3() { CameraKey(*this); }

void AllInput::Input_4() {
  Battle& b = *lpBt;
  CHARDATA_2& actor = b.lpCharData[b.ActionChar];

  if (KeyDown(VK_RBUTTON)) {
    if (LDown) {
      LRDown = true;
      Drag(*this, 6.0f);
    }
    PutBack();
  } else if (!StepFlg) {
    // Whole degrees per frame: what the division leaves is dropped, so slow motion does not turn.
    GetCursorPos(&Cursor);
    actor.Rot += (Cursor.x - WinX) / 5;
    if (actor.Rot < -359 || actor.Rot > 359) actor.Rot = 0;
    PutBack();
  } else {
    float dx = 0.0f, dy = 0.0f;
    ReadMotion(*this, &dx, &dy);
    StepActor(*this, actor, dx, dy);
    PutBack();
  }

  StepFlg = KeyDown(VK_E);

  if (Latch(VK_LBUTTON, LDown, LRDown)) {
    // The targets are those the collection marked in the last frame.
    bool targeted = false;
    for (int i = 0; i < b.CharNum && !targeted; ++i) targeted = (b.lpCharData[i].State & ST_TARGET) != 0;
    if (targeted) {
      b.Phase = PHASE_ACTION;
      actor.lpSkinMesh->SelectAnimetion(static_cast<DWORD>(b.Atk.AnimeNo), PLAY_ONCE_BACK);
      actor.State |= ST_ACTING;
      // What the hero stepped while aiming is charged to its movement.
      actor.MoveUse += Distance(SaveCharPos, actor.Pos);
      ResetCommandBlock(*this);
      b.FreeSkillTable();
    }
  }

  if (Latch(VK_RBUTTON, RDown, LRDown)) {
    b.Phase = PHASE_COMMAND;
    FreeEffectPoints(&b.Atk);
    b.FreeSkillTable();
    actor.Pos = SaveCharPos;
    actor.Rot = SaveCharRot;
    ShowCursor(TRUE);
    PutBack();
    ResetCommandBlock(*this);
  }

  ReleaseBothButtons(*this);
  DistanceKeys(b);

  if (Latch(VK_D, DDown)) CycleTarget(b, 1);
  if (Latch(VK_S, SDown)) CycleTarget(b, -1);

  CameraKey(*this);
}

void AllInput::Input_5() {
  Battle& b = *lpBt;

  // An action cannot be cancelled: the right button only turns the view, with the left held.
  if (KeyDown(VK_RBUTTON)) {
    if (LDown) Drag(*this, 4.0f);
    PutBack();
  }

  Latch(VK_LBUTTON, LDown, LRDown);  // no click acts here; the latch only follows the button

  DistanceKeys(b);
  ReleaseBothButtons(*this);
  CameraKey(*this);
  // After the C key, so that a toggle switches the view in the same frame.
  b.Camera = b.BattleCamera ? CAMERA_ACTION : CAMERA_ACTOR;
}

void AllInput::Input_6() {}

void AllInput::Input_10() {}
