/*
 * Tests the Win32-style window, message queue and input calls that run on SDL, headless and on a
 * null device. Each test initialises the host, clears the recorded calls, creates the main window
 * with a recording procedure, and shuts the host down afterwards. SDL events pushed by a test
 * change nothing until PeekMessageA or GetMessageA pumps them, which turns only some of them into
 * queued messages and the rest into key, button and cursor state. Separate tests check
 * letterboxing and the headless message box.
 */
#include "platform/win/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Call {
  UINT message;
  WPARAM wParam;
};
// Global because the procedure is a plain function; SetUp clears it before creating the window so
// the creation calls are caught.
std::vector<Call> g_calls;

LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  g_calls.push_back({message, wParam});
  // 0 for key downs and 77 otherwise, so a dispatched result shows it came from this procedure.
  return message == WM_KEYDOWN ? 0 : 77;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostConfig config;
    config.headless = true;
    config.nullDevice = true;
    config.paced = false;
    ASSERT_TRUE(HostInit(config));
    g_calls.clear();
    hwnd_ = CreateGameWindow("KALDO \x81\x7E KALDO", 800, 600, RecordingProc);
    ASSERT_NE(hwnd_, nullptr);
  }
  // Each test starts from a fresh host.
  void TearDown() override { HostShutdown(); }

  // Goes into SDL's own queue; nothing sees it before the next pump.
  static void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  static void PushButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    SDL_PushEvent(&e);
  }
  static void PushMotion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
  }
  // Takes everything queued, as the game's loop would.
  static std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG m;
    // Peek pumps and reports a waiting message without taking it; Get then takes it, so draining
    // never blocks on an empty queue.
    while (PeekMessageA(&m)) {
      GetMessageA(&m);
      out.push_back(m);
    }
    return out;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(WindowTest, CreationDeliversOnlyCreateAndTheWindowIsTheScreen) {
  // Creation calls the procedure directly with WM_CREATE and queues nothing.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].message, WM_CREATE);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m));
  RECT r;
  ASSERT_TRUE(GetWindowRect(hwnd_, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
  EXPECT_EQ(GetMainWindow(), hwnd_);
  EXPECT_NE(GetNativeWindow(hwnd_), nullptr);
}

// Mouse motion, buttons and ordinary keys must never reach the queue (they would starve the frames);
// close requests, Esc, posted messages and quit arrive in the order they happened.
TEST_F(WindowTest, QueueCarriesOnlyTheGamesMessagesInOrder) {
  PushMotion(10, 10, 3, 3);
  PushButton(SDL_BUTTON_LEFT, true);
  PushKey(SDLK_a, true);
  PushKey(SDLK_ESCAPE, true);
  PushKey(SDLK_F1, true);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  PushMotion(20, 20, 10, 10);
  std::vector<MSG> got = Drain();

  PostMessageA(hwnd_, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 5);
  host_input::PostKeyDown(VK_ESCAPE);
  PostQuitMessage(3);
  host_input::PostClose();
  std::vector<MSG> more = Drain();
  got.insert(got.end(), more.begin(), more.end());

  struct Want {
    UINT message;
    WPARAM wParam;
  };
  // Motion, the left button, 'a' and F1 leave nothing; Esc becomes WM_KEYDOWN; both SDL_QUIT and
  // the window close become WM_CLOSE, not WM_QUIT; the posted messages follow in posting order,
  // the notify carrying MCI_NOTIFY_SUCCESSFUL (1).
  const Want want[] = {{WM_KEYDOWN, VK_ESCAPE}, {WM_CLOSE, 0},  {WM_CLOSE, 0},
                       {MM_MCINOTIFY, 1},       {WM_KEYDOWN, VK_ESCAPE},
                       {WM_QUIT, 3},            {WM_CLOSE, 0}};
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].message, want[i].message) << "message " << i;
    EXPECT_EQ(got[i].wParam, want[i].wParam) << "message " << i;
  }
  EXPECT_EQ(got[0].hwnd, hwnd_);
  EXPECT_EQ(got[3].lParam, 5);
}

TEST_F(WindowTest, PeekLeavesTheMessageAndGetTakesIt) {
  PostMessageA(hwnd_, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m));
  // A second peek sees the same message.
  ASSERT_TRUE(PeekMessageA(&m));
  EXPECT_EQ(m.message, MM_MCINOTIFY);
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.wParam, MCI_NOTIFY_ABORTED);
  EXPECT_FALSE(PeekMessageA(&m));
}

TEST_F(WindowTest, GetReturnsZeroForQuitAndDispatchReachesTheProcedure) {
  PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  PostQuitMessage(0);
  MSG m;
  // WM_CLOSE comes first, so Get returns nonzero; dispatching it reaches the procedure, which
  // returns 77.
  ASSERT_NE(GetMessageA(&m), 0);
  g_calls.clear();
  EXPECT_EQ(DispatchMessageA(&m), 77);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].message, WM_CLOSE);
  // For WM_QUIT Get returns 0 yet still fills m, with the code given to PostQuitMessage.
  EXPECT_EQ(GetMessageA(&m), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 0u);
}

// The music player posts its notifications from the audio thread.
TEST_F(WindowTest, MessagesPostedFromAnotherThreadArriveInOrder) {
  constexpr int kCount = 2000;
  // Runs alongside the reads; each GetMessageA waits for the next post, and all 2000 must arrive
  // in posting order.
  std::thread poster([] {
    for (int i = 0; i < kCount; ++i) PostMessageA(GetMainWindow(), MM_MCINOTIFY, static_cast<WPARAM>(i), 0);
  });
  for (int i = 0; i < kCount; ++i) {
    MSG m;
    ASSERT_TRUE(GetMessageA(&m));  // waits while the poster is behind
    ASSERT_EQ(m.message, MM_MCINOTIFY);
    ASSERT_EQ(m.wParam, static_cast<WPARAM>(i));
    EXPECT_EQ(m.hwnd, hwnd_);
  }
  poster.join();
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m));
}

TEST_F(WindowTest, KeysAndButtonsArePolledFromTheLastPump) {
  PushKey(SDLK_s, true);
  PushKey(SDLK_SPACE, true);
  PushButton(SDL_BUTTON_RIGHT, true);
  EXPECT_EQ(GetAsyncKeyState('S'), 0) << "nothing is seen before the next pump";
  MSG m;
  PeekMessageA(&m);
  // Bit 0x8000 set means held, as in Win32.
  EXPECT_TRUE(GetAsyncKeyState('S') & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_SPACE) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState('T') & 0x8000);
  PushKey(SDLK_s, false);
  PushButton(SDL_BUTTON_RIGHT, false);
  PeekMessageA(&m);
  EXPECT_FALSE(GetAsyncKeyState('S') & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
  // Space is still held: no key-up was pushed for it.
  EXPECT_TRUE(GetAsyncKeyState(VK_SPACE) & 0x8000);

  // SetKey changes the state at once, without a pump.
  host_input::SetKey('D', true);
  EXPECT_TRUE(GetAsyncKeyState('D') & 0x8000);
  // Codes out of range report 0.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(4096), 0);
}

TEST_F(WindowTest, CursorCounterAndClamping) {
  // A display counter starting at 0: hiding subtracts one, showing adds one, and each call returns
  // the new value.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(ShowCursor(TRUE), 1);
  EXPECT_EQ(ShowCursor(FALSE), 0);

  struct Case {
    int x, y, wantX, wantY;
  };
  // Clamped into 0..799 by 0..599: (-5, 900) gives (0, 599) and (800, 600) gives (799, 599).
  const Case cases[] = {{400, 300, 400, 300}, {-5, 900, 0, 599}, {800, 600, 799, 599}, {799, 0, 799, 0}};
  for (const Case& c : cases) {
    SetCursorPos(c.x, c.y);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
  }
  // SetMouse clamps the same way: (1000, -1) gives (799, 0).
  host_input::SetMouse(1000, -1);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 799);
  EXPECT_EQ(p.y, 0);
}

// Hidden, the cursor follows relative motion from wherever the game last put it and stops at the edges;
// shown, it follows the pointer's position in the window.
TEST_F(WindowTest, HiddenCursorAccumulatesMotionVisibleFollowsThePointer) {
  ShowCursor(FALSE);
  SetCursorPos(400, 300);
  // 400 + 10 = 410 and 300 - 20 = 280.
  PushMotion(0, 0, 10, -20);
  MSG m;
  PeekMessageA(&m);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 410);
  EXPECT_EQ(p.y, 280);
  // Each event is clamped on its own: 410 + 1000 stops at 799, then -5 gives 794; 280 - 1000 stops
  // at 0, then +5 gives 5.
  PushMotion(0, 0, 1000, -1000);
  PushMotion(0, 0, -5, 5);
  PeekMessageA(&m);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 794);
  EXPECT_EQ(p.y, 5);

  ShowCursor(TRUE);
  // Shown, the absolute position counts and the relative motion is ignored.
  PushMotion(123, 45, 0, 0);
  PeekMessageA(&m);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, 45);
}

TEST_F(WindowTest, DestroyedWindowTakesItsMessagesAlong) {
  PostMessageA(hwnd_, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
  PostQuitMessage(0);
  // The window's posted messages go with it; the quit message belongs to no window and stays.
  DestroyGameWindow(hwnd_);
  hwnd_ = nullptr;
  EXPECT_EQ(GetMainWindow(), nullptr);
  MSG m;
  EXPECT_EQ(GetMessageA(&m), 0) << "only the quit message is left";
  EXPECT_FALSE(PeekMessageA(&m));
}

TEST(LetterboxTest, PictureKeepsItsShapeCentred) {
  struct Case {
    int w, h;
    RECT want;
  };
  // The 800 by 600 shape is kept: at 1920x1080 the picture is 1440 wide, centred with (1920 -
  // 1440) / 2 = 240 on each side; at 1600x1600 it is 1200 high with (1600 - 1200) / 2 = 200 above;
  // a zero size gives an empty rectangle.
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}},
      {1920, 1080, {240, 0, 1680, 1080}},
      {1600, 1600, {0, 200, 1600, 1400}},
      {400, 300, {0, 0, 400, 300}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT r = LetterboxRect(c.w, c.h);
    EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.w << "x" << c.h;
  }
}

TEST(MessageBoxTest, HeadlessWritesToStderrAndReturnsOk) {
  HostConfig config;
  config.headless = true;
  config.nullDevice = true;
  ASSERT_TRUE(HostInit(config));
  testing::internal::CaptureStderr();
  // Headless, nothing waits for a button: the call returns IDOK and writes caption and text to
  // stderr.
  int r = MessageBoxA(nullptr, "必要なファイル", "ERROR", MB_ICONERROR);
  std::string err = testing::internal::GetCapturedStderr();
  HostShutdown();
  EXPECT_EQ(r, IDOK);
  EXPECT_NE(err.find("ERROR"), std::string::npos);
  // The literal above is Shift-JIS; the report is UTF-8.
  EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"必要なファイル")), std::string::npos) << err;
}

}  // namespace
