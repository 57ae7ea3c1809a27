/*
 * Shows a turning model with one sprite cell drawn over it. RunScene calls through FrameProc: Init
 * loads once and hands over to DrawFrame, which draws and presents each frame until the app's
 * QuitFlag ends the scene.
 */
#include "shell/preview_scene.h"

PreviewScene::PreviewScene(CApp* app) : lpCApp(app), FrameProc(&PreviewScene::Init) {}

int PreviewScene::Init() {
  LoadMesh(&Model, "XFILE/Tree.x");
  D3DXCreateSprite(lpD3DDevice, &lpSprite);
  if (lpSprite) lpSprite->OnResetDevice();
  LoadText(&lpTex, "BMP/Effect.png.", 1024, 1024, 0xFFFF00FF);
  FrameProc = &PreviewScene::DrawFrame;
  return 0;
}

int PreviewScene::DrawFrame() {
  ++frames;
  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  lpD3DDevice->BeginScene();
  Matrix view, proj, world;
  Vec3 eye(0, 8, -20), at(0, 4, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, 1.3333334f, 1.0f, 1000.0f);
  lpD3DDevice->SetTransform(D3DTS_VIEW, &view);
  lpD3DDevice->SetTransform(D3DTS_PROJECTION, &proj);
  // The angle grows by kDegToRad with each frame counted in frames.
  D3DXMatrixRotationY(&world, frames * kDegToRad);
  lpD3DDevice->SetTransform(D3DTS_WORLD, &world);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
  DrawMesh(&Model);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Either may be null after a failed load, and the sprite is then skipped.
  if (lpSprite && lpTex) {
    lpSprite->Begin(D3DXSPRITE_ALPHABLEND);
    RECT cell{0, 0, 256, 256};
    Vec3 pos(20, 20, 0);
    lpSprite->Draw(lpTex, &cell, nullptr, &pos, 0xFFFFFFFF);
    lpSprite->End();
  }
  lpD3DDevice->EndScene();
  // A failed Present resets the device with the stored param it was created with.
  if (FAILED(lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr))) lpD3DDevice->Reset(&param);

  if (lpCApp->QuitFlag) {
    End();
    lpCApp->EndFlag = 1;
    // After this the scene's members are gone, so only the return may follow.
    delete this;
    return 0;
  }
  return 0;
}

void PreviewScene::End() {
  ReleaseMesh(&Model);
  SafeRelease(lpSprite);
  SafeRelease(lpTex);
}
