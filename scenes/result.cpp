/*
 * Runs the result screen of a won battle. The constructor loads textures, reads the reference
 * figures for the stage and difficulty, grades the battle and records the grade when references
 * exist. Each frame, ResultDrawFrame advances the phase machine in ResultUpdateProc and then draws
 * through ResultRenderProc. The phases count the turns, damage and losses up, fade the grade in,
 * blink a prompt and fade out, and a left-button release skips ahead. When the fade-out ends, the
 * scene installs the title scene and deletes itself.
 */
#include "scenes/result.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "scenes/run_state.h"
#include "shell/scene_table.h"
#include "shell/xfile.h"

namespace {

constexpr D3DCOLOR kWhite = D3DCOLOR_ARGB(255, 255, 255, 255);

void Draw(Sprite* sprite, Texture* tex, LONG l, LONG t, LONG r, LONG b, float x, float y, D3DCOLOR color) {
  RECT src{l, t, r, b};
  D3DXVECTOR3 pos(x, y, 0.0f);
  sprite->Draw(tex, &src, nullptr, &pos, color);
}

template <typename T>
void ReleaseAndClear(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

}  // namespace

Result::Result(CApp* app, int16_t tarn, int damage, int16_t loss, int16_t stage, int16_t mode)
    : pApp(app), FrameProc(&Result::ResultDrawFrame), Tarn(tarn), Damage(damage), Loss(loss) {
  LoadText(&lpBackTex, "BMP/back.bmp", 2048, 1024, 0);
  LoadText(&lpResultTex, "BMP/Result.png", 1024, 1024, D3DCOLOR_ARGB(255, 255, 0, 255));
  LoadText(&lpWhiteTex, "BMP/White.bmp", 1, 1, 0);
  // If sprite creation fails, lpSprite stays null and ResultRenderProc then draws nothing.
  if (SUCCEEDED(D3DXCreateSprite(lpD3DDevice, &lpSprite))) lpSprite->OnResetDevice();

  Phase = RESULT_FADEIN;
  LDown = false;
  Alpha = 255;
  Count = 0;
  Rank = 0;

  int refTurns = 0, refDamage = 0;
  bool opened = false;
  std::string whyNotOpened;
  const bool haveReferences = ReadReferences(kResultPath, stage, mode, &refTurns, &refDamage, &opened, &whyNotOpened);
  // A reference file that cannot be opened quits with code 1. A file without this stage and
  // difficulty is only logged, and grading then runs against references of 0, where any figure
  // above 0 grades 0.
  if (!opened) {
    LogFailure("reference values", kResultPath, whyNotOpened);
    PostQuitMessage(1);
  } else if (!haveReferences) {
    LogFailure("reference values", kResultPath,
               std::string("none for stage ") + std::to_string(stage) + ", difficulty " + std::to_string(mode));
  }
  // Example: Tarn 10, Damage 500 and Loss 1 against references 12 and 400. Turns grade 4, since 10
  // <= 12. Damage steps by 80, and 500 first fits at 560, so it grades 2. Loss gives 4 - 1 = 3.
  // The sum is 9, so the rank is 3.
  Rank = GradeBattle(Tarn, Damage, Loss, refTurns, refDamage);
  // A grade measured against missing references means nothing: it is shown but never recorded.
  if (haveReferences) Record(stage, mode);

  FadeOutEnd = 0;
  FrameProc = &Result::ResultDrawFrame;
}

void Result::Record(int16_t stage, int16_t mode) {
  SCORE table[kScoreRecords];
  std::memset(table, 0, sizeof table);
  ScoreReadStatus status;
  if (!ReadScoreTable(kScorePath, table, &status)) {
    LogFailure("score file", kScorePath, status.reason);
    PostQuitMessage(1);
    return;
  }
  // Records are stage-major with three difficulties each, so stage 1, mode 2 is index 5. Only a
  // strictly higher grade replaces the stored one. An index outside the table changes nothing, but
  // the table is still written back.
  const int k = stage * 3 + mode;
  if (k >= 0 && k < kScoreRecords && table[k].Rank < Rank) {
    table[k].Clear = 1;
    table[k].Rank = Rank;
  }
  // A file that did not read whole may hold grades the table does not: its bytes are kept beside the new
  // file rather than lost under it.
  std::string keptAs;
  // This log only runs when the write succeeded and the old file had to be kept aside;
  // WriteScoreTable logs its own failures.
  if (WriteScoreTable(kScorePath, table, !status.whole, &keptAs) && !status.whole) {
    LogFailure("score file", kScorePath, status.reason + "; the old file is kept as \"" + keptAs + "\"");
  }
}

void Result::End() {
  // The pointers are nulled, so a second End releases nothing twice.
  ReleaseAndClear(lpBackTex);
  ReleaseAndClear(lpResultTex);
  ReleaseAndClear(lpWhiteTex);
  ReleaseAndClear(lpSprite);
}

int Result::ResultDrawFrame() {
  ResultUpdateProc();

  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
  lpD3DDevice->BeginScene();
  D3DXMATRIX view, proj;
  D3DXVECTOR3 eye(0.0f, 0.0f, -200.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, 1.3333334f, 1.0f, 1000.0f);
  lpD3DDevice->SetTransform(D3DTS_VIEW, &view);
  lpD3DDevice->SetTransform(D3DTS_PROJECTION, &proj);
  ResultRenderProc();
  lpD3DDevice->EndScene();
  // A failed Present resets the device with param; that frame is not drawn again.
  if (FAILED(lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr))) lpD3DDevice->Reset(&param);

  // Quit takes precedence over the fade-out. Once delete this has run, no member may be touched,
  // so both branches return at once.
  if (pApp->QuitFlag) {
    End();
    pApp->EndFlag = 1;
    delete this;
    return 0;
  }
  if (FadeOutEnd == 1) {
    // The title scene is installed through the local pointer before End and delete; nothing after
    // them reads a member.
    CApp* app = pApp;
    app->lpScene = CreateTitleScene(app);
    End();
    delete this;
    return 0;
  }
  return 0;
}

void Result::ResultUpdateProc() {
  // s lives in the run state, so the blink step and its sign carry over from one result screen to
  // the next.
  int16_t& s = ResultRun.s;
  switch (Phase) {
    case RESULT_FADEIN:
      // Alpha is the black cover's opacity here: it drops by 5 each frame and passes below 0 on
      // the 52nd frame.
      Alpha -= 5;
      if (Alpha < 0) {
        Alpha = 0;
        Phase = RESULT_TURNS;
      }
      break;
    case RESULT_TURNS:
      Count += 1;
      if (Count >= Tarn) {
        Count = 0;
        Phase = RESULT_DAMAGE;
      }
      break;
    case RESULT_DAMAGE:
      // Damage counts in steps of 11, so 500 takes 46 frames (11 * 46 = 506).
      Count += 11;
      if (Count >= Damage) {
        Count = 0;
        Phase = RESULT_LOSS;
      }
      break;
    case RESULT_LOSS:
      Count += 1;
      if (Count >= Loss) {
        Count = 0;
        Phase = RESULT_GRADE;
      }
      break;
    case RESULT_GRADE:
      Alpha += 5;
      if (Alpha >= 255) {
        // Alpha is reset to 0 so the prompt's blink starts from transparent.
        Alpha = 0;
        Phase = RESULT_WAIT;
      }
      break;
    case RESULT_WAIT:
      // A step that would take Alpha outside 0..255 is undone and s flips sign. For example, from
      // 250 with s = 10, the step to 260 is undone, and the next frame goes to 240.
      Alpha += s;
      if (Alpha < 0 || Alpha > 255) {
        Alpha -= s;
        s = static_cast<int16_t>(-s);
      }
      break;
    case RESULT_FADEOUT:
      // The frame that reaches full black returns early, so that frame's click is ignored.
      Alpha += 5;
      if (Alpha >= 255) {
        Alpha = 255;
        FadeOutEnd = 1;
        return;
      }
      break;
    default:
      break;
  }

  // The phase acts on release: LDown remembers a press from an earlier frame. Before RESULT_WAIT a
  // click skips one phase, in RESULT_WAIT it starts the fade-out, and during the fade-out it does
  // nothing.
  const bool down = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  if (!down && LDown) {
    LDown = false;
    if (Phase == RESULT_WAIT) {
      Alpha = 0;
      Phase = RESULT_FADEOUT;
    } else if (Phase < RESULT_WAIT) {
      Phase += 1;
    }
  }
  if (down) LDown = true;
}

// Five places from x 550, leading zeros left out, the last place always drawn. A figure beyond what five
// digit cells can show is drawn at the nearest value they can.
void Result::DrawFigure(int value, float y) {
  if (value < 0) value = 0;
  if (value > 99999) value = 99999;
  static const int kDivisors[5] = {10000, 1000, 100, 10, 1};
  bool started = false;
  for (int p = 0; p < 5; ++p) {
    const int d = value / kDivisors[p];
    value %= kDivisors[p];
    if (d != 0) started = true;
    // Digit d comes from the 25-pixel cell at x 25 * d. For example, 307 draws 3, 0 and 7 in
    // places 2 to 4, at x 600, 625 and 650.
    if (started || p == 4) Draw(lpSprite, lpResultTex, 25 * d, 250, 25 * d + 25, 300, 550.0f + 25.0f * p, y, kWhite);
  }
}

void Result::ResultRenderProc() {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  lpD3DDevice->SetTransform(D3DTS_WORLD, &identity);
  // The world transform is set even when there is no sprite to draw with.
  if (!lpSprite) return;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);

  Draw(lpSprite, lpBackTex, 800, 0, 1600, 600, 0.0f, 0.0f, kWhite);
  Draw(lpSprite, lpResultTex, 0, 0, 150, 50, 0.0f, 0.0f, D3DCOLOR_ARGB(255, 0, 255, 0));
  Draw(lpSprite, lpResultTex, 0, 50, 150, 100, 100.0f, 100.0f, kWhite);
  // While a figure is counting, its running Count is shown; after that, the final value.
  if (Phase >= RESULT_TURNS) DrawFigure(Phase == RESULT_TURNS ? Count : Tarn, 100.0f);
  Draw(lpSprite, lpResultTex, 0, 100, 200, 150, 100.0f, 200.0f, kWhite);
  if (Phase >= RESULT_DAMAGE) DrawFigure(Phase == RESULT_DAMAGE ? Count : Damage, 200.0f);
  Draw(lpSprite, lpResultTex, 0, 150, 150, 200, 100.0f, 300.0f, kWhite);
  if (Phase >= RESULT_LOSS) DrawFigure(Phase == RESULT_LOSS ? Count : Loss, 300.0f);
  Draw(lpSprite, lpResultTex, 0, 200, 250, 250, 100.0f, 400.0f, kWhite);
  if (Phase >= RESULT_GRADE) {
    // Rank is clamped to the five 50-pixel glyph columns, 0..4.
    const LONG g = Rank < 0 ? 0 : (Rank > 4 ? 4 : Rank);
    const D3DCOLOR c = Phase == RESULT_GRADE ? D3DCOLOR_ARGB(Alpha, 255, 255, 255) : kWhite;
    Draw(lpSprite, lpResultTex, 50 * g, 300, 50 * g + 50, 350, 630.0f, 400.0f, c);
  }
  // Draws four rules by scaling the 1 x 1 white texture to 600 wide at y 150, 250, 350 and 450;
  // the transform is reset after each one.
  for (int i = 0; i < 4; ++i) {
    D3DXMATRIX scale, move;
    D3DXMatrixScaling(&scale, 600.0f, 1.0f, 0.0f);
    D3DXMatrixTranslation(&move, 100.0f, static_cast<float>(150 + 100 * i), 0.0f);
    const D3DXMATRIX m = scale * move;
    lpSprite->SetTransform(&m);
    Draw(lpSprite, lpWhiteTex, 0, 0, 1, 1, 0.0f, 0.0f, kWhite);
    lpSprite->SetTransform(&identity);
  }
  if (Phase >= RESULT_WAIT) {
    const D3DCOLOR c = Phase == RESULT_WAIT ? D3DCOLOR_ARGB(Alpha, 255, 255, 255) : kWhite;
    Draw(lpSprite, lpResultTex, 0, 350, 300, 400, 400.0f, 500.0f, c);
  }
  // A full-screen black cover whose opacity is the current fade amount.
  if (Phase == RESULT_FADEIN || Phase == RESULT_FADEOUT) {
    Draw(lpSprite, lpWhiteTex, 0, 0, 800, 600, 0.0f, 0.0f, D3DCOLOR_ARGB(Alpha, 0, 0, 0));
  }

  lpSprite->End();
}
