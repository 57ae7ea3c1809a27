// The battle's life cycle: set-up, the update of one frame, the frame itself with the hand-over, tear-down.
#include "battle/battle.h"

#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/mci.h"
#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "platform/gfx/texture_file.h"
#include "platform/mesh/mesh.h"
#include "skinmesh/skinmesh.h"

namespace {

// Hero names in the order of the settings screen.
const char* const kHeroNames[4] = {"ガルデン", "ミオ", "エルミナ", "ノエラ"};

// Enemy roster keys by difficulty, in unit order; easy has no red slime.
const char* const kEnemyNames[3][5] = {
    {"弱緑スライム", "弱桃スライム", "弱青スライム", "弱黄スライム", nullptr},
    {"緑スライム", "桃スライム", "青スライム", "黄スライム", "赤スライム"},
    {"強緑スライム", "強桃スライム", "強青スライム", "強黄スライム", "強赤スライム"},
};

constexpr float kAnimeStep = 0.015f;

template <typename T>
void ReleaseAndClear(T*& tex) {
  if (tex) {
    tex->Release();
    tex = nullptr;
  }
}

}  // namespace

Battle::Battle(CApp* lpCApp, BYTE* charaS, int stage, int mode) : lpCApp(lpCApp) {
  GameInit(charaS, stage, mode);
  FrameProc = &Battle::GameDrawFrame;
}

BaseScene* StartBattleDirectly(CApp* app, const BYTE charaS[4], int stage, int mode) {
  BYTE copy[4] = {charaS[0], charaS[1], charaS[2], charaS[3]};
  return new Battle(app, copy, stage, mode);
}

int Battle::GameInit(BYTE* charaS, int stage, int mode) {
  // Only three difficulties have enemies; any other value would leave the enemies without names, and the
  // names are the keys their records are read by.
  if (mode < MODE_EASY) mode = MODE_EASY;
  if (mode > MODE_HARD) mode = MODE_HARD;

  Input.InputInit(this);
  PrefetchFieldFiles();
  InitMapLoad();
  ReadUnits(charaS, mode);
  LoadFieldModels();
  LoadPictures();
  CreateFontsAndSprite();
  StartSoundAndEffects();
  SetStartState(stage, mode);
  ClearAction();
  CaptureMouse();
  return 0;
}

// The heroes that take part, in their fixed order, then the enemies of the difficulty, each read by name.
void Battle::ReadUnits(const BYTE* charaS, int mode) {
  bool takesPart[4];
  int heroes = 0;
  for (int i = 0; i < 4; ++i) {
    takesPart[i] = charaS[i] == 1;
    if (takesPart[i]) ++heroes;
  }

  const int enemies = mode == MODE_EASY ? 4 : 5;
  CharNum = heroes + enemies;
  lpCharData = new CHARDATA_2[CharNum];
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (takesPart[i]) CopyDataField(lpCharData[n++].Name, sizeof lpCharData[0].Name, kHeroNames[i]);
  for (int e = 0; e < enemies; ++e)
    CopyDataField(lpCharData[n++].Name, sizeof lpCharData[0].Name, kEnemyNames[mode][e]);
  // The map is checked whatever the units; the models, skills, areas and cues are looked up by the units
  // as read (the model paths, the enemies' plain names, the skill counts). Each file that fails says so once.
  const bool map = CheckMapData();
  bool models = false;
  const bool units = InitChardataLoad(lpCharData, CharNum, &models);
  DataMissing = !map || !units || !models || !CheckActionData();
}

namespace {

// The field's models and the battle's pictures, in the order they are loaded.
const char* const kFieldModelFiles[] = {"XFILE/Point.x", "XFILE/Cursor.x", "XFILE/select.x",
                                        "XFILE/Tree.x",  "XFILE/mori.x",   "XFILE/move.x"};
const char* const kPictureFiles[] = {"BMP/Ground3.jpg", "BMP/hs3.jpg",      "BMP/Menu.png",
                                     "BMP/Help.png",    "BMP/status.bmp",   "BMP/cutin2.bmp",
                                     "BMP/StartEnd.png", "BMP/face.png.",   "BMP/Effect.png."};

}  // namespace

// While the units load, one thread parses the field's models and the picture decoders take the pictures,
// each in the order of the loads below, which keep their order and take each file as it is ready.
void Battle::PrefetchFieldFiles() {
  PrefetchModelFiles(std::vector<std::string>(std::begin(kFieldModelFiles), std::end(kFieldModelFiles)));
  for (const char* file : kPictureFiles) PrefetchImageFiles({file});
}

void Battle::LoadFieldModels() {
  XFILE* const meshes[] = {&PointMesh, &CursorMesh, &SelectMesh, &TreeMesh, &MoriMesh, &MoveMesh};
  for (size_t i = 0; i < std::size(meshes); ++i) LoadMesh(meshes[i], kFieldModelFiles[i]);
}

void Battle::LoadPictures() {
  const struct {
    LPDIRECT3DTEXTURE9* texture;
    int width, height;
    D3DCOLOR key;
  } pictures[] = {
      {&lpGroundTex, 1024, 1024, 0},          {&lpWallTex, 256, 256, 0},
      {&lpMenuTex, 512, 512, 0xFFFF00FF},     {&lpHelpTex, 512, 256, 0xFFFF00FF},
      {&lpStatusTex, 1024, 1024, 0xFFFF00FF}, {&lpCutinTex, 1024, 512, 0xFFFF00FF},
      {&lpStartEndTex, 1024, 1024, 0xFFFF00FF}, {&lpFaceTex, 2048, 512, 0},
      {&lpEffectTex, 1024, 1024, 0xFFFF00FF},
  };
  static_assert(std::size(pictures) == std::size(kPictureFiles));
  for (size_t i = 0; i < std::size(pictures); ++i)
    LoadText(pictures[i].texture, kPictureFiles[i], pictures[i].width, pictures[i].height, pictures[i].key);
}

void Battle::CreateFontsAndSprite() {
  D3DXCreateFontA(lpD3DDevice, 20, 0, 1000, 1, FALSE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                  nullptr, &lpFont);
  if (lpFont) lpFont->OnResetDevice();
  D3DXCreateFontA(lpD3DDevice, 40, 0, 1000, 1, TRUE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                  nullptr, &lpFontBig);
  if (lpFontBig) lpFontBig->OnResetDevice();
  D3DXCreateFontA(lpD3DDevice, 20, 0, 1000, 1, TRUE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, 0,
                  nullptr, &lpFontItalic);
  if (lpFontItalic) lpFontItalic->OnResetDevice();
  D3DXCreateSprite(lpD3DDevice, &lpSprite);
  if (lpSprite) lpSprite->OnResetDevice();
}

// The battle's tune starts with it and asks the window to be told when it ends, to play it again.
void Battle::StartSoundAndEffects() {
  Sound.Init(&lpCApp->hWnd);
  Effect.Init(lpD3DDevice);

  mciSendStringA("open SOUND/totheHeaven.mp3 alias Heaven", nullptr, 0, nullptr);
  mciSendStringA("play Heaven notify", nullptr, 0, lpCApp->hWnd);
}

// Every battle opens alike: the opening banner, the camera's start, nothing picked, the first turn.
void Battle::SetStartState(int stage, int mode) {
  NextScene = NEXT_NONE;
  Phase = PHASE_START;
  CameraPos = D3DXVECTOR3(100.0f, 100.0f, 100.0f);
  RotX = 40.0f;
  RotY = 200.0f;
  CameraDis = -30.0f;
  Fov = 60;
  Camera = CAMERA_START;
  BattleCamera = false;
  BattleCameraDisp = BattleCamera;
  CursorPos = lpCharData[0].Pos;
  ActionChar = -1;
  DecidedFlg = false;
  SavePos = lpCharData[0].Pos;
  EnemyMovePos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  EnemyLookPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  EnemyStep = ENEMY_STEP_MOVE;
  for (int& m : Menuflg) m = 0;
  HelpFlg = true;
  CursorSpeed = 2;
  CutInNo = CUTIN_NONE;
  TarnFlg = false;
  this->mode = static_cast<int16_t>(mode);
  this->stage = static_cast<int16_t>(stage);
  TarnCount = 0;
  Damage = 0;
  Loss = 0;
  TargetNo = 0;
  StatusState = STATUS_ZOOM_IN;
  StatusSkill = 0;
  StatusScale = 0.0f;
  EnemyNo = 0;
}

void Battle::ClearAction() {
  Atk.ActionPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  Atk.AreaOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  Atk.AreaOffsetRot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  Atk.AnimeNo = 0;
  Atk.EffectPointNum = 0;
  Atk.lpEffectPoint = nullptr;
  for (TLVERTEX& v : Atk.AreaVtx) {
    v.Pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    v.Tex = D3DXVECTOR2(0.0f, 0.0f);
    v.Color = 0xFFFFFFFF;
  }
  Atk.AreaRot = 0;
  Atk.AreaQuadNum = 0;
  Atk.AreaRange = 0;
  Atk.ReAimFlg = false;
  Atk.Power = 0.0f;
  Atk.Cost = 0;
  Atk.AtkType = 0;
  Atk.MultiFlg = false;
  lpSkill = nullptr;
}

// The mouse is read by how far it moved from the window's centre, where it is put back and hidden.
void Battle::CaptureMouse() {
  WinX = Wrc.left + 400;
  WinY = Wrc.top + 300;
  SetCursorPos(WinX, WinY);
  ShowCursor(FALSE);
}

void Battle::DispatchPhases() {
  // Each test reads Phase afresh: a handler that moves to a later phase lets that phase's step run now.
  if (Phase == PHASE_START) {
    if (CutInNo == CUTIN_NONE) Input.Input_00();
  }
  if (Phase == PHASE_SELECT) {
    if (CutInNo == CUTIN_NONE) Input.Input_0();
    UpdateGroundRei(&CursorPos);
  }
  if (Phase == PHASE_COMMAND) {
    if (CutInNo == CUTIN_NONE) Input.Input_1();
  }
  if (Phase == PHASE_MOVE_SELECT) {
    if (CutInNo == CUTIN_NONE) Input.Input_2();
    UpdateGroundRei(&CursorPos);
  }
  if (Phase == PHASE_MOVING) {
    if (CutInNo == CUTIN_NONE) Input.Input_3();
    CHARDATA_2& walker = lpCharData[ActionChar];
    UpdateMoving(&walker, CursorPos, SavePos);
    if (walker.State & ST_ARRIVE) {
      Phase = PHASE_MOVE_SELECT;
      Camera = CAMERA_TO_CURSOR;
      walker.lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
    }
    if (walker.State & ST_MOVED) {
      Phase = PHASE_COMMAND;
      SetCursorPos(WinX, WinY);
      ShowCursor(TRUE);
      Camera = CAMERA_TO_ACTOR;
      walker.lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
    }
  }
  if (Phase == PHASE_TARGET) {
    if (CutInNo == CUTIN_NONE) Input.Input_4();
    UpdateTargetSelect(&Atk, &lpCharData[ActionChar]);
    CollectTargets();
  }
  if (Phase == PHASE_ACTION && CutInNo == CUTIN_NONE) Input.Input_5();
  if (Phase == PHASE_DAMAGE && CutInNo == CUTIN_NONE) Input.Input_6();
  if (Phase == PHASE_STATUS && CutInNo == CUTIN_NONE) Input.Input_7();
  if (Phase == PHASE_TURN_MENU && CutInNo == CUTIN_NONE) Input.Input_8();
  if (Phase == PHASE_ENEMY && CutInNo == CUTIN_NONE) Input.Input_9();
  if (Phase == PHASE_END && CutInNo == CUTIN_NONE) Input.Input_10();
}

void Battle::GameUpdateProc() {
  DispatchPhases();
  if (Phase != PHASE_ACTION && Phase != PHASE_DAMAGE) {
    for (int i = 0; i < CharNum; ++i) {
      if (lpCharData[i].LiveFlg != 1) continue;
      bool endFlag = false;
      int frameNo = 0;
      lpCharData[i].lpSkinMesh->UpdateAnimetion(kAnimeStep, &endFlag, &frameNo);
    }
  } else {
    for (int i = 0; i < CharNum; ++i) {
      CHARDATA_2& unit = lpCharData[i];
      if (unit.LiveFlg != 1) continue;
      bool endFlag = false;
      int frameNo = 0;
      unit.lpSkinMesh->UpdateAnimetion(kAnimeStep, &endFlag, &frameNo);
      if (!(unit.State & ST_ACTING)) continue;
      UpdateStartAction(lpCharData, static_cast<short>(i), &Atk, frameNo);
      if (endFlag) {
        unit.State &= ~ST_ACTING;
        FreeEffectPoints(&Atk);
        UpdateDamege(lpCharData, &Atk, ActionChar);
        unit.State |= ST_ACTED;
        Phase = PHASE_DAMAGE;
      }
    }
  }

  Effect.UpdateEffect();
  Sound.UpdateCheckSound();
}

int Battle::GameDrawFrame() {
  if (DataMissing) return RefuseToPlay();
  GameUpdateProc();

  // Light 0 falls downward along the camera's horizontal view, or along the actor's own view in the action
  // camera.
  const float k = kDegToRad;
  D3DXMATRIX m;
  if (Camera != CAMERA_ACTION) {
    D3DXMatrixRotationYawPitchRoll(&m, RotY * k, RotX * k, 0.0f);
  } else {
    const SkinMesh* actor = lpCharData[ActionChar].lpSkinMesh;
    D3DXMATRIX toOrigin, inverse;
    D3DXMatrixTranslation(&toOrigin, actor->TrackPosB.x, actor->TrackPosB.y, actor->TrackPosB.z);
    D3DXMatrixInverse(&inverse, nullptr, &toOrigin);
    m = actor->TrackMatB * inverse;
  }
  const D3DXVECTOR3 d(0.0f, 0.0f, -1.0f);
  D3DXVECTOR3 r;
  D3DXVec3TransformCoord(&r, &d, &m);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
  light.Direction = D3DXVECTOR3(-r.x, -1.0f, -r.z);
  lpD3DDevice->SetLight(0, &light);
  lpD3DDevice->LightEnable(0, TRUE);

  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  lpD3DDevice->BeginScene();

  D3DXVECTOR3 LookPos(0.0f, 0.0f, 0.0f);
  UpdateCamera(&LookPos);

  D3DXMATRIX mView, mProj;
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&mView, &CameraPos, &LookPos, &up);
  D3DXMatrixPerspectiveFovLH(&mProj, static_cast<float>(Fov) * k, 1.3333334f, 1.0f, 1000.0f);
  lpD3DDevice->SetTransform(D3DTS_VIEW, &mView);
  lpD3DDevice->SetTransform(D3DTS_PROJECTION, &mProj);

  GameRenderProc(&mView, &mProj, &LookPos);

  lpD3DDevice->EndScene();
  if (FAILED(lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr))) lpD3DDevice->Reset(&param);

  // Quit comes before the hand-over: Esc in the frame of a hand-over ends the program.
  if (lpCApp->QuitFlag) {
    GameEnd();
    lpCApp->EndFlag = 1;
    delete this;
    return 0;
  }
  if (NextScene == NEXT_RESULT || NextScene == NEXT_TITLE) {
    CApp* app = lpCApp;
    BaseScene* next = NextScene == NEXT_RESULT ? CreateResultScene(app, TarnCount, Damage, Loss, stage, mode)
                                               : CreateTitleScene(app);
    app->lpScene = next;
    GameEnd();
    // With nowhere to go the program ends, as after a quit.
    if (!next) app->EndFlag = 1;
    delete this;
    return 0;
  }
  return 0;
}

int Battle::RefuseToPlay() {
  QuitForMissingFile(lpCApp, this);
  GameEnd();
  delete this;
  return 0;
}

void Battle::GameEnd() {
  ReleaseMesh(&PointMesh);
  ReleaseMesh(&CursorMesh);
  ReleaseMesh(&SelectMesh);
  ReleaseMesh(&TreeMesh);
  ReleaseMesh(&MoriMesh);
  ReleaseMesh(&MoveMesh);

  ReleaseAndClear(lpGroundTex);
  ReleaseAndClear(lpWallTex);
  ReleaseAndClear(lpMenuTex);
  ReleaseAndClear(lpHelpTex);
  ReleaseAndClear(lpStatusTex);
  ReleaseAndClear(lpCutinTex);
  ReleaseAndClear(lpStartEndTex);
  ReleaseAndClear(lpFaceTex);
  ReleaseAndClear(lpEffectTex);

  ReleaseAndClear(lpFont);
  ReleaseAndClear(lpFontBig);
  ReleaseAndClear(lpFontItalic);
  ReleaseAndClear(lpSprite);

  FreeSkillTable();
  FreeUnits();
  FreeEffectPoints(&Atk);

  Sound.End();
  Effect.End();

  mciSendStringA("stop Heaven", nullptr, 0, nullptr);
  mciSendStringA("close Heaven", nullptr, 0, nullptr);

  // Everything the battle loaded is freed now. The driver and the heap would keep its memory for later,
  // and every battle add to the program's resident size.
  if (lpD3DDevice) lpD3DDevice->ReleaseFreedResources();
  GiveBackFreedMemory();
}
