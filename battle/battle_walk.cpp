// Rays against the trees, and walking.
#include "battle/battle.h"
#include "battle/run_state.h"

namespace {

// Ray from `origin` along `dir` (unit length or zero) against the tree model; the nearest hit at a
// distance of 0 or more. A model that failed to load stops nothing.
bool RayTree(XFILE* XFile, const D3DXVECTOR3& origin, const D3DXVECTOR3& dir, float* dist) {
  if (!XFile || !XFile->lpMesh) return false;
  BOOL hit = FALSE;
  float d = 0.0f;
  D3DXIntersect(XFile->lpMesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &d, nullptr, nullptr);
  if (!hit) return false;
  *dist = d;
  return true;
}

D3DXVECTOR3 TurnY(const D3DXVECTOR3& v, int degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, static_cast<float>(degrees) * kDegToRad);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

}  // namespace

void Battle::UpdateFowRei(XFILE* XFile, D3DXVECTOR3 Fow, D3DXVECTOR3 BasisPos, D3DXVECTOR3 MeshPos, int* moveflg,
                          float* Dis) {
  // In the tree's own space, with a unit direction so that the distance is in world units. A zero move
  // normalises to zero and meets nothing.
  const D3DXVECTOR3 origin = BasisPos - MeshPos;
  D3DXVECTOR3 dir;
  D3DXVec3Normalize(&dir, &Fow);
  float d = 0.0f;
  if (!RayTree(XFile, origin, dir, &d)) return;
  if (d < kTreeStopDistance) {
    *moveflg = 2;
  } else if (D3DXVec3Length(&Fow) >= d) {
    if (*moveflg < 1) *moveflg = 1;
    *Dis = d;
  }
}

void Battle::UpdateAtackRei(XFILE* XFile, D3DXVECTOR3 Vec, D3DXVECTOR3 BasisPos, D3DXVECTOR3 MeshPos, int* Hit) {
  const D3DXVECTOR3 origin = BasisPos - MeshPos;
  D3DXVECTOR3 dir;
  D3DXVec3Normalize(&dir, &Vec);
  float d = 0.0f;
  if (RayTree(XFile, origin, dir, &d)) *Hit = 1;
}

void Battle::UpdateMoving(CHARDATA_2* data, D3DXVECTOR3 Pos, D3DXVECTOR3 SavePos) {
  const int& VRot = WalkRun.VRot;

  D3DXVECTOR3 toGoal = Pos - data->Pos;
  D3DXVECTOR3 dir;
  D3DXVec3Normalize(&dir, &toGoal);  // a walk to its own position goes nowhere and arrives at once
  // The heading follows the goal even while detouring.
  data->Rot = static_cast<int>(fatan2(Pos.x - data->Pos.x, Pos.z - data->Pos.z) * kRadToDeg);
  D3DXVECTOR3 step = dir * kWalkStep;

  auto blocked = [&](const D3DXVECTOR3& s) {
    int moveflg = 0;
    float dis = 0.0f;
    for (int k = 0; k < TreeNum && k < kMaxTrees; ++k) UpdateFowRei(&TreeMesh, s, data->Pos, TreePos[k], &moveflg, &dis);
    if (moveflg != 0) return true;
    if (data->EnemyFlg == 1) {
      // Enemies keep their distance from every other unit, fallen ones included.
      const D3DXVECTOR3 next = data->Pos + s;
      for (int j = 0; j < CharNum; ++j) {
        if (j == EnemyNo) continue;
        D3DXVECTOR3 apart = next - lpCharData[j].Pos;
        if (D3DXVec3Length(&apart) < kEnemySpacing) return true;
      }
    }
    return false;
  };
  if (blocked(step)) {
    step = TurnY(step, 90 * VRot);  // right
    if (blocked(step)) {
      step = TurnY(step, 180 * VRot);  // left
      if (blocked(step)) step = TurnY(step, 45 * VRot);  // half left, untested
    }
  }

  data->Pos += step;
  UpdateGroundRei(&data->Pos);
  D3DXVECTOR3 walked = data->Pos - SavePos;
  D3DXVECTOR3 left = data->Pos - Pos;
  float leg = D3DXVec3Length(&walked);
  const float remaining = D3DXVec3Length(&left);

  if (data->EnemyFlg == 0) {
    // A hero that has stepped too close to a live unit takes the step back and ends its leg; each unit
    // still in range takes it back once more.
    for (int j = 0; j < CharNum; ++j) {
      if (lpCharData[j].LiveFlg == 0) continue;
      D3DXVECTOR3 apart = data->Pos - lpCharData[j].Pos;
      const float gap = D3DXVec3Length(&apart);
      if (gap > 0.0f && gap < kHeroSpacing) {
        data->Pos -= step;
        data->MoveUse += leg;
        leg = 0.0f;
        data->State |= ST_ARRIVE;
      }
    }
  }

  if (remaining < kArriveDistance) {
    data->Pos = Pos;
    if (data->EnemyFlg == 0)
      data->MoveUse += leg;
    else
      data->MoveUse = 0.0f;
    leg = 0.0f;
    data->State |= ST_ARRIVE;
  }

  // The allowance counts the straight distance from the start of the leg, not the path walked.
  if (leg + data->MoveUse > data->MOVE) {
    data->MoveUse = 0.0f;
    data->State |= ST_MOVED;
  }
}
