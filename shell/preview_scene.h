// A small scene of the shell's own, shown first until the title scene takes its place: a turning static
// model and a sprite, drawn with the frame skeleton every scene follows.
#pragma once

#include "platform/gfx/sprite.h"
#include "shell/app.h"
#include "shell/xfile.h"

class PreviewScene : public BaseScene {
 public:
  explicit PreviewScene(CApp* app);
  int RunScene() override { return (this->*FrameProc)(); }

  CApp* lpCApp;
  int (PreviewScene::*FrameProc)();
  int frames = 0;

 private:
  int Init();
  int DrawFrame();
  void End();

  XFILE Model;
  LPD3DXSPRITE lpSprite = nullptr;
  LPDIRECT3DTEXTURE9 lpTex = nullptr;
};
