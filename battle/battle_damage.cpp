// Resolving an action: the cost, damage and healing, the rising numbers, the removal of the fallen and the
// decision of the battle.
#include <climits>

#include "battle/action_data.h"
#include "battle/battle.h"
#include "battle/run_state.h"
#include "skinmesh/skinmesh.h"

namespace {

constexpr float kNumberLift = 70.0f;   // pixels above the feet at the start of the display
constexpr float kNumberRise = 0.5f;    // pixels a frame
constexpr float kNumberEnd = 40.0f;    // the display ends once the rise passes this
constexpr int kDigitWidth = 10;
constexpr int kDigitTop = 450;
constexpr int kDigitBottom = 465;
constexpr int kMaxShown = 9999;

int16_t ClampShort(int v) {
  if (v > SHRT_MAX) return SHRT_MAX;
  if (v < SHRT_MIN) return SHRT_MIN;
  return static_cast<int16_t>(v);
}

}  // namespace

int ActionAmount(const CHARDATA_2& actor, const CHARDATA_2& target, const ATK& atk) {
  const double power = atk.Power;
  double amount = 0.0;
  switch (atk.AtkType) {
    case ATK_PHYSICAL:
      amount = actor.AT * power - target.DF;
      break;
    case ATK_MAGIC:
      amount = actor.MAT * power - target.MDF;
      break;
    case ATK_HEAL:
      amount = actor.MAT * power;
      break;
    default:
      break;
  }
  // Powers beyond any sensible figure would not fit an int; they deal the most one can hold.
  if (!(amount >= 1.0)) return 1;
  if (amount >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(amount);
}

int LayoutDamageNumber(int n, float x, float y, float rise, DamageDigit (&out)[4]) {
  if (n > kMaxShown) n = kMaxShown;
  if (n < 0) n = 0;
  const int digits = n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
  int divisor = 1;
  for (int i = 1; i < digits; ++i) divisor *= 10;
  for (int i = 0; i < digits; ++i) {
    const int d = (n / divisor) % 10;
    divisor /= 10;
    out[i].cell = RECT{kDigitWidth * d, kDigitTop, kDigitWidth * d + kDigitWidth, kDigitBottom};
    out[i].pos = D3DXVECTOR3(x + static_cast<float>(kDigitWidth * i - 5 * digits), y - (rise + kNumberLift), 0.0f);
  }
  return digits;
}

void Battle::UpdateDamege(CHARDATA_2* data, ATK* atk, int Action) {
  CHARDATA_2& actor = data[Action];
  const int sp = actor.SP - atk->Cost;
  actor.SP = sp <= 0 ? 0 : ClampShort(sp);

  for (int t = 0; t < CharNum; ++t) {
    CHARDATA_2& target = data[t];
    if (!(target.State & ST_TARGET)) continue;
    const int n = ActionAmount(actor, target, *atk);
    if (atk->AtkType == ATK_HEAL) {
      // Worked in a wide type: a large heal must not wrap the 16-bit figure round.
      const long long healed = static_cast<long long>(target.HP) + n;
      target.HP = ClampShort(static_cast<int>(healed < target.MaxHP ? healed : target.MaxHP));
      continue;
    }
    const long long left = static_cast<long long>(target.HP) - n;
    if (target.EnemyFlg == 0) Damage = Damage > INT_MAX - n ? INT_MAX : Damage + n;
    if (left <= 0) {
      target.HP = 0;
      if (target.lpSkinMesh) target.lpSkinMesh->SelectAnimetion(ANIM_DOWN, PLAY_ONCE_HOLD);
      if (target.EnemyFlg == 0) ++Loss;
    } else {
      target.HP = static_cast<int16_t>(left);
    }
  }
}

void Battle::RenderDamege(CHARDATA_2* data, ATK* atk, int Action, D3DXMATRIX* mView, D3DXMATRIX* mProj) {
  float& Ycnt = DamageRun.Ycnt;

  D3DVIEWPORT9 viewport;
  lpD3DDevice->GetViewport(&viewport);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const D3DCOLOR colour = atk->AtkType == ATK_HEAL ? kHealNumberColour : kHarmNumberColour;
  for (int t = 0; t < CharNum; ++t) {
    CHARDATA_2& target = data[t];
    if (!(target.State & ST_TARGET)) continue;
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &target.Pos, &viewport, mProj, mView, &identity);
    if (!(screen.z > 0.0f && screen.z < 1.0f)) continue;  // behind the camera or past its far plane
    DamageDigit digits[4];
    const int count = LayoutDamageNumber(ActionAmount(data[Action], target, *atk), screen.x, screen.y, Ycnt, digits);
    if (!lpSprite) continue;
    lpSprite->SetTransform(&identity);
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    for (int i = 0; i < count; ++i) lpSprite->Draw(lpMenuTex, &digits[i].cell, nullptr, &digits[i].pos, colour);
    lpSprite->End();
    lpSprite->SetTransform(&identity);
  }

  Ycnt = Ycnt + kNumberRise;
  if (Ycnt <= kNumberEnd) return;

  Ycnt = 0.0f;
  for (int t = 0; t < CharNum; ++t)
    if ((data[t].State & ST_TARGET) && data[t].HP <= 0) data[t].LiveFlg = 0;

  // The side that is not moving has lost when none of it stands.
  const bool enemiesTested = !TarnFlg;
  bool anyStanding = false;
  for (int t = 0; t < CharNum; ++t)
    if ((data[t].EnemyFlg != 0) == enemiesTested && data[t].LiveFlg) anyStanding = true;
  if (!anyStanding) DecidedFlg = true;

  SetCursorPos(WinX, WinY);
  ShowCursor(TRUE);
  if (DecidedFlg) {
    Phase = PHASE_END;
  } else if (data[Action].EnemyFlg) {
    Phase = PHASE_ENEMY;
    ++EnemyNo;
    EnemyStep = ENEMY_STEP_MOVE;
    ShowCursor(FALSE);
  } else {
    Phase = PHASE_COMMAND;
  }
}
