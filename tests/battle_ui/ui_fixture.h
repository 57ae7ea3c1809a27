// A battle with only its pictures, fonts and sprite, on a device that keeps every sprite quad, and a log of
// the texts the menus hand to the fonts.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_ui.h"
#include "battle/run_state.h"
#include "platform/gfx/device.h"
#include "platform/gfx/sprite.h"
#include "shell/xfile.h"
#include "tests/support/recording_device.h"

// The sprite quads the menus draw, kept by the capturing null device.
using Quad = SpriteQuad;
using QuadDevice = RecordingDevice;

class UiBattle : public Battle {
 public:
  UiBattle() = default;
  ~UiBattle() override {
    FreeUnits();
    FreeSkillTable();
    for (Texture** t : {&lpMenuTex, &lpHelpTex, &lpStatusTex, &lpStartEndTex, &lpFaceTex}) SafeRelease(*t);
    SafeRelease(lpFont);
    SafeRelease(lpFontBig);
    SafeRelease(lpFontItalic);
    SafeRelease(lpSprite);
  }

  void Load() {
    LoadText(&lpMenuTex, "BMP/Menu.png", 512, 512, 0xFFFF00FF);
    LoadText(&lpHelpTex, "BMP/Help.png", 512, 256, 0xFFFF00FF);
    LoadText(&lpStatusTex, "BMP/status.bmp", 1024, 1024, 0xFFFF00FF);
    LoadText(&lpStartEndTex, "BMP/StartEnd.png", 1024, 1024, 0xFFFF00FF);
    LoadText(&lpFaceTex, "BMP/face.png.", 2048, 512, 0);
    D3DXCreateFontA(lpD3DDevice, 20, 0, 1000, 1, FALSE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                    nullptr, &lpFont);
    D3DXCreateFontA(lpD3DDevice, 40, 0, 1000, 1, TRUE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                    nullptr, &lpFontBig);
    D3DXCreateFontA(lpD3DDevice, 20, 0, 1000, 1, TRUE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                    nullptr, &lpFontItalic);
    D3DXCreateSprite(lpD3DDevice, &lpSprite);
    Input.lpBt = this;
  }

  void SetUnits(std::vector<CHARDATA_2> units) {
    FreeUnits();
    CharNum = static_cast<int>(units.size());
    lpCharData = new CHARDATA_2[CharNum];
    for (int i = 0; i < CharNum; ++i) lpCharData[i] = units[i];
  }

  // Record 0 is the normal attack; the rest are the special skills.
  void SetSkills(std::vector<SKILL> special) {
    FreeSkillTable();
    lpSkill = new SKILL[special.size() + 1];
    for (size_t i = 0; i < special.size(); ++i) lpSkill[i + 1] = special[i];
  }
};

inline CHARDATA_2 Hero(const char* name, int16_t hp, int16_t maxHp, int16_t sp, int16_t maxSp) {
  CHARDATA_2 u;
  std::snprintf(u.Name, sizeof u.Name, "%s", name);
  u.LiveFlg = 1;
  u.HP = hp;
  u.MaxHP = maxHp;
  u.SP = sp;
  u.MaxSP = maxSp;
  return u;
}

inline SKILL Skill(const char* name, int16_t cost, int16_t type, uint8_t multi, float power = 1.0f) {
  SKILL s;
  std::snprintf(s.Name, sizeof s.Name, "%s", name);
  s.Cost = cost;
  s.AtkType = type;
  s.MultiFlg = multi;
  s.Power = power;
  return s;
}

// Frames each animated routine drew in this case. Their pulse and blink counters last the whole run (they go
// on from one battle to the next), so a frame's expected value follows from how many came before it; every
// case starts a run of its own (the run state reset, these at 0), whatever the cases before it drew.
inline int g_commandFrames = 0;
inline int g_turnFrames = 0;
inline int g_statusFrames = 0;

// The highlight pulse of the n-th drawn frame since the run started (1-based).
inline int PulseAt(int n) {
  const int d = (n - 1) % 80;
  return 255 - 5 * (d <= 40 ? d : 80 - d);
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBattleRunState();
    g_commandFrames = g_turnFrames = g_statusFrames = 0;
    device_ = new QuadDevice();
    lpD3DDevice = device_;
    SetStartupDeviceState(device_);
    b_ = new UiBattle();
    b_->Load();
    ASSERT_NE(b_->lpMenuTex, nullptr);
    ASSERT_NE(b_->lpFont, nullptr);
    SetUiTextObserver([this](const UiText& t) { texts_.push_back(t); });
  }
  void TearDown() override {
    SetUiTextObserver(nullptr);
    delete b_;
    SafeRelease(lpD3DDevice);
  }

  void Clear() {
    device_->quads.clear();
    texts_.clear();
  }
  void Command() {
    Clear();
    ++g_commandFrames;
    b_->RenderCommandMenu();
  }
  void Turn() {
    Clear();
    ++g_turnFrames;
    b_->RenderTranMenu();
  }
  void Status() {
    Clear();
    ++g_statusFrames;
    b_->RenderStatus();
  }
  void Sub() {
    Clear();
    b_->RenderSubStatus(b_->lpCharData, b_->ActionChar);
  }

  std::vector<Quad> Of(const Texture* tex) const { return device_->Of(tex); }
  // The quads of one cell of a texture, in drawing order.
  std::vector<Quad> Cells(const Texture* tex, long l, long t, long r, long b) const {
    std::vector<Quad> out;
    for (const Quad& q : Of(tex))
      if (q.Cell(l, t, r, b)) out.push_back(q);
    return out;
  }
  const UiText* Text(const std::string& sjis) const {
    for (const UiText& t : texts_)
      if (t.text == sjis) return &t;
    return nullptr;
  }

  QuadDevice* device_ = nullptr;
  UiBattle* b_ = nullptr;
  std::vector<UiText> texts_;
};
