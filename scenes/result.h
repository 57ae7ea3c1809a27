// The result scene: grades a won battle, records the grade in the score file and shows the figures.
#pragma once
#include <cstdint>

#include "platform/gfx/sprite.h"
#include "scenes/score_file.h"
#include "shell/app.h"

// The update walks these phases in value order; a click before RESULT_WAIT adds 1, so the values
// must stay consecutive.
enum {
  RESULT_FADEIN = 0,
  RESULT_TURNS = 1,
  RESULT_DAMAGE = 2,
  RESULT_LOSS = 3,
  RESULT_GRADE = 4,
  RESULT_WAIT = 5,
  RESULT_FADEOUT = 6,
};

// RunScene calls through FrameProc, and ResultDrawFrame is the only function ever installed there.
class Result : public BaseScene {
 public:
  using FrameFunc = int (Result::*)();

  Result(CApp* pApp, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode);
  int RunScene() override { return (this->*FrameProc)(); }

  int ResultDrawFrame();
  void ResultUpdateProc();
  void ResultRenderProc();
  void End();

  CApp* pApp;
  FrameFunc FrameProc;
  LPDIRECT3DTEXTURE9 lpBackTex = nullptr;
  LPDIRECT3DTEXTURE9 lpResultTex = nullptr;
  LPDIRECT3DTEXTURE9 lpWhiteTex = nullptr;
  LPD3DXSPRITE lpSprite = nullptr;
  int16_t Phase = RESULT_FADEIN;
  bool LDown = false;
  // Alpha is the cover's opacity during the fades, and the grade's or prompt's opacity in between.
  int16_t Alpha = 255;
  int16_t Tarn;
  int Damage;
  int16_t Loss;
  int16_t Rank = 0;
  int Count = 0;
  // Set to 1 when the fade-out reaches full black; that same frame then swaps in the title.
  int FadeOutEnd = 0;

 private:
  void Record(int16_t stage, int16_t mode);
  void DrawFigure(int value, float y);
};
