// The one way tests script the player's keys, buttons and mouse: they set what the game polls
// (GetAsyncKeyState, GetCursorPos) and run the test's frame between changes, so a tap is down for exactly
// one frame and up in the next, as a player's quickest click.
#pragma once
#include <functional>
#include <utility>

#include "platform/win/window.h"

class ScriptedInput {
 public:
  explicit ScriptedInput(std::function<void()> frame) : frame_(std::move(frame)) {}

  // What the next frame polls; none of these runs a frame.
  static void Set(int vk, bool down) { host_input::SetKey(vk, down); }
  static void Hold(int vk) { Set(vk, true); }
  static void Release(int vk) { Set(vk, false); }
  static void Place(int x, int y) { host_input::SetMouse(x, y); }
  // Every key and button up, and nothing queued, as at the start of a run.
  static void Reset() { host_input::Reset(); }
  static POINT Mouse() {
    POINT p;
    GetCursorPos(&p);
    return p;
  }

  void Frame() const { frame_(); }
  void Frames(int n) const {
    for (int i = 0; i < n; ++i) frame_();
  }
  // A key or button down in one frame and up in the next.
  void Tap(int vk) const {
    Hold(vk);
    frame_();
    Release(vk);
    frame_();
  }
  // A click of the left button (or the given one) with the mouse at (x, y).
  void ClickAt(int x, int y, int vk = VK_LBUTTON) const {
    Place(x, y);
    Tap(vk);
  }
  // One frame with the mouse moved by (dx, dy) from where it is.
  void MoveBy(int dx, int dy) const {
    const POINT p = Mouse();
    Place(p.x + dx, p.y + dy);
    frame_();
  }

 private:
  std::function<void()> frame_;
};
