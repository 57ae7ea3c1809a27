// The command menu with its skill list, the turn menu with its screens, and the help hints.
#include <cmath>
#include <cstdio>
#include <utility>

#include "battle/battle.h"
#include "battle/run_state.h"
#include "battle/battle_ui.h"

namespace {

// A function-local static, so the observer exists before its first use from any file. It starts
// empty, and DrawUiText then skips the report.
std::function<void(const UiText&)>& TextObserver() {
  static std::function<void(const UiText&)> observer;
  return observer;
}

// D3DCOLOR is ARGB, so the top byte 0x9B makes the panels partly transparent white, while kWhite
// is opaque.
constexpr D3DCOLOR kPanelColour = 0x9BFFFFFF;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// The alpha goes into the top byte over white; for example, an alpha of 155 gives the panel colour
// 0x9BFFFFFF.
D3DCOLOR PulseColour(int16_t alpha) { return static_cast<D3DCOLOR>(alpha) << 24 | 0xFFFFFF; }

// The highlight swings between 55 and 255; the step is the caller's (its sign carries the direction).
void Pulse(int16_t* alpha, int16_t* dir, int step) {
  *alpha = static_cast<int16_t>(*alpha + step);
  // The direction flips only after a bound has been reached, and alpha is not clamped, so it can
  // overshoot by up to one step. For example, 250 with a step of 10 becomes 260, the direction
  // turns to -10, and the next frame gives 250.
  if (*alpha <= 55 || *alpha >= 255) *dir = static_cast<int16_t>(-*dir);
}

RECT Rect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// Scaling comes before translation, so a cell grows from its own top-left corner and then lands at
// (x, y). The zero z scale flattens depth.
void SetPanelTransform(Sprite* sprite, float x, float y, float sx, float sy) {
  D3DXMATRIX scale, move;
  D3DXMatrixScaling(&scale, sx, sy, 0.0f);
  D3DXMatrixTranslation(&move, x, y, 0.0f);
  const D3DXMATRIX m = scale * move;
  sprite->SetTransform(&m);
}

void SetTranslation(Sprite* sprite, float x, float y) {
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, x, y, 0.0f);
  sprite->SetTransform(&move);
}

// A type outside the three known ones names nothing rather than reading past the table.
const char* AtkTypeName(int16_t type) {
  static const char* const kNames[] = {"物理攻撃", "魔法攻撃", "回復"};
  return (type >= 0 && type < 3) ? kNames[type] : "";
}

// Like AtkTypeName, only 0..4 name a speed; any other value draws an empty label.
const char* SpeedName(int16_t speed) {
  static const char* const kNames[] = {"高速", "速め", "普通", "遅め", "低速"};
  return (speed >= 0 && speed < 5) ? kNames[speed] : "";
}

// The panel zoom: a tenth more each frame it is shown, never past full size.
void GrowZoom(float* mwh) {
  *mwh += 0.1f;
  if (*mwh > 1.0f) *mwh = 1.0f;
}

}  // namespace

// This replaces the previous observer. An empty function turns the reporting off again.
void SetUiTextObserver(std::function<void(const UiText&)> observer) { TextObserver() = std::move(observer); }

// While an observer is set, each draw is reported together with the sprite's current transform
// (identity when there is no sprite), so the observer sees where the text lands. A null font draws
// and reports nothing.
void DrawUiText(Font* font, Sprite* sprite, const char* text, const RECT& rect, DWORD format, D3DCOLOR color) {
  if (!font) return;
  if (TextObserver()) {
    UiText t{font, sprite, text, rect, format, color, Matrix::Identity()};
    if (sprite) sprite->GetTransform(&t.transform);
    TextObserver()(t);
  }
  // DrawTextA takes a non-const RECT, so the caller's rectangle is copied.
  RECT r = rect;
  font->DrawTextA(sprite, text, -1, &r, format, color);
}

// For example, 12.5 prints "13", -2.5 prints "-3" and 0.4 prints "0".
void FormatWhole(float value, char* out, size_t size) {
  if (!out || size == 0) return;
  // round() takes halves away from zero; the result is whole, so printing it adds no rounding of its own.
  std::snprintf(out, size, "%1.0f", std::round(static_cast<double>(value)));
}

// The transform stays set after the draw; later text drawn through the same sprite inherits it
// until someone resets it.
void DrawCellScaled(Sprite* sprite, Texture* texture, const RECT& src, float x, float y, float sx, float sy,
                    D3DCOLOR color) {
  SetPanelTransform(sprite, x, y, sx, sy);
  sprite->Draw(texture, &src, nullptr, nullptr, color);
}

// The reset happens first so that a scale left by an earlier cell does not stretch or move this
// one.
void DrawCellAt(Sprite* sprite, Texture* texture, const RECT& src, float x, float y, D3DCOLOR color) {
  ResetSpriteTransform(sprite);
  const D3DXVECTOR3 pos(x, y, 0.0f);
  sprite->Draw(texture, &src, nullptr, &pos, color);
}

// The position goes through the scale matrix as well. With x = 50 and s = 1.1, the cell's corner
// lands at 55 on screen.
void DrawCellUnderScale(Sprite* sprite, Texture* texture, const RECT& src, float x, float y, float s,
                        D3DCOLOR color) {
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, s, s, 1.0f);
  sprite->SetTransform(&scale);
  const D3DXVECTOR3 pos(x, y, 0.0f);
  sprite->Draw(texture, &src, nullptr, &pos, color);
}

void ResetSpriteTransform(Sprite* sprite) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  sprite->SetTransform(&identity);
}

// The zoom, highlight alpha and pulse direction live in MenuRun.command and carry over between
// frames. A CommandReset of 1 restarts the command panel's zoom and 2 restarts the skill panel's.
// The latch is cleared, so each reset applies once.
void Battle::RenderCommandMenu() {
  float& mwh = MenuRun.command.mwh;
  float& mwh2 = MenuRun.command.mwh2;
  int16_t& alpha = MenuRun.command.alpha;
  int16_t& ac = MenuRun.command.ac;

  if (Input.CommandReset == 1) {
    mwh = 0.0f;
    Input.CommandReset = 0;
  } else if (Input.CommandReset == 2) {
    mwh2 = 0.0f;
    Input.CommandReset = 0;
  }
  // The pulse advances before the sprite check, so the highlight keeps its timing even on frames
  // that draw nothing.
  Pulse(&alpha, &ac, ac);
  if (!lpSprite) return;

  // A unit is read only when the table exists and ActionChar is in range; without one, no row is
  // greyed and no skills are listed.
  const bool haveUnit = lpCharData && ActionChar >= 0 && ActionChar < CharNum;
  const CHARDATA_2* unit = haveUnit ? &lpCharData[ActionChar] : nullptr;

  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  if (Input.CommandLevel >= 0) {
    if (mwh <= 1.0f) GrowZoom(&mwh);
    DrawCellScaled(lpSprite, lpMenuTex, Rect(0, 0, 100, 125), 400.0f, 300.0f, mwh, mwh, kPanelColour);
    static const char* const kRows[] = {"移動", "攻撃", "特殊", "状態"};
    for (int i = 0; i < 4; ++i) {
      bool refused = false;
      if (unit) {
        // Move is greyed once the unit has moved, and attack and special once it has acted. Any
        // other row stays white.
        if (i == COMMAND_MOVE) refused = (unit->State & ST_MOVED) != 0;
        if (i == COMMAND_ATTACK || i == COMMAND_SPECIAL) refused = (unit->State & ST_ACTED) != 0;
      }
      // The text goes through the sprite, whose transform is still the panel's scale, so the rows
      // zoom with the panel. Row i sits at 7 + 30·i, so row 2 is at 67.
      DrawUiText(lpFont, lpSprite, kRows[i], Rect(0, 7 + 30 * i, 100, 125), DT_NOCLIP | DT_CENTER,
                 refused ? D3DCOLOR_XRGB(100, 100, 100) : kWhite);
    }
    // The highlight bar follows the cursor 30 pixels per row; cursor 2 puts it at 362.
    DrawCellScaled(lpSprite, lpMenuTex, Rect(0, 160, 96, 190), 402.0f, 302.0f + 30.0f * Input.CommandCursor, mwh,
                   mwh, PulseColour(alpha));
  }
  if (Input.CommandLevel >= 1) {
    GrowZoom(&mwh2);
    // The skill panel is stretched 1.5 times wider than it is tall as it zooms.
    DrawCellScaled(lpSprite, lpMenuTex, Rect(110, 0, 300, 176), 500.0f, 336.0f, 1.5f * mwh2, mwh2, kPanelColour);
    // Plain translations replace the zoom, so the header and the skill rows appear at full size
    // whatever mwh2 is.
    SetTranslation(lpSprite, 502.0f, 340.0f);
    DrawUiText(lpFont, lpSprite, "　技名　　　　　　　　　　　消費", Rect(0, 0, 20, 100), DT_NOCLIP, kWhite);
    SetTranslation(lpSprite, 500.0f, 362.0f);
    const int skills = (unit && lpSkill) ? unit->SkillNum : 0;
    for (int k = 0; k < skills; ++k) {
      // Skills are read from index 1 onward, so the k-th row shows entry k + 1 and entry 0 is
      // never listed here.
      const SKILL& skill = lpSkill[k + 1];
      D3DCOLOR colour = kWhite;
      // A skill the unit cannot pay for is red, and that check wins over the magenta used for
      // multi-target skills.
      if (unit->SP < skill.Cost)
        colour = D3DCOLOR_XRGB(255, 50, 50);
      else if (skill.MultiFlg == 1)
        colour = D3DCOLOR_XRGB(255, 50, 255);
      DrawUiText(lpFont, lpSprite, skill.Name, Rect(3, 7 + 30 * k, 300, 176), DT_NOCLIP, colour);
      char cost[32];
      std::snprintf(cost, sizeof cost, "|  %d ", skill.Cost);
      DrawUiText(lpFont, lpSprite, cost, Rect(203, 7 + 30 * k, 300, 176), DT_NOCLIP, colour);
    }
    // The cursor row names the described skill; a cursor past the list (no skills) describes nothing.
    if (skills > 0 && Input.SkillCursor >= 0 && Input.SkillCursor < skills) {
      const SKILL& r = lpSkill[Input.SkillCursor + 1];
      char text[96];
      std::snprintf(text, sizeof text, "%s対象への%sです", r.MultiFlg == 1 ? "複数" : "単体", AtkTypeName(r.AtkType));
      DrawUiText(lpFont, lpSprite, text, Rect(3, 126, 300, 176), DT_NOCLIP, kWhite);
    }
    // The bar is drawn even when the list is empty, at the row the cursor names.
    DrawCellScaled(lpSprite, lpMenuTex, Rect(0, 200, 186, 230), 502.0f, 364.0f + 30.0f * Input.SkillCursor,
                   1.5f * mwh2, mwh2, PulseColour(alpha));
    lpSprite->Flush();
  }
  lpSprite->End();
  // The transform is reset after End so that later sprite users start from identity.
  ResetSpriteTransform(lpSprite);
}

void Battle::RenderTranMenu() {
  float& mwh = MenuRun.turn.mwh;
  int16_t& alpha = MenuRun.turn.alpha;
  int16_t& ac = MenuRun.turn.ac;

  if (Input.TurnMenuReset == 1) {
    Input.TurnMenuReset = 0;
    mwh = 0.0f;
  }
  // The step is five times the direction, so this highlight pulses faster than the command menu's:
  // an ac of 1 moves the alpha by 5 each frame.
  Pulse(&alpha, &ac, 5 * ac);
  if (!lpSprite) return;

  ResetSpriteTransform(lpSprite);
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  const D3DCOLOR pulse = PulseColour(alpha);
  switch (Input.TurnMenuLevel) {
    case TURNMENU_LIST: {
      GrowZoom(&mwh);
      DrawCellScaled(lpSprite, lpMenuTex, Rect(310, 0, 422, 154), 660.0f, 40.0f, mwh, mwh, kPanelColour);
      static const char* const kRows[] = {"ターン終了", "勝敗条件", "設定", "退却", "タイトルへ"};
      for (int i = 0; i < 5; ++i) {
        DrawUiText(lpFont, lpSprite, kRows[i], Rect(-310, 9 + 30 * i, 422, 154), DT_NOCLIP | DT_CENTER,
                   i == 3 ? 0xFF323232 : kWhite);
      }
      DrawCellScaled(lpSprite, lpMenuTex, Rect(0, 240, 108, 270), 662.0f, 42.0f + 30.0f * Input.TurnMenuCursor, mwh,
                     mwh, pulse);
      break;
    }
    case TURNMENU_VICTORY: {
      // Here mwh serves as an alpha ramp rather than a zoom: starting from 0 it reads 10·n after n
      // frames and is clamped to 255 from the 26th frame on.
      mwh += 10.0f;
      if (mwh > 255.0f) mwh = 255.0f;
      const D3DCOLOR colour = static_cast<D3DCOLOR>(static_cast<int>(mwh)) << 24 | 0xFFFFFF;
      ResetSpriteTransform(lpSprite);
      // Three 400-pixel strips and one 600-pixel strip are stacked 100 pixels apart, all fading in
      // together.
      DrawCellAt(lpSprite, lpStartEndTex, Rect(0, 0, 400, 100), 40.0f, 100.0f, colour);
      DrawCellAt(lpSprite, lpStartEndTex, Rect(0, 100, 400, 200), 40.0f, 200.0f, colour);
      DrawCellAt(lpSprite, lpStartEndTex, Rect(0, 200, 400, 300), 40.0f, 300.0f, colour);
      DrawCellAt(lpSprite, lpStartEndTex, Rect(0, 300, 600, 400), 40.0f, 400.0f, colour);
      break;
    }
    case TURNMENU_SETTINGS: {
      GrowZoom(&mwh);
      DrawCellScaled(lpSprite, lpMenuTex, Rect(310, 160, 510, 260), 300.0f, 250.0f, mwh, mwh, kPanelColour);
      DrawUiText(lpFont, lpSprite, "ヘルプ表示：", Rect(4, 6, 200, 100), DT_NOCLIP, kWhite);
      DrawUiText(lpFont, lpSprite, HelpFlg ? "オン" : "オフ", Rect(120, 6, 200, 100), DT_NOCLIP | DT_CENTER, kWhite);
      DrawUiText(lpFont, lpSprite, "カーソル速度：", Rect(4, 36, 200, 100), DT_NOCLIP, kWhite);
      DrawUiText(lpFont, lpSprite, SpeedName(CursorSpeed), Rect(120, 36, 200, 100), DT_NOCLIP | DT_CENTER, kWhite);
      // The cursor shows only once the zoom is nearly complete, so it never sits over a half-grown
      // panel.
      if (mwh >= 0.9f) {
        DrawCellScaled(lpSprite, lpMenuTex, Rect(310, 270, 506, 300), 302.0f, 252.0f + 30.0f * Input.TurnMenuCursor,
                       mwh, mwh, pulse);
      }
      break;
    }
    case TURNMENU_TO_TITLE: {
      GrowZoom(&mwh);
      DrawCellScaled(lpSprite, lpMenuTex, Rect(110, 26, 300, 150), 305.0f, 238.0f, mwh, mwh, kPanelColour);
      DrawUiText(lpFont, lpSprite, "中断し戻りますか？", Rect(0, 30, 190, 30), DT_NOCLIP | DT_CENTER, kWhite);
      DrawUiText(lpFont, lpSprite, "はい　　いいえ", Rect(0, 70, 190, 30), DT_NOCLIP | DT_CENTER, kWhite);
      if (mwh >= 0.9f) {
        // Each choice is 80 pixels apart (cursor 1 puts the bar at 396), and the bar is drawn 0.2
        // narrower than the panel's scale.
        DrawCellScaled(lpSprite, lpMenuTex, Rect(0, 160, 96, 190), 316.0f + 80.0f * Input.TurnMenuCursor, 303.0f,
                       mwh - 0.2f, mwh, pulse);
      }
      break;
    }
    default:
      break;
  }
  lpSprite->End();
  ResetSpriteTransform(lpSprite);
}

void Battle::RenderHelp() {
  if (!lpSprite) return;
  const bool haveUnit = lpCharData && ActionChar >= 0 && ActionChar < CharNum;
  // Each hint is a 100×40 cell of the help texture, with its top-left corner at (l, t), drawn
  // unscaled at (x, y).
  auto hint = [this](LONG l, LONG t, float x, float y) {
    const RECT src = Rect(l, t, l + 100, t + 40);
    const D3DXVECTOR3 pos(x, y, 0.0f);
    lpSprite->Draw(lpHelpTex, &src, nullptr, &pos, kWhite);
  };
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  switch (Phase) {
    case PHASE_SELECT:
      hint(0, 0, 660.0f, 40.0f);
      hint(100, 0, 20.0f, 450.0f);
      // The hover hint appears only for a hovered unit and differs for enemies.
      if (haveUnit && (lpCharData[ActionChar].State & ST_HOVER)) {
        if (lpCharData[ActionChar].EnemyFlg)
          hint(300, 40, 250.0f, 300.0f);
        else
          hint(0, 40, 250.0f, 300.0f);
      }
      hint(200, 0, 250.0f, 340.0f);
      break;
    case PHASE_COMMAND:
    case PHASE_MOVE_SELECT:
      hint(100, 40, 250.0f, 300.0f);
      hint(200, 40, 250.0f, 340.0f);
      break;
    case PHASE_TARGET:
      hint(100, 40, 250.0f, 300.0f);
      hint(200, 40, 250.0f, 340.0f);
      // The extra aiming hint is offered only while the unit has not moved yet.
      if (haveUnit && !(lpCharData[ActionChar].State & ST_MOVED)) hint(100, 80, 350.0f, 400.0f);
      hint(200, 0, 490.0f, 40.0f);
      break;
    case PHASE_ACTION:
      hint(100, 0, 20.0f, 450.0f);
      break;
    case PHASE_TURN_MENU:
      hint(100, 40, 560.0f, 40.0f);
      hint(200, 40, 560.0f, 80.0f);
      break;
    default:
      break;
  }
  lpSprite->End();
}
