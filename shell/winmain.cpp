#include <cstdio>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "shell/app.h"
#include "shell/scene_table.h"

namespace {

void ReleaseDeviceObjects() {
  SafeRelease(lpBackbuffer);
  SafeRelease(lpD3DDevice);
  SafeRelease(lpD3D);
}

}  // namespace

bool OpenGameDisplay(int nCmdshow) {
  App.hWnd = CreateGameWindow("KALDO × KALDO", 800, 600, WndFunc);
  if (!App.hWnd) return false;  // nothing can be shown without a window; a failed start is not a success
  ShowWindow(App.hWnd, nCmdshow);
  UpdateWindow(App.hWnd);
  SetFocus(App.hWnd);

  lpD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (!lpD3D) {
    MessageBoxA(nullptr, "Direct3D の作成に失敗しました。", "ERROR", MB_ICONERROR);
    return false;
  }

  adapter = 0;
  D3DPRESENT_PARAMETERS d3dpp{};
  d3dpp.BackBufferWidth = 800;
  d3dpp.BackBufferHeight = 600;
  d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
  d3dpp.BackBufferCount = 0;
  d3dpp.SwapEffect = D3DSWAPEFFECT_FLIP;
  d3dpp.Windowed = FALSE;
  d3dpp.EnableAutoDepthStencil = TRUE;
  d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
  d3dpp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  d3dpp.FullScreen_RefreshRateInHz = 0;
  d3dpp.PresentationInterval = 0;
  param = d3dpp;

  const struct {
    D3DDEVTYPE type;
    DWORD flags;
  } attempts[] = {{D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                  {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                  {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};
  for (const auto& a : attempts) {
    if (SUCCEEDED(lpD3D->CreateDevice(adapter, a.type, App.hWnd, a.flags, &param, &lpD3DDevice))) break;
    lpD3DDevice = nullptr;
  }
  if (!lpD3DDevice) {
    MessageBoxA(nullptr, "DirectX9が初期化できません。\n未対応のパソコンと思われます。", "ERROR", MB_ICONERROR);
    SafeRelease(lpD3D);
    return false;
  }
  SetStartupDeviceState(lpD3DDevice);
  return true;
}

void StartGame() {
  lpD3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBackbuffer);
  timeBeginPeriod(1);
  App.lpScene = CreateFirstScene(&App);
}

LoopPass RunLoopPass() {
  LoopPass pass;
  AudioPump();  // music that ended on the game clock posts its notification now
  MSG msg{};
  if (PeekMessageA(&msg)) {
    if (!GetMessageA(&msg)) {
      pass.end = true;
      pass.exitCode = static_cast<int>(msg.wParam);
      return pass;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return pass;
  }
  App.Run();
  pass.frame = true;
  pass.end = App.EndFlag != 0;  // a player's quit ends with 0
  return pass;
}

void EndGame() {
  ShowCursor(TRUE);
  timeEndPeriod(1);
  ReleaseDeviceObjects();
}

int WinMain(HINSTANCE, HINSTANCE, char*, int nCmdshow) {
  // Creating the window and the device takes a while (the GL driver loads): the first scene's own
  // preparation runs meanwhile on other threads.
  PrepareFirstScene();
  if (!OpenGameDisplay(nCmdshow)) return 1;
  StartGame();
  LoopPass pass;
  do {
    pass = RunLoopPass();
  } while (!pass.end);
  EndGame();
  return pass.exitCode;
}
