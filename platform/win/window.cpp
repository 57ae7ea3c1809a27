#include "platform/win/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/loading.h"
#include "platform/core/text.h"

struct Window {
  SDL_Window* sdl = nullptr;
  WNDPROC proc = nullptr;
  int width = 800;   // the logical screen the game draws and places the cursor in
  int height = 600;
  bool fullscreen = false;
};

namespace {

HostConfig g_config;
bool g_sdlUp = false;
std::atomic<Window*> g_main{nullptr};

// The message queue. The music player posts from its own thread, so every access holds the lock;
// taking and dispatching happen on the main thread only.
std::mutex g_queueLock;
std::condition_variable g_queueSignal;
std::deque<MSG> g_queue;

// Polled input, owned by the main thread (updated while pumping and by scripted input).
bool g_keys[256] = {};
int g_cursorX = 0, g_cursorY = 0;
int g_cursorCount = 0;
// After a warp of the real pointer, its own motion event must not move the virtual cursor by a rounding step.
bool g_warpPending = false;
int g_warpWinX = 0, g_warpWinY = 0;

bool CursorVisible() { return g_cursorCount >= 0; }

void Enqueue(const MSG& m) {
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back(m);
  }
  g_queueSignal.notify_one();
}

void ClampCursor() {
  Window* w = g_main.load();
  int maxX = (w ? w->width : 800) - 1, maxY = (w ? w->height : 600) - 1;
  g_cursorX = std::clamp(g_cursorX, 0, maxX);
  g_cursorY = std::clamp(g_cursorY, 0, maxY);
}

bool NativeInputActive() { return g_sdlUp && !g_config.headless; }

// Window pixels <-> logical screen, through the letterbox.
void WindowToLogical(Window* w, int wx, int wy, int* lx, int* ly) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w->sdl, &ww, &wh);
  RECT box = LetterboxRect(ww, wh, w->width, w->height);
  int bw = std::max<LONG>(1, box.right - box.left), bh = std::max<LONG>(1, box.bottom - box.top);
  *lx = static_cast<int>((static_cast<int64_t>(wx - box.left) * w->width) / bw);
  *ly = static_cast<int>((static_cast<int64_t>(wy - box.top) * w->height) / bh);
}

void LogicalToWindow(Window* w, int lx, int ly, int* wx, int* wy) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w->sdl, &ww, &wh);
  RECT box = LetterboxRect(ww, wh, w->width, w->height);
  int bw = box.right - box.left, bh = box.bottom - box.top;
  // Aim at the middle of the window pixels that map to the logical one, so mapping back gives it again.
  *wx = box.left + static_cast<int>((static_cast<int64_t>(lx) * 2 + 1) * bw / (2 * w->width));
  *wy = box.top + static_cast<int>((static_cast<int64_t>(ly) * 2 + 1) * bh / (2 * w->height));
}

void WarpToVirtual() {
  Window* w = g_main.load();
  if (!NativeInputActive() || !w || !w->sdl) return;
  int wx, wy;
  LogicalToWindow(w, g_cursorX, g_cursorY, &wx, &wy);
  SDL_WarpMouseInWindow(w->sdl, wx, wy);
  g_warpPending = true;
  g_warpWinX = wx;
  g_warpWinY = wy;
}

// Shows or hides the real pointer to match the display counter. Hidden, the mouse reports relative motion
// so that steering by motion never stops at the edge of the desktop.
void ApplyCursorMode() {
  if (!NativeInputActive()) return;
  if (CursorVisible()) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    WarpToVirtual();
  } else {
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetRelativeMouseMode(SDL_TRUE);
  }
}

int KeyFromSdl(SDL_Keycode key) {
  if (key == SDLK_SPACE) return VK_SPACE;
  if (key == SDLK_ESCAPE) return VK_ESCAPE;
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  return 0;
}

void Translate(const SDL_Event& e) {
  Window* w = g_main.load();
  switch (e.type) {
    case SDL_QUIT:
      // Closing is a request the game answers itself; SDL's quit never ends anything on its own.
      Enqueue(MSG{w, WM_CLOSE, 0, 0});
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Enqueue(MSG{w, WM_CLOSE, 0, 0});
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = KeyFromSdl(e.key.keysym.sym);
      if (vk == 0) break;
      g_keys[vk] = e.type == SDL_KEYDOWN;
      if (e.type == SDL_KEYDOWN && vk == VK_ESCAPE) Enqueue(MSG{w, WM_KEYDOWN, VK_ESCAPE, 0});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (e.button.button == SDL_BUTTON_LEFT) g_keys[VK_LBUTTON] = down;
      if (e.button.button == SDL_BUTTON_RIGHT) g_keys[VK_RBUTTON] = down;
      break;
    }
    case SDL_MOUSEMOTION:
      if (!w || !w->sdl) break;
      if (CursorVisible()) {
        if (g_warpPending) {
          g_warpPending = false;
          if (e.motion.x == g_warpWinX && e.motion.y == g_warpWinY) break;
        }
        WindowToLogical(w, e.motion.x, e.motion.y, &g_cursorX, &g_cursorY);
      } else {
        g_cursorX += e.motion.xrel;
        g_cursorY += e.motion.yrel;
      }
      ClampCursor();
      break;
    default:
      break;
  }
}

void Pump() {
  if (!g_sdlUp) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Host

bool HostInit(const HostConfig& config) {
  g_config = config;
  StartLoadingService();
  if (config.headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Closing the window is reported once, as a close request; SDL's quit then only stands for a signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (!g_sdlUp) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      LogFailure("SDL video", "", SDL_GetError());
      return false;
    }
    g_sdlUp = true;
  }
  if (config.virtualClock) ClockUseVirtual(true);
  host_input::Reset();
  return true;
}

const HostConfig& HostGetConfig() { return g_config; }

void HostShutdown() {
  StopLoadingService();
  if (Window* w = g_main.load()) DestroyGameWindow(w);
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.clear();
  }
  if (g_sdlUp) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_Quit();
    g_sdlUp = false;
  }
}

RECT LetterboxRect(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight) {
  RECT r;
  if (windowWidth <= 0 || windowHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return r;
  int64_t w = windowWidth, h = windowHeight;
  // Fit by width unless that would be taller than the window.
  int64_t fitH = w * logicalHeight / logicalWidth;
  int64_t bw = w, bh = fitH;
  if (fitH > h) {
    bh = h;
    bw = h * logicalWidth / logicalHeight;
  }
  r.left = static_cast<LONG>((w - bw) / 2);
  r.top = static_cast<LONG>((h - bh) / 2);
  r.right = static_cast<LONG>(r.left + bw);
  r.bottom = static_cast<LONG>(r.top + bh);
  return r;
}

// ---------------------------------------------------------------------------------------------------------
// Window

HWND CreateGameWindow(const char* titleSjis, int width, int height, WNDPROC proc) {
  if (!g_sdlUp || width <= 0 || height <= 0) return nullptr;
  std::string title = SjisToUtf8(titleSjis ? titleSjis : "");
  bool wantGl = !g_config.nullDevice;
  if (wantGl) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The game draws into a picture of its own with its own depth buffer; the window only receives a copy
    // of its colours, so a depth buffer there would only be memory to set up.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  }
  bool fullscreen = g_config.fullscreen && !g_config.headless;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     flags | (wantGl ? SDL_WINDOW_OPENGL : 0));
  if (!sdl && wantGl) {
    // Without GL the window can still exist; the device then reports its own failure.
    LogFailure("OpenGL window", "", std::string(SDL_GetError()) + "; trying a plain window");
    sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  }
  if (!sdl) {
    LogFailure("window", "", SDL_GetError());
    return nullptr;
  }
  Window* w = new Window;
  w->sdl = sdl;
  w->proc = proc;
  w->width = width;
  w->height = height;
  w->fullscreen = fullscreen;
  Window* expected = nullptr;
  g_main.compare_exchange_strong(expected, w);
  if (proc) proc(w, WM_CREATE, 0, 0);
  return w;
}

void DestroyGameWindow(HWND hwnd) {
  if (!hwnd) return;
  Window* expected = hwnd;
  g_main.compare_exchange_strong(expected, nullptr);
  {
    // Nothing may dispatch to a window that is gone.
    std::lock_guard<std::mutex> lock(g_queueLock);
    std::erase_if(g_queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  }
  if (hwnd->sdl) SDL_DestroyWindow(hwnd->sdl);
  delete hwnd;
}

BOOL ShowWindow(HWND hwnd, int) {
  if (!hwnd || !hwnd->sdl) return FALSE;
  if (!g_config.headless) {
    SDL_ShowWindow(hwnd->sdl);
    SDL_RaiseWindow(hwnd->sdl);
  }
  ApplyCursorMode();
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) { return hwnd ? TRUE : FALSE; }

HWND SetFocus(HWND hwnd) {
  if (hwnd && hwnd->sdl && !g_config.headless) SDL_RaiseWindow(hwnd->sdl);
  return hwnd;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!hwnd || !rect) return FALSE;
  // The window is the screen: its logical rectangle sits at the origin in every mode.
  rect->left = 0;
  rect->top = 0;
  rect->right = hwnd->width;
  rect->bottom = hwnd->height;
  return TRUE;
}

void* GetNativeWindow(HWND hwnd) { return hwnd ? hwnd->sdl : nullptr; }

HWND GetMainWindow() { return g_main.load(); }

// ---------------------------------------------------------------------------------------------------------
// Messages

BOOL PeekMessageA(MSG* msg) {
  Pump();
  std::lock_guard<std::mutex> lock(g_queueLock);
  if (g_queue.empty()) return FALSE;
  if (msg) *msg = g_queue.front();
  return TRUE;
}

BOOL GetMessageA(MSG* msg) {
  MSG m;
  for (;;) {
    Pump();
    std::unique_lock<std::mutex> lock(g_queueLock);
    if (!g_queue.empty()) {
      m = g_queue.front();
      g_queue.pop_front();
      break;
    }
    // Window-system events are pumped on this thread only, so wake up now and then to look for them.
    g_queueSignal.wait_for(lock, std::chrono::milliseconds(5));
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd || !msg->hwnd->proc) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Enqueue(MSG{hwnd, message, wParam, lParam});
  return TRUE;
}

void PostQuitMessage(int exitCode) { Enqueue(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0}); }

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

// ---------------------------------------------------------------------------------------------------------
// Input

int16_t GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return g_keys[vk] ? static_cast<int16_t>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  point->x = g_cursorX;
  point->y = g_cursorY;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  g_cursorX = x;
  g_cursorY = y;
  ClampCursor();
  if (CursorVisible()) WarpToVirtual();
  return TRUE;
}

int ShowCursor(BOOL show) {
  bool wasVisible = CursorVisible();
  g_cursorCount += show ? 1 : -1;
  if (CursorVisible() != wasVisible) ApplyCursorMode();
  return g_cursorCount;
}

int MessageBoxA(HWND, const char* textSjis, const char* captionSjis, UINT type) {
  std::string text = SjisToUtf8(textSjis ? textSjis : "");
  std::string caption = SjisToUtf8(captionSjis ? captionSjis : "");
  LogFailure(caption, "", text);
  if (!g_sdlUp || g_config.headless) return IDOK;

  // A full-screen window would cover the box, and a captured mouse could not press its button.
  Window* w = g_main.load();
  if (w && w->sdl) {
    if (w->fullscreen) SDL_SetWindowFullscreen(w->sdl, 0);
    SDL_HideWindow(w->sdl);
  }
  SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_ShowCursor(SDL_ENABLE);
  Uint32 kind = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(), nullptr);
  if (w && w->sdl) {
    SDL_ShowWindow(w->sdl);
    if (w->fullscreen) SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (!CursorVisible()) ApplyCursorMode();
  return IDOK;
}

// ---------------------------------------------------------------------------------------------------------
// Scripted input

namespace host_input {

void SetKey(int vk, bool down) {
  if (vk >= 0 && vk <= 255) g_keys[vk] = down;
}

void SetMouse(int x, int y) {
  g_cursorX = x;
  g_cursorY = y;
  ClampCursor();
}

void PostClose() { Enqueue(MSG{g_main.load(), WM_CLOSE, 0, 0}); }

void PostKeyDown(int vk) { Enqueue(MSG{g_main.load(), WM_KEYDOWN, static_cast<WPARAM>(vk), 0}); }

void Reset() {
  for (bool& k : g_keys) k = false;
  g_cursorX = g_cursorY = 0;
  bool wasHidden = !CursorVisible();
  g_cursorCount = 0;
  g_warpPending = false;
  if (wasHidden) ApplyCursorMode();
  std::lock_guard<std::mutex> lock(g_queueLock);
  g_queue.clear();
}

}  // namespace host_input
