// The banners that frame a battle: the opening, the victory or defeat banner, and the turn cut-ins. Each runs
// its own course on counters that outlive the battle and come back to their start values when it ends, so a
// second battle shows them exactly as the first did.
#include "battle/battle.h"
#include "battle/run_state.h"

namespace {

D3DCOLOR White(int alpha) { return D3DCOLOR_ARGB(alpha, 255, 255, 255); }

void DrawCell(LPD3DXSPRITE sprite, LPDIRECT3DTEXTURE9 texture, RECT cell, float x, float y, int alpha) {
  const D3DXVECTOR3 at(x, y, 0.0f);
  sprite->Draw(texture, &cell, nullptr, &at, White(alpha));
}

}  // namespace

void Battle::RenderStart() {
  int16_t& Cnt = RenderStartCounters.Cnt;
  int16_t& Alpha = RenderStartCounters.Alpha;

  // Each pair fades in over its first ten frames and out over its last ten.
  if ((Cnt > 0 && Cnt < 10) || (Cnt > 420 && Cnt < 430)) Alpha = static_cast<int16_t>(Alpha + 26);
  if ((Cnt > 390 && Cnt < 400) || (Cnt > 790 && Cnt < 800)) Alpha = static_cast<int16_t>(Alpha - 26);
  if (Alpha < 0) Alpha = 0;
  if (Alpha > 255) Alpha = 255;

  if (Cnt < 400) {
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    DrawCell(lpSprite, lpStartEndTex, RECT{0, 0, 400, 100}, 40.0f, 60.0f, Alpha);
    DrawCell(lpSprite, lpStartEndTex, RECT{0, 100, 400, 200}, 200.0f, 250.0f, Alpha);
    lpSprite->End();
  } else if (Cnt > 420) {
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    DrawCell(lpSprite, lpStartEndTex, RECT{0, 200, 400, 300}, 40.0f, 60.0f, Alpha);
    DrawCell(lpSprite, lpStartEndTex, RECT{0, 300, 600, 400}, 100.0f, 250.0f, Alpha);
    lpSprite->End();
  }

  Cnt = static_cast<int16_t>(Cnt + 1);
  if (Cnt > 850) {
    RenderStartCounters = StartBannerCounters{};
    SetCursorPos(WinX, WinY);
    Fov = 60;
    RotX = 30.0f;
    RotY = 0.0f;
    CameraDis = -30.0f;
    Camera = CAMERA_CURSOR;
    Phase = PHASE_SELECT;
  }
}

void Battle::RenderEnd(bool* Tarn) {
  int16_t& Cnt = BannerRun.Cnt;
  const bool lost = *Tarn;

  if (Cnt == 0) Sound.LoadWavSound(lost ? "WAV/ShockB@11.wav" : "WAV/ohit02.wav");

  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCell(lpSprite, lpStartEndTex, lost ? RECT{0, 600, 600, 800} : RECT{0, 400, 600, 600}, 100.0f, 200.0f, 255);
  lpSprite->End();

  // One texel of the atlas stretched over the screen darkens the last half second.
  if (Cnt == 260) {
    Effect.SetEffect(lpEffectTex, D3DXVECTOR2(1024.0f, 1024.0f), D3DXVECTOR2(1.0f, 1000.0f), D3DXVECTOR2(1.0f, 1.0f),
                     D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), EK_S_FADEOUT_0);
  }

  Cnt = static_cast<int16_t>(Cnt + 1);
  if (Cnt > 289) {
    Cnt = 0;
    NextScene = lost ? NEXT_TITLE : NEXT_RESULT;
  }
}

void Battle::CutIn(short no) {
  int16_t& cutcount = BannerRun.cutcount;
  int16_t& cutcnt = BannerRun.cutcnt;
  int16_t& cutcontrol = BannerRun.cutcontrol;
  int16_t& cutalpha = BannerRun.cutalpha;

  // The text's cell ends where the screen does, so its right edge stays at the screen's right edge.
  const int row = no - 1;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCell(lpSprite, lpCutinTex, RECT{0, 100 * row, 800, 100 * row + 100}, 0.0f, 250.0f, cutalpha);
  lpSprite->End();
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  DrawCell(lpSprite, lpCutinTex, RECT{0, 200 + 100 * row, 800 - cutcount, 300 + 100 * row},
           static_cast<float>(cutcount), 250.0f, cutalpha);
  lpSprite->End();

  switch (cutcontrol) {
    case CUT_SLIDE_IN:
      cutcount = static_cast<int16_t>(cutcount - 20);
      cutalpha = static_cast<int16_t>(cutalpha + 8);
      if (cutalpha > 255) cutalpha = 255;
      if (cutcount < 0) {
        cutcount = 0;
        cutcontrol = CUT_HOLD;
      }
      break;
    case CUT_HOLD:
      cutcnt = static_cast<int16_t>(cutcnt + 1);
      if (cutcnt > 50) {
        cutcontrol = CUT_SLIDE_OUT;
        cutcnt = 0;
      }
      break;
    case CUT_SLIDE_OUT:
      cutcount = static_cast<int16_t>(cutcount - 15);
      cutalpha = static_cast<int16_t>(cutalpha - 5);
      if (cutalpha < 0) {
        cutalpha = 0;
        cutcontrol = CUT_FINISH;
      }
      break;
    case CUT_FINISH:
      cutcount = 800;
      cutcontrol = CUT_SLIDE_IN;
      if (CutInNo == CUTIN_PLAYER) {
        Camera = CAMERA_CURSOR;
        SetCursorPos(WinX, WinY);
      }
      CutInNo = CUTIN_NONE;
      break;
    default:
      break;
  }
}
