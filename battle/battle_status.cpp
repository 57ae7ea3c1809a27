// The status screen of one unit with its two pages, and the small unit panels of the field.
#include <cstdio>

#include "battle/battle.h"
#include "battle/battle_ui.h"
#include "battle/run_state.h"

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

D3DCOLOR Yellow(int a) { return static_cast<D3DCOLOR>(a) << 24 | 0xFFFF00; }
D3DCOLOR Red(int a) { return static_cast<D3DCOLOR>(a) << 24 | 0xFF0000; }
D3DCOLOR Faded(int a) { return static_cast<D3DCOLOR>(a) << 24 | 0xFFFFFF; }

RECT Rect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// A text with its top-left corner at (x, y), drawn straight to the screen.
void ScreenText(Font* font, const char* text, LONG x, LONG y, D3DCOLOR colour) {
  DrawUiText(font, nullptr, text, Rect(x, y, x + 600, y + 60), DT_NOCLIP, colour);
}

// A figure in `places` digit cells from (x, y), 10 pixels apart, right-aligned: leading zeros are left
// out and the last place is always shown. A figure too wide for its places shows the widest one it has
// room for, and a negative one shows 0, so that every place stays on a digit cell.
void DrawDigits(Sprite* sprite, Texture* menu, int value, int places, float x, float y) {
  int divisor = 1;
  for (int p = 1; p < places; ++p) divisor *= 10;
  const int widest = divisor * 10 - 1;
  if (value < 0) value = 0;
  if (value > widest) value = widest;
  bool started = false;
  for (int p = 0; p < places; ++p) {
    const int d = value / divisor % 10;
    if (d != 0) started = true;
    if (started || p == places - 1) {
      DrawCellAt(sprite, menu, Rect(10 * d, 450, 10 * d + 10, 465), x + 10.0f * p, y, kWhite);
    }
    divisor /= 10;
  }
}

// Bar length in texels: the share of the maximum, truncated; an empty bar for a maximum of 0.
int BarWidth(int16_t value, int16_t maximum) {
  if (maximum == 0) return 0;
  const float w = 100.0f * static_cast<float>(value) / static_cast<float>(maximum);
  return static_cast<int>(w);
}

}  // namespace

// Zooms the panel in, then shows page 1 (figures) or page 2 (skills), sliding from one to the other.
void Battle::RenderStatus() {
  if (!lpSprite || !lpCharData || ActionChar < 0 || ActionChar >= CharNum) return;
  const CHARDATA_2& u = lpCharData[ActionChar];
  const D3DCOLOR tint = u.EnemyFlg == 1 ? 0xFFFF0000 : kWhite;

  if (StatusState == STATUS_ZOOM_IN) {
    StatusPanelState& st = RenderStatusState;
    st.gamen = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
    st.gamen2 = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
    st.alpha2 = 255;
    if (StatusScale > 1.1f) {
      StatusScale = 1.1f;
      StatusState = STATUS_PAGE1;
    }
    StatusScale += 0.06f;
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    DrawCellUnderScale(lpSprite, lpStatusTex, Rect(0, 0, 600, 450), 50.0f, 50.0f, StatusScale, tint);
    lpSprite->End();
  } else {
    StepStatusPages();
  }

  StatusPanelState& st = RenderStatusState;
  st.alpha3 += 5;
  if (st.alpha3 == 255) st.alpha3 = 0;

  const bool page1 =
      StatusState == STATUS_PAGE1 || StatusState == STATUS_PAGE1_OUT || StatusState == STATUS_PAGE1_IN;
  const bool page2 =
      StatusState == STATUS_PAGE2_IN || StatusState == STATUS_PAGE2 || StatusState == STATUS_PAGE2_OUT;
  if (page1)
    DrawStatusPage1(u, tint);
  else if (page2)
    DrawStatusPage2(u, tint);
  ResetSpriteTransform(lpSprite);
}

// One step of the slide between the pages: the outgoing page fades while the two halves part, the incoming
// one fades in as they close again.
void Battle::StepStatusPages() {
  StatusPanelState& st = RenderStatusState;
  switch (StatusState) {
    case STATUS_PAGE1_OUT:
      st.alpha2 -= 10;
      if (st.alpha2 < 0) {
        st.alpha2 = 0;
        StatusState = STATUS_PAGE2_IN;
      }
      st.gamen.y -= 10.0f;
      st.gamen2.y += 10.0f;
      break;
    case STATUS_PAGE2_IN:
      st.alpha2 += 10;
      if (st.alpha2 > 255) {
        StatusState = STATUS_PAGE2;
        st.alpha2 = 255;
      }
      st.gamen.y += 10.0f;
      st.gamen2.y -= 10.0f;
      break;
    case STATUS_PAGE2_OUT:
      st.alpha2 -= 10;
      if (st.alpha2 < 0) {
        st.alpha2 = 0;
        StatusState = STATUS_PAGE1_IN;
      }
      st.gamen.y += 10.0f;
      st.gamen2.y -= 10.0f;
      break;
    case STATUS_PAGE1_IN:
      st.alpha2 += 10;
      if (st.alpha2 > 255) {
        StatusState = STATUS_PAGE1;
        st.alpha2 = 255;
        StatusSkill = 0;
      }
      st.gamen.y -= 10.0f;
      st.gamen2.y += 10.0f;
      break;
    default:
      break;
  }
}

// Page 1: the unit's figures, level, name and title over the panel, its face and the blinking arrow.
void Battle::DrawStatusPage1(const CHARDATA_2& u, D3DCOLOR tint) {
  const StatusPanelState& st = RenderStatusState;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCellUnderScale(lpSprite, lpStatusTex, Rect(0, 450, 600, 900), st.gamen2.x, st.gamen2.y, StatusScale, tint);
  DrawCellUnderScale(lpSprite, lpStatusTex, Rect(0, 0, 600, 450), st.gamen.x, st.gamen.y, StatusScale, tint);
  lpSprite->End();

  char text[64];
  const int16_t figures[7][2] = {{u.HP, u.MaxHP}, {u.SP, u.MaxSP}, {u.AT, 0},  {u.DF, 0},
                                 {u.MAT, 0},      {u.MDF, 0},      {0, 0}};
  for (int i = 0; i < 7; ++i) {
    if (i < 2)
      std::snprintf(text, sizeof text, "%d/%d", figures[i][0], figures[i][1]);
    else if (i < 6)
      std::snprintf(text, sizeof text, "%d", figures[i][0]);
    else
      std::snprintf(text, sizeof text, "%d", static_cast<int>(u.MOVE));
    ScreenText(lpFontBig, text, 300, 114 + 62 * i, Yellow(st.alpha2));
  }
  std::snprintf(text, sizeof text, "       %d", u.Level);
  ScreenText(lpFontBig, text, 520, 336, Yellow(st.alpha2));
  std::snprintf(text, sizeof text, "   %.16s", u.Name);
  ScreenText(lpFontBig, text, 520, 417, Yellow(st.alpha2));
  std::snprintf(text, sizeof text, "   %.16s", u.Title);
  ScreenText(lpFontBig, text, 520, 492, Yellow(st.alpha2));

  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCellUnderScale(lpSprite, lpFaceTex, Rect(150 * u.FaceNo, 0, 150 * u.FaceNo + 150, 150), 340.0f, 76.0f, 1.5f,
                     Faded(st.alpha2));
  lpSprite->End();
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCellUnderScale(lpSprite, lpStatusTex, Rect(600, 100, 700, 200), 1400.0f, 1010.0f, 0.5f, Faded(st.alpha3));
  lpSprite->End();
}

// Page 2: the unit's skills, the highlighted one's power, cost, uses and explanation with its icon, and the
// blinking arrow.
void Battle::DrawStatusPage2(const CHARDATA_2& u, D3DCOLOR tint) {
  const StatusPanelState& st = RenderStatusState;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCellUnderScale(lpSprite, lpStatusTex, Rect(0, 0, 600, 450), st.gamen.x, st.gamen.y, StatusScale, tint);
  DrawCellUnderScale(lpSprite, lpStatusTex, Rect(0, 450, 600, 900), st.gamen2.x, st.gamen2.y, StatusScale, tint);
  lpSprite->End();

  const int skills = lpSkill ? u.SkillNum : 0;
  char text[64];
  for (int k = 0; k < skills; ++k) {
    std::snprintf(text, sizeof text, "%.16s", lpSkill[k + 1].Name);
    ScreenText(lpFontItalic, text, 130, 170 + 60 * k, k == StatusSkill ? Red(st.alpha2) : Yellow(st.alpha2));
  }
  // The details follow the highlighted row; a row outside the list has none to show.
  if (skills > 0 && StatusSkill >= 0 && StatusSkill < skills) {
    const SKILL& r = lpSkill[StatusSkill + 1];
    const float value = r.Power * static_cast<float>(r.AtkType == ATK_PHYSICAL ? u.AT : u.MAT);
    FormatWhole(value, text, sizeof text);
    ScreenText(lpFontItalic, text, 450, 135, Yellow(st.alpha2));
    std::snprintf(text, sizeof text, "%d", r.Cost);
    ScreenText(lpFontItalic, text, 450, 175, Yellow(st.alpha2));
    std::snprintf(text, sizeof text, "%d", r.InfoNum);
    ScreenText(lpFontItalic, text, 450, 215, Yellow(st.alpha2));
    // Two bytes to a character, eighteen characters to a line; the text ends at a zero byte or at the
    // end of its field.
    const size_t size = sizeof r.Explain;
    for (size_t i = 0, j = 0; i < size && r.Explain[i] != '\0'; i += 2, ++j) {
      char pair[3] = {r.Explain[i], i + 1 < size ? r.Explain[i + 1] : '\0', '\0'};
      ScreenText(lpFontItalic, pair, static_cast<LONG>(350 + 20 * (j % 18)), static_cast<LONG>(320 + 20 * (j / 18)),
                 Yellow(st.alpha2));
      if (pair[1] == '\0') break;
    }
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    DrawCellUnderScale(lpSprite, lpStatusTex, Rect(600, 200 + 100 * r.IconNo, 700, 300 + 100 * r.IconNo), 265.0f,
                       50.0f, 2.0f, Faded(st.alpha2));
    lpSprite->End();
  }
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCellUnderScale(lpSprite, lpStatusTex, Rect(700, 100, 800, 200), 1400.0f, 1010.0f, 0.5f, Faded(st.alpha3));
  lpSprite->End();
}

void Battle::RenderSubStatus(CHARDATA_2* data, int Action) {
  float& s = RenderStatusState.s;
  D3DXVECTOR3& NowPos = RenderStatusState.NowPos;

  auto advance = [&] {
    s += 0.1f;
    if (s > 1.0f) s = 1.0f;
  };
  auto panel = [this](const CHARDATA_2& u, const D3DXVECTOR3& at, float faceX, float faceY) {
    const float X = at.x, Y = at.y;
    DrawCellAt(lpSprite, lpMenuTex, Rect(0, 320, 190, 444), X, Y, u.EnemyFlg ? 0xFFFF0000 : 0xFF0000FF);
    DrawCellAt(lpSprite, lpMenuTex, Rect(100, 450, 121, 510), X + 80.0f, Y + 35.0f, kWhite);
    char name[sizeof u.Name + 1] = {};
    for (size_t i = 0; i < sizeof u.Name && u.Name[i]; ++i) name[i] = u.Name[i];
    const LONG nx = static_cast<LONG>(X + 80.0f), ny = static_cast<LONG>(Y + 10.0f);
    DrawUiText(lpFont, lpSprite, name, Rect(nx, ny, nx + 190, ny + 30), DT_NOCLIP, kWhite);
    const int hp = BarWidth(u.HP, u.MaxHP);
    if (hp > 0) DrawCellAt(lpSprite, lpMenuTex, Rect(0, 280, hp, 285), X + 80.0f, Y + 70.0f, kWhite);
    const int sp = BarWidth(u.SP, u.MaxSP);
    if (sp > 0) DrawCellAt(lpSprite, lpMenuTex, Rect(0, 300, sp, 305), X + 80.0f, Y + 100.0f, kWhite);
    DrawDigits(lpSprite, lpMenuTex, u.Level, 2, X + 160.0f, Y + 31.0f);
    DrawDigits(lpSprite, lpMenuTex, u.HP, 4, X + 140.0f, Y + 51.0f);
    DrawDigits(lpSprite, lpMenuTex, u.SP, 4, X + 140.0f, Y + 81.0f);
    DrawCellAt(lpSprite, lpFaceTex, Rect(75 * u.FaceNo, 150, 75 * u.FaceNo + 75, 255), X + faceX, Y + faceY, kWhite);
  };

  if (!lpSprite) return;
  ResetSpriteTransform(lpSprite);
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  const int count = data ? CharNum : 0;
  if (Phase == PHASE_SELECT || Phase == PHASE_COMMAND) {
    bool any = false;
    for (int i = 0; i < count; ++i) {
      if (!(data[i].State & ST_HOVER)) continue;
      any = true;
      advance();
      const D3DXVECTOR3 from(-190.0f, -124.0f, 0.0f), to(15.0f, 15.0f, 0.0f);
      NowPos = from + (to - from) * s;
      // The picked unit is the one hovered; should they ever differ, the hovered unit is shown.
      const int shown = (Action >= 0 && Action < count) ? Action : i;
      panel(data[shown], NowPos, 5.0f, 25.0f);
    }
    if (!any) s = 0.0f;
  } else if (Phase == PHASE_TARGET) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
      if (!(data[i].State & ST_TARGET)) continue;
      advance();
      const int m = Atk.MultiFlg ? n - TargetNo : n;
      const D3DXVECTOR3 from(924.0f, static_cast<float>(-124 + 124 * m), 0.0f);
      const D3DXVECTOR3 to(595.0f, static_cast<float>(15 + 124 * m), 0.0f);
      NowPos = from + (to - from) * s;
      panel(data[i], NowPos, 0.0f, 25.0f);
      ++n;
    }
    if (n == 0)
      s = 0.0f;
    else
      advance();
  }
  lpSprite->End();
  ResetSpriteTransform(lpSprite);
}
