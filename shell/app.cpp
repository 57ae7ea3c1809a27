/*
 * Defines the single CApp, the Direct3D globals shared by every scene, the frame call into the
 * current scene, the missing-file exit, the device's start-up state, and the window procedure,
 * which turns a close or Esc into QuitFlag and loops the battle music.
 */
#include "shell/app.h"

#include "platform/audio/mci.h"

CApp App;

Direct3D* lpD3D = nullptr;
LPDIRECT3DDEVICE9 lpD3DDevice = nullptr;
LPDIRECT3DSURFACE9 lpBackbuffer = nullptr;
D3DPRESENT_PARAMETERS param;
int adapter = 0;
RECT Wrc;
int WinX = 0, WinY = 0;

void CApp::Run() {
  // With no scene, after a missing file or a failed battle build, a frame does nothing until the
  // quit message ends the loop.
  if (lpScene) lpScene->RunScene();
}

void QuitForMissingFile(CApp* app, BaseScene* scene) {
  MessageBoxA(nullptr, "必要なファイルが見つかりません。ゲームは終了します", "ERROR", MB_ICONERROR | MB_OK);
  PostQuitMessage(1);
  // Cleared only when this scene is the current one, so a scene that is not installed leaves
  // lpScene alone.
  if (app->lpScene == scene) app->lpScene = nullptr;
}

void SetStartupDeviceState(Device* d) {
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Texture alpha times diffuse alpha, so the alpha of a sprite's colour fades its picture.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = ColorF(1.0f, 1.0f, 1.0f, 0.0f);
  light.Direction = Vec3(1.0f, -1.0f, 0.0f);
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
}

LRESULT WndFunc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      GetWindowRect(hwnd, &Wrc);
      return 0;
    case WM_MOVE:
      GetWindowRect(hwnd, &Wrc);
      // WinX and WinY: the client position from WM_MOVE plus 400 and 300, the offsets OpeningInit
      // uses for the cursor.
      WinX = static_cast<int>(lParam & 0xFFFF) + 400;
      WinY = static_cast<int>((lParam >> 16) & 0xFFFF) + 300;
      return 0;
    case WM_SIZE:
      return 0;
    case WM_CLOSE:
      App.QuitFlag = 1;  // the window stays until the process ends
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) App.QuitFlag = 1;
      return 0;
    case MM_MCINOTIFY:
      // Every notification but an abort restarts the battle music, which makes it loop; "stop Heaven" aborts.
      // While no "Heaven" is open (the title's own music) both commands fail and nothing replays.
      if (wParam != MCI_NOTIFY_ABORTED) {
        mciSendStringA("seek Heaven to start", nullptr, 0, nullptr);
        mciSendStringA("play Heaven notify", nullptr, 0, hwnd);
      }
      // Notifications also go on to DefWindowProcA; the messages handled above return 0 first.
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
