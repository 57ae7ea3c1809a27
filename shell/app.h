// The application object, the scene interface and the shell's globals.
//
// Scene protocol: a scene is created with new by whoever hands over to it and is referenced only by
// `App.lpScene`. Each frame the loop calls `CApp::Run`, which calls the scene's `RunScene`, which calls the
// scene's current `FrameProc`. A drawing frame ends with Present and then, in this order, the quit test
// (release everything, set `EndFlag`, delete itself) and the hand-over test (build the successor first,
// store it in `lpScene`, then release everything and delete itself). Nothing touches a scene after it
// deleted itself.
#pragma once

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/win/window.h"

class BaseScene {
 public:
  virtual int RunScene() = 0;
  // Scenes delete themselves through their own type; the virtual destructor only makes a delete through
  // this interface safe as well.
  virtual ~BaseScene() = default;
};

class CApp {
 public:
  HWND hWnd = nullptr;
  int QuitFlag = 0;  // the program is asked to end; never cleared
  int EndFlag = 0;   // the current scene released itself because the program ends
  BaseScene* lpScene = nullptr;

  // One frame of the current scene. Never waits: frames are paced by Present.
  void Run();
};

extern CApp App;

extern Direct3D* lpD3D;
extern LPDIRECT3DDEVICE9 lpD3DDevice;
extern LPDIRECT3DSURFACE9 lpBackbuffer;
extern D3DPRESENT_PARAMETERS param;
extern int adapter;
extern RECT Wrc;
extern int WinX, WinY;

LRESULT WndFunc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The program: opens the window and the device, runs the loop over the scene chain and shuts down.
// Returns 0 when the player ended the game, 1 when start-up failed.
int WinMain(HINSTANCE hInst, HINSTANCE hPrev, char* lpszCmdParam, int nCmdshow);

// For a scene that finds a file the game needs missing: tells the player so in a message box, asks the
// loop to end the program with status 1 (it takes that message before any other frame) and takes the
// scene out of the chain. The scene then releases what it holds and deletes itself.
void QuitForMissingFile(CApp* app, BaseScene* scene);

// Puts the device into the fixed start-up state every drawing routine relies on, and sets light 0.
void SetStartupDeviceState(Device* device);
