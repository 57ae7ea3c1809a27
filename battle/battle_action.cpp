// Setting up an action, placing its area, finding who stands in it, and firing its effect cues.
#include <cstring>
#include <string>
#include <vector>

#include "battle/action_data.h"
#include "battle/battle.h"
#include "battle/run_state.h"
#include "skinmesh/skinmesh.h"

const char* const kEffectDataPath = "DATA/effect.data";
const char* const kAtkDataPath = "DATA/atk.data";

namespace {

constexpr int kCommandAttack = 1;
constexpr int kCommandSpecial = 2;
constexpr int32_t kMaxCues = 32767;  // the count is kept in 16 bits
constexpr float kPhysicalReachUp = 3.0f;
constexpr float kRayHeight = 1.0f;

bool ReadCue(DataReader& r, EfectPoint* cue) {
  int32_t anime = 0;
  std::string sound;
  const bool whole = r.Int(&cue->FrameNo, true) && r.Int(&cue->EffectNo, true) && r.Int(&cue->PosType[0], true) &&
                     r.Int(&cue->PosType[1], true) && r.Int(&anime, true) && r.Float(&cue->UsePos.x, true) &&
                     r.Float(&cue->UsePos.y, true) && r.Float(&cue->UseSize.x, true) &&
                     r.Float(&cue->UseSize.y, true) && r.Token(&sound);
  if (!whole) return false;
  cue->Animeflg = anime == 1;
  // A cut name would play some other file, or none: a name that does not fit plays nothing.
  if (sound.size() < sizeof cue->SoundName)
    CopyDataField(cue->SoundName, sizeof cue->SoundName, sound);
  return true;
}

EfectPoint BlankCue() {
  EfectPoint cue;
  cue.SoundName[0] = '0';
  cue.SoundName[1] = '\0';
  return cue;
}

}  // namespace

bool ReadEffectCues(DataReader& r, std::string_view unit, std::string_view skill, ATK* atk) {
  FreeEffectPoints(atk);
  atk->EffectPointNum = 0;
  if (!r.FindKey(unit) || !r.FindKey(skill)) return false;
  r.SkipLine(kActionLineSkip);
  int32_t count = 0;
  r.Int(&count, true);
  if (count < 1 || count > kMaxCues) return true;
  // Gathered first, so that a count larger than the file allocates no more than the cues it holds.
  std::vector<EfectPoint> cues;
  for (int32_t i = 0; i < count; ++i) {
    EfectPoint cue = BlankCue();
    if (!ReadCue(r, &cue)) break;
    cues.push_back(cue);
  }
  if (cues.empty()) return true;
  atk->lpEffectPoint = new EfectPoint[cues.size()];
  for (size_t i = 0; i < cues.size(); ++i) atk->lpEffectPoint[i] = cues[i];
  atk->EffectPointNum = static_cast<int16_t>(cues.size());
  return true;
}

bool ReadAttackArea(DataReader& r, std::string_view name, float scale, ATK* atk) {
  if (!r.FindKey(name)) return false;
  r.SkipLine(kActionLineSkip);  // the rest of the key's line
  r.SkipLine(kActionLineSkip);  // the legend line
  int32_t quads = 0, range = 0;
  float reach = 0.0f;
  r.Int(&quads, true);
  r.Int(&range, true);
  r.Float(&reach, true);
  const int stored = quads < 0 ? 0 : (quads > kMaxAreaQuads ? kMaxAreaQuads : quads);
  atk->AreaQuadNum = static_cast<int16_t>(stored);
  const float scaledRange = static_cast<float>(range) * scale;
  // Truncated toward zero; a value no int holds (or NaN) would be undefined, so it is held at the ends.
  if (scaledRange != scaledRange)
    atk->AreaRange = 0;
  else if (scaledRange >= 2147483520.0f)
    atk->AreaRange = 2147483647;
  else if (scaledRange <= -2147483648.0f)
    atk->AreaRange = -2147483647 - 1;
  else
    atk->AreaRange = static_cast<int>(scaledRange);
  atk->AreaOffset = D3DXVECTOR3(0.0f, 0.0f, reach) * scale;
  for (int32_t q = 0; q < quads; ++q) {
    // Lines past the twelfth quad are read and dropped, so that a long list cannot write past the area.
    if (q >= kMaxAreaQuads && r.AtEnd()) break;
    for (int v = 0; v < 4; ++v) {
      D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
      r.Float(&p.x, true) && r.Float(&p.y, true) && r.Float(&p.z, true);
      if (q < kMaxAreaQuads) atk->AreaVtx[q * 4 + v].Pos = D3DXVECTOR3(p.x * scale, p.y, p.z * scale);
    }
    r.SkipLine(kActionLineSkip);
  }
  return true;
}

void ColourArea(ATK* atk) {
  const bool heal = atk->AtkType == ATK_HEAL;
  const int quads = atk->AreaQuadNum < 0 ? 0 : (atk->AreaQuadNum > kMaxAreaQuads ? kMaxAreaQuads : atk->AreaQuadNum);
  for (int q = 0; q < quads; ++q) {
    TLVERTEX* v = &atk->AreaVtx[q * 4];
    v[0].Color = v[1].Color = heal ? kHealAreaTop : kHarmAreaTop;
    v[2].Color = v[3].Color = heal ? kHealAreaBottom : kHarmAreaBottom;
  }
}

void Battle::InitAtack(ATK* atk, CHARDATA_2* data, int* skill, std::optional<float> AreaScale) {
  lpD3DDevice->SetFVF(D3DFVF_TLVERTEX);

  int record = 0;
  if (skill[1] == kCommandAttack) {
    record = 0;
    atk->AnimeNo = ANIM_ATTACK;
  } else if (skill[1] == kCommandSpecial) {
    record = skill[2] + 1;
    atk->AnimeNo = skill[2] + ANIM_SKILL;
  } else {
    return;
  }
  // The table holds SkillNum + 1 records; a row past it names no skill.
  if (!lpSkill || record < 0 || record > data->SkillNum) return;
  const SKILL& s = lpSkill[record];
  CopyDataField(atk->SkillName, sizeof atk->SkillName, s.Name);
  atk->Power = s.Power;
  atk->Cost = s.Cost;
  CopyDataField(atk->AreaName, sizeof atk->AreaName, std::string_view(s.AreaName, strnlen(s.AreaName, sizeof s.AreaName)));
  atk->AtkType = s.AtkType;
  atk->MultiFlg = s.MultiFlg != 0;
  const float scale = AreaScale.value_or(s.AreaScale);

  DataReader cues;
  if (cues.Open(kEffectDataPath)) {
    ReadEffectCues(cues, data->Name, atk->SkillName, atk);
  } else {
    FreeEffectPoints(atk);
    atk->EffectPointNum = 0;
  }

  // Without its area the action reaches nobody: aiming it with the previous action's shape would pass
  // one skill off as another.
  DataReader areas;
  if (!areas.Open(kAtkDataPath) || !ReadAttackArea(areas, atk->AreaName, scale, atk)) {
    atk->AreaQuadNum = 0;
    atk->AreaRange = 0;
    atk->AreaOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  ColourArea(atk);

  atk->ActionPos = data->Pos;
  atk->AreaOffsetRot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  atk->ReAimFlg = true;
}

void Battle::UpdateTargetSelect(ATK* atk, CHARDATA_2* data) {
  int& GRot = TargetAreaRun.GRot;
  if (data->Rot == GRot && !atk->ReAimFlg) return;
  atk->ReAimFlg = false;
  GRot = data->Rot;
  atk->AreaRot = static_cast<int16_t>(data->Rot);
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, static_cast<float>(data->Rot) * kDegToRad);
  D3DXVec3TransformCoord(&atk->AreaOffsetRot, &atk->AreaOffset, &turn);
  atk->ActionPos = data->Pos + atk->AreaOffsetRot;
}

void Battle::UpdateTargetChack(ATK* atk, CHARDATA_2* atkchar, CHARDATA_2* data, D3DXVECTOR3 AboutPos) {
  const bool edge = !(AboutPos.x == 0.0f && AboutPos.y == 0.0f && AboutPos.z == 0.0f);
  D3DXVECTOR3 P = edge ? AboutPos : data->Pos;
  D3DXVECTOR3 C = atk->ActionPos;

  if (atk->AtkType == ATK_PHYSICAL && (P.y < C.y - kPhysicalReachUp || P.y > C.y + kPhysicalReachUp)) {
    data->State &= ~ST_TARGET;
    return;
  }

  // A level ray toward the centre crosses the area's fence once from inside and twice (or never) from
  // outside. A unit on the centre itself has no direction and crosses nothing.
  C.y = C.y + kRayHeight;
  P.y = C.y;
  D3DXVECTOR3 toCentre = C - P;
  D3DXVECTOR3 dir;
  D3DXVec3Normalize(&dir, &toCentre);
  D3DXMATRIX turn, place, world;
  D3DXMatrixRotationY(&turn, static_cast<float>(atk->AreaRot) * kDegToRad);
  D3DXMatrixTranslation(&place, atk->ActionPos.x, atk->ActionPos.y, atk->ActionPos.z);
  world = turn * place;
  int crossings = 0;
  const int quads = atk->AreaQuadNum < 0 ? 0 : (atk->AreaQuadNum > kMaxAreaQuads ? kMaxAreaQuads : atk->AreaQuadNum);
  for (int q = 0; q < quads; ++q) {
    D3DXVECTOR3 w[4];
    for (int v = 0; v < 4; ++v) D3DXVec3TransformCoord(&w[v], &atk->AreaVtx[q * 4 + v].Pos, &world);
    float dist = 0.0f;
    if (D3DXIntersectTri(&w[0], &w[1], &w[2], &P, &dir, nullptr, nullptr, &dist) ||
        D3DXIntersectTri(&w[0], &w[2], &w[3], &P, &dir, nullptr, nullptr, &dist))
      ++crossings;
  }

  // The unit straight ahead of (or behind) the centre counts as inside: this keeps the actor of an area
  // centred on itself among its own targets.
  const bool inside =
      crossings == 1 || atk->ActionPos.x == data->Pos.x || (edge && (data->State & ST_TARGET) != 0);
  if (!inside) {
    data->State &= ~ST_TARGET;
    return;
  }

  // Line of fire, from the actor's feet to the unit's: only trees nearer to the actor than the unit stop it.
  D3DXVECTOR3 toUnit = data->Pos - atkchar->Pos;
  const float unitDist = D3DXVec3Length(&toUnit);
  int hit = 0;
  for (int i = 0; i < TreeNum && i < kMaxTrees; ++i) {
    D3DXVECTOR3 toTree = TreePos[i] - atkchar->Pos;
    if (D3DXVec3Length(&toTree) < unitDist) UpdateAtackRei(&TreeMesh, toUnit, atkchar->Pos, TreePos[i], &hit);
  }
  if (hit)
    data->State &= ~ST_TARGET;
  else
    data->State |= ST_TARGET;
}

void Battle::CollectTargets() {
  if (!lpCharData || ActionChar < 0 || ActionChar >= CharNum) return;
  CHARDATA_2* actor = &lpCharData[ActionChar];
  int count = 0;
  for (int i = 0; i < CharNum; ++i) {
    CHARDATA_2& u = lpCharData[i];
    if (i != ActionChar || Atk.AtkType == ATK_HEAL) {
      u.State &= ~ST_CANDIDATE;
      D3DXVECTOR3 apart = Atk.ActionPos - u.Pos;
      if (u.LiveFlg && D3DXVec3Length(&apart) < static_cast<float>(Atk.AreaRange)) {
        UpdateTargetChack(&Atk, actor, &u, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        D3DXVECTOR3 towardCentre;
        D3DXVec3Normalize(&towardCentre, &apart);
        UpdateTargetChack(&Atk, actor, &u, u.Pos + towardCentre * u.Radius);
        if (u.State & ST_TARGET) ++count;
      } else {
        u.State &= ~ST_TARGET;
      }
    } else {
      u.State &= ~(ST_CANDIDATE | ST_TARGET);
    }
  }
  if (Atk.MultiFlg || count <= 1) return;
  int number = 0;
  for (int i = 0; i < CharNum; ++i) {
    CHARDATA_2& u = lpCharData[i];
    if (!(u.State & ST_TARGET)) continue;
    if (number != TargetNo) {
      u.State &= ~ST_TARGET;
      u.State |= ST_CANDIDATE;
    }
    ++number;
  }
}

void Battle::UpdateStartAction(CHARDATA_2* data, short Action, ATK* atk, int FrameNo) {
  if (!atk->lpEffectPoint) return;
  CHARDATA_2& actor = data[Action];
  // An anchor code outside the known six leaves its point where it was in this call.
  D3DXVECTOR3 point[2] = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  auto anchor = [&](int code, const CHARDATA_2* target, D3DXVECTOR3* out) {
    switch (code) {
      case POS_ACTOR:
        *out = actor.Pos;
        break;
      case POS_ACTOR_CENTER:
        *out = actor.Pos + (actor.lpSkinMesh ? actor.lpSkinMesh->SphereCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        break;
      case POS_TARGET:
        if (target) *out = target->Pos;
        break;
      case POS_TARGET_CENTER:
        if (target)
          *out = target->Pos +
                 (target->lpSkinMesh ? target->lpSkinMesh->SphereCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        break;
      case POS_ACTION:
        *out = atk->ActionPos;
        break;
      case POS_ACTOR_TRACK:
        if (actor.lpSkinMesh) *out = actor.lpSkinMesh->TrackPosA;
        break;
      default:
        break;
    }
  };
  auto flinch = [](CHARDATA_2& u) {
    if (u.lpSkinMesh) u.lpSkinMesh->SelectAnimetion(ANIM_HIT, PLAY_ONCE_BACK);
  };
  auto play = [&](const EfectPoint& cue) {
    if (cue.SoundName[0] != '0' && cue.SoundName[0] != '\0') Sound.LoadWavSound(cue.SoundName);
  };
  auto start = [&](const EfectPoint& cue) {
    Effect.SetEffect(lpEffectTex, D3DXVECTOR2(1024.0f, 1024.0f), cue.UsePos, cue.UseSize, point[0], point[1],
                     static_cast<UINT>(cue.EffectNo));
  };
  auto atTargets = [](int code) { return code == POS_TARGET || code == POS_TARGET_CENTER; };

  for (int k = 0; k < atk->EffectPointNum; ++k) {
    const EfectPoint& cue = atk->lpEffectPoint[k];
    if (cue.FrameNo != FrameNo) continue;
    if (atTargets(cue.PosType[0]) || atTargets(cue.PosType[1])) {
      for (int t = 0; t < CharNum; ++t) {
        CHARDATA_2& target = data[t];
        if (!(target.State & ST_TARGET)) continue;
        anchor(cue.PosType[0], &target, &point[0]);
        anchor(cue.PosType[1], &target, &point[1]);
        start(cue);
        if (cue.Animeflg) flinch(target);
        play(cue);
      }
    } else {
      anchor(cue.PosType[0], nullptr, &point[0]);
      anchor(cue.PosType[1], nullptr, &point[1]);
      start(cue);
      if (cue.Animeflg)
        for (int t = 0; t < CharNum; ++t)
          if (data[t].State & ST_TARGET) flinch(data[t]);
      play(cue);
    }
  }
}
