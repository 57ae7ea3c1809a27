// The application object, the scene interface and the shell's globals.
//
// Scene protocol: a scene is created through the scene table (shell/scene_table.h) by whoever hands over to
// it and is referenced only by `App.lpScene`. Each frame the loop calls `CApp::Run`, which calls the
// scene's `RunScene`, which calls the scene's current `FrameProc`. A drawing frame ends with Present and
// then, in this order, the quit test (release everything, set `EndFlag`, delete itself) and the hand-over
// test (build the successor first, store it in `lpScene`, then release everything and delete itself).
// Nothing touches a scene after it deleted itself.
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

// WinMain in the calls it makes, so that whatever runs the game without it (a headless game, a benchmark, a
// battle started on a test's own device) runs the same start, loop and end:
//   PrepareFirstScene();                       // shell/scene_table.h
//   if (!OpenGameDisplay(nCmdshow)) return 1;  // or a window and device of the caller's own
//   StartGame();
//   LoopPass pass;
//   do pass = RunLoopPass(); while (!pass.end);
//   EndGame();
//   return pass.exitCode;
//
// The window and the device as the program makes them, the device in its fixed start-up state. False, after
// telling the player where the game does, when either cannot be made.
bool OpenGameDisplay(int nCmdshow);
// With the device in its start-up state: the back buffer, the timer's resolution and the first scene.
void StartGame();
// What one pass of the loop did.
struct LoopPass {
  bool frame = false;  // a frame of the scene ran (otherwise one queued message was handled)
  bool end = false;    // the program ends: a quit message came, or the frame's scene ended it
  int exitCode = 0;    // the status to end with: 0 for a player's quit, a quit message's own code
};
// One queued message (close, Esc, media notification, quit) or, when none waits, one frame of the current
// scene.
LoopPass RunLoopPass();
// The cursor shown again, the timer's resolution given back and the device objects let go.
void EndGame();

// For a scene that finds a file the game needs missing: tells the player so in a message box, asks the
// loop to end the program with status 1 (it takes that message before any other frame) and takes the
// scene out of the chain. The scene then releases what it holds and deletes itself.
void QuitForMissingFile(CApp* app, BaseScene* scene);

// Puts the device into the fixed start-up state every drawing routine relies on, and sets light 0.
void SetStartupDeviceState(Device* device);
