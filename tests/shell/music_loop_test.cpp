// The window procedure keeps the battle music looping: every notification except an abort restarts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mci.h"
#include "platform/core/clock.h"
#include "shell/app.h"

namespace {

// An arbitrary handle value handed to WndFunc; no window is created for it.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t{0x77});

// Pumps audio once, then drains the message queue, keeping only the wParam codes of MM_MCINOTIFY
// messages; SetUp and TearDown call it to discard leftovers.
std::vector<WPARAM> TakeNotifications() {
  AudioPump();
  std::vector<WPARAM> codes;
  MSG m;
  while (PeekMessageA(&m)) {
    GetMessageA(&m);
    if (m.message == MM_MCINOTIFY) codes.push_back(m.wParam);
  }
  return codes;
}

class MusicLoop : public ::testing::TestWithParam<WPARAM> {
 protected:
  void SetUp() override {
    AudioSetBackend(AudioBackend::Null);
    // The null backend with a virtual clock lets ClockAdvance finish the tune at once; the tone
    // opens as alias Heaven, the one the window procedure restarts.
    ClockUseVirtual(true, 1000);
    TakeNotifications();
    const std::string file = std::string(KALDO_FIXTURE_DIR) + "/wav/tone.wav";
    ASSERT_EQ(mciSendStringA(("open " + file + " alias Heaven").c_str(), nullptr, 0, nullptr), 0u);
  }
  void TearDown() override {
    mciSendStringA("close Heaven", nullptr, 0, nullptr);
    TakeNotifications();
    ClockUseVirtual(false);
    AudioSetBackend(AudioBackend::Auto);
  }
};

TEST_P(MusicLoop, EveryEndButAnAbortPlaysHeavenAgain) {
  const WPARAM code = GetParam();
  WndFunc(kWindow, MM_MCINOTIFY, code, 0);
  ClockAdvance(60000);  // far beyond the tune's length
  std::vector<WPARAM> after = TakeNotifications();
  // An abort leaves the queue empty; any other code restarts the tune, which ends within the
  // advanced 60000 ms and posts exactly one MCI_NOTIFY_SUCCESSFUL.
  if (code == MCI_NOTIFY_ABORTED) {
    EXPECT_TRUE(after.empty());  // stopped for good
  } else {
    EXPECT_EQ(after, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});  // it was playing again, and ended
  }
}

INSTANTIATE_TEST_SUITE_P(NotifyCodes, MusicLoop,
                         ::testing::Values(MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED,
                                           MCI_NOTIFY_FAILURE));

}  // namespace
