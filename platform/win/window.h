// The window, its message queue, polled input, the cursor and message boxes.
//
// The game's loop works like a classic message loop: one pass handles one queued message or, when the
// queue is empty, runs one frame. Only the messages the game's window procedure acts on are queued
// (close request, Esc key-down, media notification, quit); all other input is polled.
#pragma once
#include <cstdint>

#include "platform/core/status.h"

struct Window;
using HWND = Window*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HINSTANCE = void*;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT MM_MCINOTIFY = 0x03B9;

constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 2;
constexpr WPARAM MCI_NOTIFY_ABORTED = 4;
constexpr WPARAM MCI_NOTIFY_FAILURE = 8;

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
// Letter keys use their upper-case ASCII code ('C', 'D', 'E', 'F', 'R', 'S', 'T').

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_ICONERROR = 0x10;
constexpr int IDOK = 1;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// How the host runs. `./run` uses the defaults; tests run headless and unpaced on a virtual clock.
struct HostConfig {
  bool headless = false;    // no visible window: offscreen video driver, scripted input
  bool nullDevice = false;  // no GL at all; the device keeps state and draws nothing
  bool fullscreen = true;   // false: an 800 x 600 window (development)
  bool paced = true;        // Present waits for the next 60 Hz frame
  bool virtualClock = false;
};

// Starts the loading service and SDL's video and event handling. Returns false (with a reason on stderr) if
// SDL cannot start.
bool HostInit(const HostConfig& config);
const HostConfig& HostGetConfig();
// Stops the loading service (its workers joined), closes the window and stops SDL.
void HostShutdown();

// Creates the 800 x 600 game window (title given in Shift-JIS) with its window procedure.
// WM_CREATE reaches the procedure before this returns. Null when the window cannot be created.
HWND CreateGameWindow(const char* titleSjis, int width, int height, WNDPROC proc);
void DestroyGameWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL UpdateWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The native handle the GL device binds to (SDL_Window*), for the device only.
void* GetNativeWindow(HWND hwnd);
// Where the 800 x 600 picture sits inside a window of the given pixel size: the largest rectangle of
// the same shape, centred (top-left origin). The device draws there and the cursor is mapped from it.
RECT LetterboxRect(int windowWidth, int windowHeight, int logicalWidth = 800, int logicalHeight = 600);

// True when a message is waiting; the message is left in the queue. Pumps window-system events first.
BOOL PeekMessageA(MSG* msg);
// Takes the next message (waiting for one if the queue is empty); returns 0 for WM_QUIT.
BOOL GetMessageA(MSG* msg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window that receives media notifications and is passed as the game's main window.
HWND GetMainWindow();

// Bit 0x8000 set while the key or mouse button is down at the time of the call.
int16_t GetAsyncKeyState(int vk);
// Cursor position in the 800 x 600 screen, clamped to it.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Display counter: starts at 0, the cursor shows while it is >= 0. Returns the new count.
int ShowCursor(BOOL show);

// Shows a modal message box (texts in Shift-JIS) and also writes it to stderr. Headless: stderr only.
int MessageBoxA(HWND owner, const char* textSjis, const char* captionSjis, UINT type);

// Scripted input for headless runs and tests.
namespace host_input {
void SetKey(int vk, bool down);
void SetMouse(int x, int y);
void PostClose();          // as if the user closed the window
void PostKeyDown(int vk);  // queued key-down (Esc reaches the window procedure this way)
void Reset();
}  // namespace host_input
