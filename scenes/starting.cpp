/*
 * Runs the title scene as a chain of frame functions held in FrameProc. OpeningInit loads the
 * pictures, sprite, font and sound and reads the score table, then hands every later frame to
 * OpeningDrawFrame, which updates and draws whichever screen Screen names and ends the program on
 * QuitFlag. The screens go opening, title, fade, settings, fade; the last fade switches FrameProc
 * to LoadDraw, which shows the loading picture, builds the battle scene, installs it in
 * lpCApp->lpScene and deletes this scene. Alpha, Count and BlinkStep are shared by the screens,
 * and each change of screen sets them to where the next fade or blink starts; every click acts on
 * the button's release.
 */
#include "scenes/starting.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "battle/battle.h"
#include "platform/audio/mci.h"
#include "platform/core/log.h"
#include "platform/gfx/texture_file.h"
#include "shell/xfile.h"

namespace {

constexpr D3DCOLOR kWhite = D3DCOLOR_ARGB(255, 255, 255, 255);
// Colour keys handed to LoadText with the pictures in kTitlePictures; kWhiteKey has the same value
// as kWhite but names the other use.
constexpr D3DCOLOR kMagentaKey = D3DCOLOR_ARGB(255, 255, 0, 255);
constexpr D3DCOLOR kWhiteKey = D3DCOLOR_ARGB(255, 255, 255, 255);
constexpr D3DCOLOR kBlackKey = D3DCOLOR_ARGB(255, 0, 0, 0);
constexpr const char* kDecideSound = "WAV\\decide2.wav";

// True while the button is held, from the high bit of GetAsyncKeyState; callers latch it in LDown
// or RDown and act on the release.
bool ButtonDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Copies the texel rectangle l,t to r,b of tex to screen position x,y, tinted by color, whose
// alpha fades it; it must run between the sprite's Begin and End. A null sprite, left when
// D3DXCreateSprite failed, draws nothing.
void Draw(Sprite* sprite, Texture* tex, LONG l, LONG t, LONG r, LONG b, float x, float y, D3DCOLOR color) {
  if (!sprite) return;
  RECT src{l, t, r, b};
  D3DXVECTOR3 pos(x, y, 0.0f);
  sprite->Draw(tex, &src, nullptr, &pos, color);
}

// Camera at z -200 looking at the origin, with a vertical field of view of 1.0471976 radians (60
// degrees) and a width to height ratio of 4:3; set on each drawing frame after BeginScene.
void SetSceneTransforms() {
  D3DXMATRIX view, proj;
  D3DXVECTOR3 eye(0.0f, 0.0f, -200.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, 1.3333334f, 1.0f, 1000.0f);
  lpD3DDevice->SetTransform(D3DTS_VIEW, &view);
  lpD3DDevice->SetTransform(D3DTS_PROJECTION, &proj);
}

void SetIdentityWorld() {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  lpD3DDevice->SetTransform(D3DTS_WORLD, &identity);
}

// Inclusive at both ends, so a point on a box's edge counts as inside.
bool In(LONG v, LONG lo, LONG hi) { return lo <= v && v <= hi; }

// The hero name box under the cursor, -1 for none (boxes are tested left to right).
int NameBoxAt(const POINT& p) {
  for (int i = 0; i < 4; ++i) {
    // Box i spans x 50+170i to 200+170i, so boxes are 150 wide with 20-pixel gaps that give -1: x
    // 230, y 120 is box 1 (220 to 370), while x 210 is none. RenderSetting draws the names in
    // these same boxes.
    if (In(p.x, 50 + 170 * i, 200 + 170 * i) && In(p.y, 100, 150)) return i;
  }
  return -1;
}

// One help line per SetSel value; entry 0 (SET_NONE) is null and never drawn, because
// RenderSetting reads the table only for SET_HERO to SET_START_REFUSED.
const char* const kSettingHelp[6] = {
    nullptr,
    "キャラクター名をクリックして出撃選択を行えます",
    "クリックしてステージ選択を行えます(現在は森のみ)",
    "クリックして難易度選択を行えます",
    "設定を終えてゲームを開始します",
    "キャラクターを一人以上出撃状態にしてください",
};
// Top of the blinking bar for each SetSel value, the top of the band UpdateSetting tests for it;
// the start and the refused start share the 530 row.
const LONG kSettingBarY[6] = {0, 50, 430, 480, 530, 530};

template <typename T>
void ReleaseAndClear(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// The title's pictures, in the order they are loaded.
struct TitlePicture {
  // A member pointer, so one table drives both the prefetch and the loads into this scene's
  // fields.
  LPDIRECT3DTEXTURE9 Starting::*texture;
  const char* file;
  int width, height;
  D3DCOLOR key;
};
// lpBackTex holds two backdrops side by side: x 0 to 800 for the title, and x 800 to 1600 for the
// score page and the settings.
const TitlePicture kTitlePictures[] = {
    {&Starting::lpLogoTex, "BMP/rogo.bmp", 1024, 512, kWhiteKey},
    {&Starting::lpSelectTex, "BMP/select.png", 256, 256, kMagentaKey},
    {&Starting::lpTitleTex, "BMP/title.bmp", 1024, 512, kWhiteKey},
    {&Starting::lpBackTex, "BMP/back.bmp", 2048, 1024, 0},
    {&Starting::lpWhiteTex, "BMP/White.bmp", 1, 1, 0},
    {&Starting::lpStaffTex, "BMP/staff.bmp", 512, 512, kBlackKey},
    {&Starting::lpSettingTex, "BMP/setting2.png", 2048, 1024, kMagentaKey},
    {&Starting::lpFaceTex, "BMP/face3.png.", 2048, 512, 0},
    {&Starting::lpLoadTex, "BMP/Load.bmp", 1024, 1024, 0},
    {&Starting::lpResultTex, "BMP/Result.png", 1024, 1024, kMagentaKey},
};

}  // namespace

void PrefetchTitlePictures() {
  for (const TitlePicture& p : kTitlePictures) PrefetchImageFiles({p.file});
}

// Only stores the application and the first frame function; all loading waits for the first
// RunScene call.
Starting::Starting(CApp* app) : lpCApp(app), FrameProc(&Starting::OpeningInit) {}

int Starting::OpeningInit() {
  // Decoded side by side (already under way when the program started with the title); the loads, in
  // their order, then take each picture as it is ready.
  PrefetchTitlePictures();
  for (const TitlePicture& p : kTitlePictures) LoadText(&(this->*p.texture), p.file, p.width, p.height, p.key);

  // When the sprite cannot be made, lpSprite stays null and the render routines return early, so
  // the scene runs showing only the cleared screen.
  if (SUCCEEDED(D3DXCreateSprite(lpD3DDevice, &lpSprite))) lpSprite->OnResetDevice();
  // Height 20 with the Shift-JIS character set, for the Japanese help lines; a failed creation
  // leaves lpFont null, and the text is then skipped.
  D3DXCreateFontA(lpD3DDevice, 20, 0, 1000, 1, FALSE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0, "", &lpFont);
  Sound.Init(&lpCApp->hWnd);

  // Resets every screen variable despite the member defaults, so the opening starts the same each
  // time; the three logo pieces start at y 0 and fall to their rests in UpdateOpening.
  Screen = SCREEN_OPENING;
  BlinkStep = 5;
  Alpha = 255;
  LogoPos[0] = D3DXVECTOR3(410.0f, 0.0f, 0.0f);
  LogoPos[1] = D3DXVECTOR3(331.0f, 0.0f, 0.0f);
  LogoPos[2] = D3DXVECTOR3(400.0f, 0.0f, 0.0f);
  OpeningStep = BallStep = Count = 0;
  MenuSel = MENU_START;
  Angle = CharaSel = 0;
  std::memset(charaS, 0, sizeof charaS);
  stage = STAGE_FOREST;
  mode = MODE_EASY;
  SetSel = SET_NONE;
  LDown = RDown = false;

  // The cursor goes 400 right and 300 down from the window rectangle's corner, the same offsets
  // WndFunc adds to WinX and WinY on WM_MOVE.
  WinX = Wrc.left + 400;
  WinY = Wrc.top + 300;
  SetCursorPos(WinX, WinY);

  // Zeroed first, since a failed open leaves the table untouched.
  std::memset(Score, 0, sizeof Score);
  ScoreReadStatus status;
  const bool opened = ReadScoreTable(kScorePath, Score, &status);
  // A table that did not read whole is logged but still used: records the read did not get show as
  // no record on the score page.
  if (!status.whole) LogFailure("score file", kScorePath, status.reason);
  // No score file: QuitForMissingFile takes this scene out of lpCApp->lpScene before the delete,
  // so CApp::Run never reaches the freed object, and nothing after the delete touches a member.
  if (!opened) {
    QuitForMissingFile(lpCApp, this);
    OpeningEnd();
    delete this;
    return 0;
  }

  // Only a complete start switches frames; from here on, each RunScene draws one frame.
  FrameProc = &Starting::OpeningDrawFrame;
  return 0;
}

int Starting::OpeningDrawFrame() {
  // The update runs before the drawing, so a screen change made this frame is drawn at once; when
  // the update switches FrameProc to LoadDraw, this frame still draws the settings and the loading
  // frame runs next.
  OpeningUpdateProc();

  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
  lpD3DDevice->BeginScene();
  SetSceneTransforms();
  OpeningRenderProc();
  lpD3DDevice->EndScene();
  // A failed Present resets the device with the shared parameters; nothing is re-created here.
  if (FAILED(lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr))) lpD3DDevice->Reset(&param);

  // The quit test follows Present, as the scene protocol requires; QuitFlag may have been set this
  // frame by the Exit item or by WndFunc.
  if (lpCApp->QuitFlag) {
    OpeningEnd();
    lpCApp->EndFlag = 1;
    delete this;
    return 0;
  }
  return 0;
}

// Called on each way out (a failed start, a quit, the hand-over), always just before delete this.
void Starting::OpeningEnd() {
  ReleaseAndClear(lpLogoTex);
  ReleaseAndClear(lpSelectTex);
  ReleaseAndClear(lpWhiteTex);
  ReleaseAndClear(lpTitleTex);
  ReleaseAndClear(lpBackTex);
  ReleaseAndClear(lpStaffTex);
  ReleaseAndClear(lpSettingTex);
  ReleaseAndClear(lpFaceTex);
  ReleaseAndClear(lpLoadTex);
  ReleaseAndClear(lpResultTex);
  ReleaseAndClear(lpSprite);
  ReleaseAndClear(lpFont);
  Sound.End();
}

void Starting::OpeningUpdateProc() {
  // Sound is polled on every frame, whatever the screen.
  Sound.UpdateCheckSound();
  switch (Screen) {
    case SCREEN_OPENING:
      UpdateOpening();
      break;
    case SCREEN_TITLE:
      UpdateStart();
      break;
    case SCREEN_TO_SETTING:
      // Fade to black over the title: rising from 0 by 5, Alpha passes 255 after 52 frames. The
      // settings then start with their blink at 10 and Count at 255 for their fade-in.
      Alpha += 5;
      if (Alpha > 255) {
        Alpha = 10;
        Count = 255;
        Screen = SCREEN_SETTING;
      }
      break;
    case SCREEN_SETTING:
      UpdateSetting();
      break;
    case SCREEN_TO_LOAD:
      // The fade to black over the settings; at full black the next RunScene goes to LoadDraw,
      // while Screen stays SCREEN_TO_LOAD.
      Alpha += 5;
      if (Alpha > 255) {
        Alpha = 255;
        FrameProc = &Starting::LoadDraw;
      }
      break;
    default:
      break;
  }
}

void Starting::OpeningRenderProc() {
  // Each fade is drawn by the renderer of the screen it leaves, which lays the growing black on
  // top.
  switch (Screen) {
    case SCREEN_OPENING:
      RenderOpening();
      break;
    case SCREEN_TITLE:
    case SCREEN_TO_SETTING:
      RenderStart();
      break;
    case SCREEN_SETTING:
    case SCREEN_TO_LOAD:
      RenderSetting();
      break;
    default:
      break;
  }
}

void Starting::StartTitleMusic() {
  // Played with notify, so MCI posts MM_MCINOTIFY to the window when the track ends; WndFunc's
  // replay commands name only Heaven, so this track does not loop.
  mciSendStringA("open SOUND/k12.mp3 alias back", nullptr, 0, nullptr);
  mciSendStringA("play back notify", nullptr, 0, lpCApp->hWnd);
}

void Starting::StopTitleMusic() {
  mciSendStringA("stop back", nullptr, 0, nullptr);
  // Closing frees the alias back, so StartTitleMusic can open it again.
  mciSendStringA("close back", nullptr, 0, nullptr);
}

// Covers the 800 by 600 area from the top-left corner with the one-texel white picture tinted by
// color: opaque for a plain background, partly transparent for fades.
void Starting::Fill(D3DCOLOR color) { Draw(lpSprite, lpWhiteTex, 0, 0, 800, 600, 0.0f, 0.0f, color); }

bool Starting::AnyHeroChosen() const {
  // A hero is chosen when its entry is 1; UpdateSetting only toggles entries between 0 and 1.
  for (signed char c : charaS) {
    if (c == 1) return true;
  }
  return false;
}

// ---- The opening ----

void Starting::UpdateOpening() {
  // A release after a latched press skips the rest of the opening and starts the title; the step
  // switch below still runs once this frame with OpeningStep 0, which only moves a piece that is
  // no longer drawn.
  const bool down = ButtonDown(VK_LBUTTON);
  if (!down && LDown) {
    LDown = false;
    Screen = SCREEN_TITLE;
    Alpha = 51;
    OpeningStep = 0;
    StartTitleMusic();
  }

  // The steps run one after another, each ending on a position or a count: 0 drops the first piece
  // 6 pixels a frame to y 206, 1 drops the second to y 224, and 2 drops the ball to y 300 and
  // bounces it.
  switch (OpeningStep) {
    case 0:
      LogoPos[1].y += 6.0f;
      if (LogoPos[1].y > 206.0f) {
        LogoPos[1].y = 206.0f;
        OpeningStep = 1;
      }
      break;
    case 1:
      LogoPos[2].y += 6.0f;
      if (LogoPos[2].y > 224.0f) {
        LogoPos[2].y = 224.0f;
        OpeningStep = 2;
      }
      break;
    case 2:
      if (BallStep == 0) {
        LogoPos[0].y += 6.0f;
        if (LogoPos[0].y > 300.0f) {
          LogoPos[0].y = 300.0f;
          BallStep = 1;
        }
      } else if (BallStep == 1) {
        LogoPos[0].y -= 2.0f;
        LogoPos[0].x -= 2.0f;
        if (LogoPos[0].y < 270.0f) BallStep = 2;
      } else {
        LogoPos[0].y += 2.0f;
        LogoPos[0].x -= 2.0f;
        if (LogoPos[0].y > 280.0f) {
          OpeningStep = 3;
          BallStep = 0;
        }
      }
      break;
    case 3:
      Alpha += 5;
      if (Alpha > 255) {
        Alpha = 0;
        OpeningStep = 4;
        // The clear sound starts as step 4 begins.
        Sound.LoadWavSound("WAV\\CLEAR2.WAV");
      }
      break;
    case 4:
      // Step 4 darkens the screen, with Alpha reaching 255 after 128 frames, and moves to the
      // title after 151 frames, so the screen stays black for the last 23.
      Alpha += 2;
      if (Alpha > 255) Alpha = 255;
      Count += 1;
      if (Count > 150) {
        Screen = SCREEN_TITLE;
        Alpha = 51;
        OpeningStep = 0;
        StartTitleMusic();
      }
      break;
    default:
      break;
  }

  // Latched after the release test, so a press is acted on in a later frame, on its release.
  if (down) LDown = true;
}

void Starting::RenderOpening() {
  SetIdentityWorld();
  if (!lpSprite) return;
  // Each piece is a batch of its own.
  auto piece = [this](LONG l, LONG t, LONG r, LONG b, float x, float y, D3DCOLOR color) {
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    Draw(lpSprite, lpLogoTex, l, t, r, b, x, y, color);
    lpSprite->End();
  };
  auto ball = [&](float x, float y) { piece(335, 15, 360, 40, x, y, kWhite); };
  auto first = [&](float x, float y) { piece(425, 5, 480, 60, x, y, kWhite); };
  auto second = [&](float x, float y) { piece(520, 0, 585, 65, x, y, kWhite); };
  auto body = [&]() { piece(345, 85, 585, 295, 217.0f, 206.0f, kWhite); };

  // White background under every step.
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
  Fill(kWhite);
  lpSprite->End();

  switch (OpeningStep) {
    case 0:
      first(LogoPos[1].x, LogoPos[1].y);
      body();
      break;
    case 1:
      second(LogoPos[2].x, LogoPos[2].y);
      // Pieces that have landed are drawn at the resting places UpdateOpening clamps them to.
      first(331.0f, 206.0f);
      body();
      break;
    case 2:
      ball(LogoPos[0].x, LogoPos[0].y);
      first(331.0f, 206.0f);
      second(400.0f, 224.0f);
      body();
      break;
    case 3:
      ball(364.0f, 280.0f);
      first(331.0f, 206.0f);
      second(400.0f, 224.0f);
      body();
      piece(600, 0, 810, 75, 245.0f, 302.0f, D3DCOLOR_ARGB(Alpha, 255, 255, 255));
      break;
    case 4:
      // Step 4 shows another part of the logo picture under a black layer whose alpha grows with
      // Alpha.
      piece(0, 0, 300, 300, 200.0f, 150.0f, kWhite);
      lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
      Fill(D3DCOLOR_ARGB(Alpha, 0, 0, 0));
      lpSprite->End();
      break;
    default:
      break;
  }
}

// ---- The title menu ----

void Starting::UpdateStart() {
  GetCursorPos(&Cursor);

  // While a staff or score page is open the hover test is skipped, so the page stays until a click
  // closes it.
  if (MenuSel != MENU_STAFF_PAGE && MenuSel != MENU_SCORE_PAGE) {
    MenuSel = MENU_NONE;
    for (int i = 0; i < 4; ++i) {
      // Items are 150 by 50 at x 325 to 475, in rows 75 apart from y 300: a cursor at y 390 hovers
      // item 1 (375 to 425). The row index is the MENU_ value, so the rows run start, exit, staff,
      // score.
      if (In(Cursor.x, 325, 475) && In(Cursor.y, 300 + 75 * i, 350 + 75 * i)) {
        MenuSel = i;
        break;
      }
    }
    // With nothing hovered, the blink restarts from its bright end.
    if (MenuSel == MENU_NONE) Alpha = 250;
  }

  const bool down = ButtonDown(VK_LBUTTON);
  if (!down && LDown) {
    LDown = false;
    // Any selected item sounds, including a click that closes a page.
    if (MenuSel != MENU_NONE) Sound.LoadWavSound(kDecideSound);
    switch (MenuSel) {
      case MENU_START:
        Screen = SCREEN_TO_SETTING;
        Alpha = 0;
        StopTitleMusic();
        break;
      case MENU_EXIT:
        StopTitleMusic();
        lpCApp->QuitFlag = 1;
        // The return skips the blink; the quit itself happens in OpeningDrawFrame after this frame
        // is drawn.
        return;
      case MENU_STAFF:
        MenuSel = MENU_STAFF_PAGE;
        break;
      case MENU_SCORE:
        MenuSel = MENU_SCORE_PAGE;
        break;
      case MENU_STAFF_PAGE:
      // A left click anywhere on a page closes it; MENU_STAFF is not a page, so the next frame's
      // hover test replaces it.
      case MENU_SCORE_PAGE:
        MenuSel = MENU_STAFF;
        break;
      default:
        break;
    }
  }
  if (down) LDown = true;

  const bool rdown = ButtonDown(VK_RBUTTON);
  if (!rdown && RDown) {
    RDown = false;
    if (MenuSel == MENU_STAFF_PAGE || MenuSel == MENU_SCORE_PAGE) {
      Sound.LoadWavSound(kDecideSound);
      MenuSel = MENU_STAFF;
    }
  }
  if (rdown) RDown = true;

  // One degree a frame for the emblems, wrapping after 360.
  Angle += 1;
  if (Angle > 360) Angle = 0;

  // Skipped on the frame the Start click set Alpha to 0, so the fade starts from 0. Otherwise
  // Alpha swings between 50 and 250: a step past either end is undone and BlinkStep reversed, so
  // 250 plus 5 gives back 250 and a step of -5.
  if (Screen != SCREEN_TO_SETTING) {
    Alpha += BlinkStep;
    if (Alpha < 50 || Alpha > 250) {
      Alpha -= BlinkStep;
      BlinkStep = static_cast<int16_t>(-BlinkStep);
    }
  }
}

void Starting::RenderStart() {
  SetIdentityWorld();
  if (!lpSprite) return;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);

  // Fade: the title without its menu, under black of growing alpha.
  if (Screen == SCREEN_TO_SETTING) {
    Draw(lpSprite, lpBackTex, 0, 0, 800, 600, 0.0f, 0.0f, kWhite);
    Draw(lpSprite, lpTitleTex, 0, 0, 600, 250, 125.0f, 0.0f, kWhite);
    Fill(D3DCOLOR_ARGB(Alpha, 0, 0, 0));
  } else if (MenuSel == MENU_STAFF_PAGE) {
    Fill(D3DCOLOR_ARGB(255, 0, 0, 0));
    Draw(lpSprite, lpStaffTex, 0, 0, 400, 465, 200.0f, 50.0f, kWhite);
  } else if (MenuSel == MENU_SCORE_PAGE) {
    Draw(lpSprite, lpBackTex, 800, 0, 1600, 600, 0.0f, 0.0f, kWhite);
    Draw(lpSprite, lpResultTex, 150, 150, 300, 200, 0.0f, 0.0f, D3DCOLOR_ARGB(255, 0, 255, 0));
    Draw(lpSprite, lpSettingTex, 0, 450, 200, 500, 50.0f, 100.0f, kWhite);
    // One row per difficulty of the forest stage: record STAGE_FOREST*3+d by the file's
    // stage*3+difficulty layout, with its label taken from the same cells as the difficulty on the
    // settings screen.
    for (int d = 0; d < 3; ++d) {
      const float y = static_cast<float>(100 + 50 * d);
      Draw(lpSprite, lpSettingTex, 150 * d, 250, 150 * d + 150, 300, 150.0f, y, kWhite);
      const LONG g = ScoreGlyph(Score[STAGE_FOREST * 3 + d]);
      // Glyph cells are 50 wide in one row, so glyph 5, no record, is x 250 to 300.
      Draw(lpSprite, lpResultTex, 50 * g, 300, 50 * g + 50, 350, 550.0f, y, kWhite);
    }
  } else {
    Draw(lpSprite, lpBackTex, 0, 0, 800, 600, 0.0f, 0.0f, kWhite);

    // The emblem is the 200 by 200 cell at x 600 of the title picture, turned about its middle
    // (centre 100,100) and scaled 5 times; the second copy turns the other way and is moved to
    // 795,-100. The transform goes back to identity after each copy, so later draws are unscaled.
    const D3DXVECTOR3 centre(100.0f, 100.0f, 0.0f), origin(0.0f, 0.0f, 0.0f);
    const RECT emblem{600, 0, 800, 200};
    D3DXMATRIX scale, turn, move, identity;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixScaling(&scale, 5.0f, 5.0f, 0.0f);
    D3DXMatrixRotationZ(&turn, static_cast<float>(Angle) * kDegToRad);
    D3DXMATRIX m = scale * turn;
    lpSprite->SetTransform(&m);
    lpSprite->Draw(lpTitleTex, &emblem, &centre, &origin, D3DCOLOR_ARGB(50, 255, 255, 255));
    lpSprite->SetTransform(&identity);
    D3DXMatrixRotationZ(&turn, static_cast<float>(10 - Angle) * kDegToRad);
    D3DXMatrixTranslation(&move, 795.0f, -100.0f, 0.0f);
    // Scale, then turn, then move, in D3DX's row-vector order.
    m = scale * turn * move;
    lpSprite->SetTransform(&m);
    lpSprite->Draw(lpTitleTex, &emblem, &centre, &origin, D3DCOLOR_ARGB(50, 255, 255, 255));
    lpSprite->SetTransform(&identity);

    Draw(lpSprite, lpTitleTex, 0, 0, 600, 250, 125.0f, 0.0f, kWhite);
    if (MenuSel != MENU_NONE) {
      // A translucent bar behind the hovered item's row.
      Draw(lpSprite, lpTitleTex, 600, 200, 750, 250, 325.0f, static_cast<float>(300 + 75 * MenuSel),
           D3DCOLOR_ARGB(100, 255, 255, 255));
    }
    for (int i = 0; i < 4; ++i) {
      // The hovered item blinks in red with Alpha; the others are opaque blue.
      const D3DCOLOR c = i == MenuSel ? D3DCOLOR_ARGB(Alpha, 255, 0, 0) : D3DCOLOR_ARGB(255, 0, 0, 255);
      Draw(lpSprite, lpSelectTex, 0, 50 * i, 150, 50 * i + 50, 325.0f, static_cast<float>(300 + 75 * i), c);
    }
    if (lpFont) {
      char text[100];
      // Shows VERSION : 1.10, the float printed with two decimals.
      std::snprintf(text, sizeof text, "VERSION : %.2f", static_cast<double>(1.1f));
      RECT r{0, 0, 200, 200};
      lpFont->DrawTextA(lpSprite, text, -1, &r, DT_NOCLIP, D3DCOLOR_ARGB(255, 0, 0, 0));
    }
  }

  lpSprite->End();
}

// ---- The sortie settings ----

void Starting::UpdateSetting() {
  GetCursorPos(&Cursor);

  const int box = NameBoxAt(Cursor);
  // CharaSel follows the hovered name box and keeps the last one when the cursor leaves the boxes.
  if (box >= 0) CharaSel = box;

  SetSel = SET_NONE;
  // Bands by cursor height, each the band RenderSetting marks through kSettingBarY: y 500 selects
  // the difficulty. The start band is refused while no hero is chosen, and a refused click does
  // nothing.
  if (In(Cursor.x, 0, 800)) {
    if (In(Cursor.y, 50, 429)) {
      SetSel = SET_HERO;
    } else if (In(Cursor.y, 430, 479)) {
      SetSel = SET_STAGE;
    } else if (In(Cursor.y, 480, 529)) {
      SetSel = SET_MODE;
    } else if (In(Cursor.y, 530, 590)) {
      SetSel = AnyHeroChosen() ? SET_START : SET_START_REFUSED;
    }
  }

  const bool down = ButtonDown(VK_LBUTTON);
  if (!down && LDown) {
    LDown = false;
    if (box >= 0) {
      // The name boxes lie inside the hero band, so a box click only toggles that hero's sortie.
      charaS[box] = charaS[box] == 0 ? 1 : 0;
      Sound.LoadWavSound(kDecideSound);
    }
    switch (SetSel) {
      // The stage stays as it is; the click only sounds.
      case SET_STAGE:
        Sound.LoadWavSound(kDecideSound);
        break;
      case SET_MODE:
        // The difficulty steps forward and wraps from MODE_HARD to MODE_EASY; RenderSetting uses
        // it as the index of a 150-wide cell.
        mode += 1;
        if (mode > MODE_HARD) mode = MODE_EASY;
        Sound.LoadWavSound(kDecideSound);
        break;
      case SET_START:
        Screen = SCREEN_TO_LOAD;
        Alpha = 0;
        Sound.LoadWavSound(kDecideSound);
        break;
      default:
        break;
    }
  }
  if (down) LDown = true;

  // Blink between 0 and 250, wider than the title's 50 to 250; it starts at 10 after the fade.
  Alpha += BlinkStep;
  if (Alpha < 0 || Alpha > 250) {
    Alpha -= BlinkStep;
    BlinkStep = static_cast<int16_t>(-BlinkStep);
  }

  // Fade-in from black: 255 falling by 10 reaches 0 after 26 frames.
  Count -= 10;
  if (Count < 0) Count = 0;
}

void Starting::RenderSetting() {
  if (!lpSprite) return;
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);

  Draw(lpSprite, lpBackTex, 800, 0, 1600, 600, 0.0f, 0.0f, kWhite);
  Draw(lpSprite, lpSettingTex, 0, 0, 150, 50, 0.0f, 0.0f, D3DCOLOR_ARGB(255, 0, 255, 0));
  // Help line and bar only for SetSel 1 to 5, the range over which kSettingHelp and kSettingBarY
  // are read.
  if (SetSel >= SET_HERO && SetSel <= SET_START_REFUSED) {
    if (lpFont) {
      RECT r{200, 20, 800, 50};
      const D3DCOLOR c = SetSel == SET_START_REFUSED ? D3DCOLOR_ARGB(255, 255, 0, 0) : kWhite;
      lpFont->DrawTextA(lpSprite, kSettingHelp[SetSel], -1, &r, DT_NOCLIP, c);
    }
    Draw(lpSprite, lpSettingTex, 0, 750, 200, 800, 45.0f, static_cast<float>(kSettingBarY[SetSel]),
         D3DCOLOR_ARGB(Alpha, 255, 255, 255));
  }
  Draw(lpSprite, lpSettingTex, 0, 100, 200, 150, 45.0f, 50.0f, kWhite);
  // Name cells are drawn at the boxes NameBoxAt tests, the current one in red.
  for (int i = 0; i < 4; ++i) {
    const D3DCOLOR c = i == CharaSel ? D3DCOLOR_ARGB(255, 255, 0, 0) : kWhite;
    Draw(lpSprite, lpSettingTex, 150 * i, 400, 150 * i + 150, 450, static_cast<float>(50 + 170 * i), 100.0f, c);
  }
  for (int i = 0; i < 4; ++i) {
    // A sortie mark over each chosen hero.
    if (charaS[i] == 1) Draw(lpSprite, lpSettingTex, 200, 50, 560, 180, static_cast<float>(40 + 170 * i), 80.0f, kWhite);
  }
  // Portrait and face of the current hero, from 300-wide cells indexed by CharaSel.
  const LONG c = CharaSel;
  Draw(lpSprite, lpSettingTex, 300 * c, 500, 300 * c + 300, 740, 50.0f, 175.0f, kWhite);
  Draw(lpSprite, lpFaceTex, 300 * c, 0, 300 * c + 300, 350, 450.0f, 175.0f, kWhite);
  Draw(lpSprite, lpSettingTex, 0, 150, 125, 200, 45.0f, 430.0f, kWhite);
  Draw(lpSprite, lpSettingTex, 100 * stage, 450, 100 * stage + 100, 500, 300.0f, 430.0f, kWhite);
  Draw(lpSprite, lpSettingTex, 0, 200, 125, 250, 45.0f, 480.0f, kWhite);
  Draw(lpSprite, lpSettingTex, 150 * mode, 250, 150 * mode + 150, 300, 270.0f, 480.0f, kWhite);
  // The start button is dimmed while no hero is chosen, matching the refused start.
  Draw(lpSprite, lpSettingTex, 200, 200, 420, 250, 45.0f, 530.0f,
       AnyHeroChosen() ? D3DCOLOR_ARGB(255, 255, 255, 255) : D3DCOLOR_ARGB(100, 255, 255, 255));
  // Count fades the settings in; the SCREEN_TO_LOAD layer fades them out.
  if (Count != 0) Fill(D3DCOLOR_ARGB(Count, 0, 0, 0));
  if (Screen == SCREEN_TO_LOAD) Fill(D3DCOLOR_ARGB(Alpha, 0, 0, 0));

  lpSprite->End();
}

// ---- The loading frame and the hand-over ----

int Starting::LoadDraw() {
  // Runs once: the loading picture is presented before the battle is built, so it stays on screen
  // while CreateBattleScene works.
  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
  lpD3DDevice->BeginScene();
  SetSceneTransforms();
  if (lpSprite) {
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    Draw(lpSprite, lpLoadTex, 0, 0, 800, 600, 0.0f, 0.0f, kWhite);
    lpSprite->End();
  }
  lpD3DDevice->EndScene();
  if (FAILED(lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr))) lpD3DDevice->Reset(&param);

  CApp* app = lpCApp;
  BYTE flags[4];
  // The sortie flags go over as bytes, together with the stage and difficulty.
  for (int i = 0; i < 4; ++i) flags[i] = static_cast<BYTE>(charaS[i]);
  BaseScene* battle = nullptr;
  try {
    battle = CreateBattleScene(app, flags, stage, mode);
  } catch (const std::bad_alloc&) {
    // Without a battle there is nothing to go on with: end the program with a failure status, leaving no
    // scene behind that could be run.
    LogFailure("battle", "", "out of memory while building it");
    PostQuitMessage(1);
  }
  // The successor is stored before the release and the delete, as the hand-over requires; after a
  // failed build lpScene becomes null, and CApp::Run does nothing until the quit message ends the
  // loop.
  app->lpScene = battle;
  OpeningEnd();
  delete this;
  return 0;
}
