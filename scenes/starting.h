// The title scene: the opening logo, the title menu with its staff and score pages, the sortie settings
// and the loading frame that hands over to the battle.
#pragma once
#include <cstdint>

#include "platform/gfx/font.h"
#include "platform/gfx/sprite.h"
#include "scenes/score_file.h"
#include "shell/app.h"
#include "sound/sound.h"

enum {
  SCREEN_OPENING = 0,
  SCREEN_TITLE = 1,
  SCREEN_TO_SETTING = 2,
  SCREEN_SETTING = 3,
  SCREEN_TO_LOAD = 4,
};

enum {
  MENU_NONE = -1,
  MENU_START = 0,
  MENU_EXIT = 1,
  MENU_STAFF = 2,
  MENU_SCORE = 3,
  MENU_STAFF_PAGE = 4,
  MENU_SCORE_PAGE = 5,
};

enum {
  SET_NONE = 0,
  SET_HERO = 1,
  SET_STAGE = 2,
  SET_MODE = 3,
  SET_START = 4,
  SET_START_REFUSED = 5,
};

// Starts decoding the title's pictures on other threads, for the title's loading to take (see
// PrefetchImageFiles). The program calls it before its window and device exist when it opens with the title.
void PrefetchTitlePictures();

class Starting : public BaseScene {
 public:
  using FrameFunc = int (Starting::*)();

  explicit Starting(CApp* lpCApp);
  int RunScene() override { return (this->*FrameProc)(); }

  int OpeningInit();
  int OpeningDrawFrame();
  int LoadDraw();
  void OpeningEnd();

  void OpeningUpdateProc();
  void OpeningRenderProc();
  void UpdateOpening();
  void RenderOpening();
  void UpdateStart();
  void RenderStart();
  void UpdateSetting();
  void RenderSetting();

  CApp* lpCApp;
  FrameFunc FrameProc;
  int Screen = SCREEN_OPENING;
  LPD3DXSPRITE lpSprite = nullptr;
  LPDIRECT3DTEXTURE9 lpWhiteTex = nullptr;
  LPDIRECT3DTEXTURE9 lpLogoTex = nullptr;
  LPDIRECT3DTEXTURE9 lpTitleTex = nullptr;
  LPDIRECT3DTEXTURE9 lpSelectTex = nullptr;
  LPDIRECT3DTEXTURE9 lpBackTex = nullptr;
  LPDIRECT3DTEXTURE9 lpStaffTex = nullptr;
  LPDIRECT3DTEXTURE9 lpFaceTex = nullptr;
  LPDIRECT3DTEXTURE9 lpSettingTex = nullptr;
  LPDIRECT3DTEXTURE9 lpLoadTex = nullptr;
  LPDIRECT3DTEXTURE9 lpResultTex = nullptr;
  LPD3DXFONT lpFont = nullptr;
  POINT Cursor;
  bool LDown = false;
  bool RDown = false;
  int16_t BlinkStep = 5;
  int Alpha = 255;
  SCORE Score[kScoreRecords] = {};
  int BallStep = 0;
  int OpeningStep = 0;
  int Count = 0;
  D3DXVECTOR3 LogoPos[3];
  int MenuSel = MENU_START;
  int Angle = 0;
  int CharaSel = 0;
  int SetSel = SET_NONE;
  CSound Sound;
  signed char charaS[4] = {0, 0, 0, 0};
  int stage = STAGE_FOREST;
  int mode = 0;

 private:
  void StartTitleMusic();
  void StopTitleMusic();
  void Fill(D3DCOLOR color);
  bool AnyHeroChosen() const;
};
