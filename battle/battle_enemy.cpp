// The enemies' turn: the driver that hands each live slime its walk and action in unit order, the rules
// that pick its action and where it goes, and the set-up of its action.
#include "battle/battle.h"
#include "battle/run_state.h"
#include "battle/input_steps.h"
#include "skinmesh/skinmesh.h"

namespace {

constexpr float kSightRange = 80.0f;   // a hero farther away than this is not noticed
constexpr float kGoalClearance = 5.0f;  // a goal this close to another unit is taken
constexpr float kFieldMin = 0.0f;
constexpr float kFieldMax = 199.0f;      // goals stay a unit inside the far edges
constexpr float kGoalTurn = 0.52359879f;  // thirty degrees between neighbouring spots of a ring
constexpr int kSpotsPerRing = 12;
// The rings widen outward from the hero; far more than any field needs, so the search always ends.
constexpr int kMaxRings = 64;

// How far a point lies outside the square in which goals are accepted, on the ground plane.
float OutsideField(const D3DXVECTOR3& p) {
  float dx = 0.0f, dz = 0.0f;
  if (p.x < kFieldMin) dx = kFieldMin - p.x;
  if (p.x > kFieldMax) dx = p.x - kFieldMax;
  if (p.z < kFieldMin) dz = kFieldMin - p.z;
  if (p.z > kFieldMax) dz = p.z - kFieldMax;
  return fsqrt(dx * dx + dz * dz);
}

void PlayLooped(CHARDATA_2* unit, DWORD set) {
  if (unit->lpSkinMesh) unit->lpSkinMesh->SelectAnimetion(set, PLAY_LOOP);
}

}  // namespace

void AllInput::Input_9() {
  Battle* bt = lpBt;

  // The action view may be switched while the slimes take their turn, as in the heroes' phases.
  input_steps::CameraKey(*this);

  if (!bt->TarnFlg || bt->CutInNo != CUTIN_NONE) return;

  if (bt->EnemyNo >= bt->CharNum) {
    // Every unit has had its chance: the heroes' turn begins with the cursor on the first hero standing.
    for (int i = 0; i < bt->CharNum; ++i) {
      bt->lpCharData[i].State = 0;
      bt->lpCharData[i].MoveUse = 0.0f;
    }
    for (int i = 0; i < bt->CharNum; ++i) {
      const CHARDATA_2& unit = bt->lpCharData[i];
      if (unit.EnemyFlg == 0 && unit.LiveFlg) {
        bt->CursorPos = unit.Pos;
        break;
      }
    }
    bt->Camera = CAMERA_TO_CURSOR;
    bt->TarnFlg = false;
    bt->EnemyNo = 0;
    bt->CutInNo = CUTIN_PLAYER;
    bt->Phase = PHASE_SELECT;
    ++bt->TarnCount;
    return;
  }

  CHARDATA_2* unit = &bt->lpCharData[bt->EnemyNo];
  if (unit->EnemyFlg == 1 && unit->LiveFlg) {
    bt->ActionChar = bt->EnemyNo;
    bt->Camera = CAMERA_TO_ACTOR;
    bt->UpdateEnemyPos(unit);
  } else {
    ++bt->EnemyNo;
  }
}

void Battle::UpdateEnemyPos(CHARDATA_2* data) {
  int& initflg = EnemyRun.initflg;

  if (EnemyStep == ENEMY_STEP_MOVE) {
    if (!initflg) {
      InitEnemyMovePos(data);
      initflg = 1;
      PlayLooped(data, ANIM_WALK);
    }
    UpdateMoving(data, EnemyMovePos, SavePos);
    if (data->State & ST_ARRIVE) {
      initflg = 0;
      PlayLooped(data, ANIM_STAND);
      EnemyStep = ENEMY_STEP_ACT;
    }
    if (data->State & ST_MOVED) {
      SetCursorPos(WinX, WinY);
      initflg = 0;
      PlayLooped(data, ANIM_STAND);
      EnemyStep = ENEMY_STEP_ACT;
    }
  } else {
    InitSkildataLoad(data);
    if (EnemyFacesHero) {
      data->Rot = static_cast<int>(fatan2(EnemyLookPos.x - data->Pos.x, EnemyLookPos.z - data->Pos.z) * kRadToDeg);
    }
    InitEnemyAtack(&Atk, data, Menuflg);
    UpdateTargetSelect(&Atk, data);

    // Slimes aim at centres only.
    const float range = static_cast<float>(Atk.AreaRange);
    for (int i = 0; i < CharNum; ++i) {
      CHARDATA_2* unit = &lpCharData[i];
      D3DXVECTOR3 apart = unit->Pos - Atk.ActionPos;
      if (unit != data && unit->LiveFlg && D3DXVec3Length(&apart) < range) {
        UpdateTargetChack(&Atk, data, unit, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
      } else {
        unit->State &= ~ST_TARGET;
      }
    }
    // A slime never strikes where it would hit one of its own.
    bool friendInArea = false;
    for (int i = 0; i < CharNum; ++i)
      if (lpCharData[i].EnemyFlg == 1 && (lpCharData[i].State & ST_TARGET)) friendInArea = true;
    bool anyTarget = false;
    for (int i = 0; i < CharNum; ++i) {
      if (friendInArea) lpCharData[i].State &= ~ST_TARGET;
      if (lpCharData[i].State & ST_TARGET) anyTarget = true;
    }

    Camera = BattleCamera ? CAMERA_ACTION : CAMERA_ACTOR;
    if (anyTarget) {
      data->State |= ST_ACTING;
      if (data->lpSkinMesh) data->lpSkinMesh->SelectAnimetion(Atk.AnimeNo, PLAY_ONCE_BACK);
      Phase = PHASE_ACTION;
    } else {
      ++EnemyNo;
      EnemyStep = ENEMY_STEP_MOVE;
    }
  }

  FreeSkillTable();
}

float Battle::ChooseEnemyAction(CHARDATA_2* data) {
  InitSkildataLoad(data);

  // The last special skill it can more than afford, else the plain attack.
  Menuflg[0] = 1;
  Menuflg[1] = COMMAND_ATTACK;
  Menuflg[2] = 0;
  Menuflg[3] = 1;
  for (int k = 0; k < data->SkillNum; ++k) {
    if (lpSkill[k + 1].Cost < data->SP) {
      Menuflg[1] = COMMAND_SPECIAL;
      Menuflg[2] = k;
    }
  }
  // The set-up tells how far ahead of itself the action reaches.
  InitEnemyAtack(&Atk, data, Menuflg);
  return Atk.AreaOffset.z;
}

int Battle::NearestHero(const CHARDATA_2* data) const {
  int hero = -1;
  float nearest = kSightRange;
  for (int i = 0; i < CharNum; ++i) {
    const CHARDATA_2& unit = lpCharData[i];
    if (unit.EnemyFlg != 0 || !unit.LiveFlg) continue;
    D3DXVECTOR3 apart = unit.Pos - data->Pos;
    const float d = D3DXVec3Length(&apart);
    if (d < nearest) {
      nearest = d;
      hero = i;
    }
  }
  return hero;
}

void Battle::InitEnemyMovePos(CHARDATA_2* data) {
  const float reach = ChooseEnemyAction(data);

  SavePos = data->Pos;
  EnemyMovePos = data->Pos;  // stays put unless a spot near a hero is found

  const int hero = NearestHero(data);
  EnemyFacesHero = hero >= 0;
  if (hero < 0) return;

  const CHARDATA_2& target = lpCharData[hero];
  const D3DXVECTOR3 H = target.Pos;
  EnemyLookPos = H;

  // Behind the hero, opposite to where it faces, at the action's reach.
  const D3DXVECTOR3 ahead(0.0f, 0.0f, reach);
  D3DXVECTOR3 r;
  // Added in float: exact for every heading a record may hold, and no overflow whatever the heading.
  D3DXMatrixRotationY(&mEnemyMove, (static_cast<float>(target.Rot) + 180.0f) * kDegToRad);
  D3DXVec3TransformCoord(&r, &ahead, &mEnemyMove);
  const float reachLen = D3DXVec3Length(&r);
  // Without a reach every spot is the hero's own, which is always taken.
  if (reachLen == 0.0f) return;

  FindEnemyGoal(data, H, r, reachLen);
}

bool Battle::SpotTaken(const D3DXVECTOR3& spot, const CHARDATA_2* data) const {
  for (int i = 0; i < CharNum; ++i) {
    if (&lpCharData[i] == data) continue;
    D3DXVECTOR3 apart = spot - lpCharData[i].Pos;
    if (D3DXVec3Length(&apart) < kGoalClearance) return true;
  }
  return false;
}

void Battle::FindEnemyGoal(const CHARDATA_2* data, const D3DXVECTOR3& H, const D3DXVECTOR3& r, float reachLen) {
  // The spots go round the hero, then round ever wider circles pushed outward behind it. Once a circle's
  // centre is too far off the field for any of its spots to lie on it, and moving farther away, no later
  // circle can come back: the search ends there with the enemy staying put.
  D3DXMatrixRotationY(&mEnemyMove, kGoalTurn);
  const float unreachable = 2.0f * reachLen + 0.001f * reachLen + 0.001f;
  float lastOutside = OutsideField(H);
  D3DXVECTOR3 turn = r;
  for (int ring = 0; ring <= kMaxRings; ++ring) {
    D3DXVECTOR3 centre = H;
    float spread = 1.0f;
    if (ring >= 1) {
      centre = H + r * static_cast<float>(ring - 1);
      spread = 2.0f;
      const float outside = OutsideField(centre);
      if (ring >= 2 && outside > unreachable && outside > lastOutside) return;
      lastOutside = outside;
    }
    for (int k = 0; k < kSpotsPerRing; ++k) {
      D3DXVECTOR3 spot = centre + turn * spread;
      D3DXVECTOR3 next;
      D3DXVec3TransformCoord(&next, &turn, &mEnemyMove);
      turn = next;
      if (spot.x < kFieldMin || spot.x > kFieldMax || spot.z < kFieldMin || spot.z > kFieldMax) continue;
      UpdateGroundRei(&spot);
      if (!SpotTaken(spot, data)) {
        EnemyMovePos = spot;
        return;
      }
    }
  }
}

void Battle::InitEnemyAtack(ATK* atk, CHARDATA_2* data, int* Menuflg) {
  // The heroes' set-up takes the same choice block; slimes' areas keep the size the data gives them, whatever
  // scale the record names (a product with one is exact).
  if (!lpSkill) return;
  const int record = Menuflg[1] == COMMAND_SPECIAL ? Menuflg[2] + 1 : 0;
  if (record < 0 || record > data->SkillNum) return;
  InitAtack(atk, data, Menuflg, 1.0f);
}
