// The program's state for a test that runs the game headless: the given device (the null device by
// default) as the program's device in its start-up state, the virtual clock, the silent sound output, no
// key or button down, a fresh application object and the run-long state at the program's start. That is
// where the program stands once it has opened its window and device; the shell's StartGame, RunLoopPass and
// EndGame go on from there. Ending the game lets go of all of it and of any message it left queued, so the
// next test starts clean.
#pragma once
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "scenes/run_state.h"
#include "shell/app.h"
#include "shell/scene_table.h"
#include "tests/support/gl_window.h"
#include "tests/support/scripted_input.h"

inline void DrainMessages() {
  AudioPump();
  MSG m;
  while (PeekMessageA(&m)) GetMessageA(&m);
}

inline void StartHeadlessGame(RECT window = RECT{0, 0, 800, 600}, Device* device = nullptr) {
  ResetRunState();
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  ScriptedInput::Reset();
  lpD3DDevice = device ? device : CreateNullDevice();
  lpD3DDevice->SetPacing(false);
  SetStartupDeviceState(lpD3DDevice);
  App = CApp();
  Wrc = window;
}

inline void EndHeadlessGame() {
  App = CApp();
  Scenes = SceneTable();  // whatever scenes the test wired
  SafeRelease(lpD3DDevice);
  DrainMessages();
  AudioSetBackend(AudioBackend::Auto);
  ClockUseVirtual(false);
  ScriptedInput::Reset();
}

// The same game on the OpenGL device of a headless window, for tests that read the picture back; the
// window's messages go to the game's window procedure (or to a test's that passes them on to it). The game holds its own reference to the window's
// device, as the program holds the device it made. False when the window or the device cannot be made.
class HeadlessGLGame {
 public:
  bool Start(const char* title, WNDPROC proc = WndFunc) {
    ResetRunState();
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    App = CApp();
    if (!window_.Open(title, proc)) return false;
    App.hWnd = window_.hwnd;
    lpD3DDevice = window_.device;
    lpD3DDevice->AddRef();
    SetStartupDeviceState(lpD3DDevice);
    return true;
  }
  void End() {
    SafeRelease(lpD3DDevice);  // the game's own reference, unless EndGame let go of it already
    ScriptedInput::Reset();    // the cursor's count too, which the game's end raised
    window_.Close();
    App = CApp();
    Scenes = SceneTable();
    AudioSetBackend(AudioBackend::Auto);
    ClockUseVirtual(false);
  }

 private:
  HeadlessGLWindow window_;
};

// The whole program run headless from its first scene, fed nothing but the player's polled input: the
// mouse position, its buttons and the keys, as the platform reports them to the game. It starts, loops and
// ends through the shell's own calls (StartGame, RunLoopPass, EndGame): each frame is passes of the
// program's loop until one ran a frame of the current scene (queued messages first), on the virtual clock
// and unpaced, so that a run is deterministic.
//
// The device is a parameter (the null device, a device of the test's own such as one that keeps sprite
// quads, or the OpenGL device of a headless window for pictures), and so is a callback after every frame
// (to read the picture back, or to let go of what a keeping device has kept).
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "battle/battle.h"
#include "platform/audio/mci.h"
#include "scenes/game_scenes.h"
#include "scenes/result.h"
#include "scenes/starting.h"

class HeadlessGame;

struct HeadlessGameOptions {
  bool openGL = false;       // the OpenGL device of a headless window instead of a null device
  Device* device = nullptr;  // with openGL false: this device (taken over), or null for the null device
  std::function<void(HeadlessGame&)> afterFrame;  // called after every frame the scene ran
  long frameCap = 200000;    // a run that takes more frames than this has lost its way
  std::optional<BattleShortcut> battle;  // the program's --battle: open with this battle instead of the title
  WNDPROC windowProc = WndFunc;  // with openGL: the window's procedure, the game's or one that passes to it
};

class HeadlessGame {
 public:
  using Options = HeadlessGameOptions;

  explicit HeadlessGame(Options options = {}) : options_(std::move(options)) {
    if (options_.openGL) {
      started_ = gl_.Start("KALDO × KALDO", options_.windowProc);
    } else {
      StartHeadlessGame(RECT{0, 0, 800, 600}, options_.device);
      started_ = true;
    }
    if (!started_) return;
    DrainMessages();
    // The scene chain wired as the program's entry wires it, and its first scene built as the shell builds
    // it: the title, opening with the logo, or the battle of the shortcut.
    Scenes = GameScenes(options_.battle ? &*options_.battle : nullptr);
    StartGame();
  }

  ~HeadlessGame() {
    ReleaseScene();
    mciSendStringA("close back", nullptr, 0, nullptr);  // the title's tune, if it still plays
    if (started_) EndGame();
    if (options_.openGL) {
      gl_.End();
    } else {
      EndHeadlessGame();
    }
  }

  bool Started() const { return started_; }
  bool Ended() const { return ended_; }
  long Frames() const { return frames_; }
  int ExitCode() const { return exitCode_; }
  template <class Scene>
  Scene* Current() const {
    return ended_ ? nullptr : dynamic_cast<Scene*>(App.lpScene);
  }

  // One pass of the program's loop until a frame of the scene has run. False once the program has ended
  // (a quit message or a scene that ended it) or the frame cap is reached.
  bool Frame() {
    if (ended_ || !started_) return false;
    if (frames_ >= options_.frameCap) {
      ADD_FAILURE() << "the run did not finish within " << options_.frameCap << " frames";
      ended_ = true;
      return false;
    }
    for (;;) {
      const LoopPass pass = RunLoopPass();
      if (!pass.frame && !pass.end) continue;  // a message was handled
      ended_ = pass.end;
      exitCode_ = pass.exitCode;
      if (!pass.frame) return false;  // a quit message
      ++frames_;
      if (options_.afterFrame) options_.afterFrame(*this);
      return !ended_;
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n && Frame(); ++i) {
    }
  }
  // Frames until `done` holds; false when the program ended or `limit` frames passed first.
  bool Until(const std::function<bool()>& done, long limit = 100000) {
    for (long i = 0; i < limit; ++i) {
      if (done()) return true;
      if (!Frame()) return false;
    }
    return done();
  }

  // ---- The player's input ----
  static void MouseTo(int x, int y) { host_input::SetMouse(x, y); }
  // The mouse moved by (dx, dy) from the centre of the screen, where the battle puts it back every frame
  // while the pointer is hidden.
  static void MotionFromCentre(int dx, int dy) { host_input::SetMouse(WinX + dx, WinY + dy); }
  static void Hold(int vk, bool down) { host_input::SetKey(vk, down); }
  // Pressed for one frame, released in the next.
  void Tap(int vk) {
    Hold(vk, true);
    Frame();
    Hold(vk, false);
    Frame();
  }
  void ClickAt(int x, int y, int vk = VK_LBUTTON) {
    MouseTo(x, y);
    Tap(vk);
  }

 private:
  // A scene still running when the run stops is released the way its own hand-over would.
  void ReleaseScene() {
    if (!started_ || !App.lpScene || App.EndFlag) return;
    if (auto* t = dynamic_cast<Starting*>(App.lpScene)) {
      t->OpeningEnd();
    } else if (auto* b = dynamic_cast<Battle*>(App.lpScene)) {
      b->GameEnd();
    } else if (auto* r = dynamic_cast<Result*>(App.lpScene)) {
      r->End();
    }
    delete App.lpScene;
    App.lpScene = nullptr;
  }

  Options options_;
  HeadlessGLGame gl_;
  bool started_ = false;
  bool ended_ = false;
  long frames_ = 0;
  int exitCode_ = 0;
};
