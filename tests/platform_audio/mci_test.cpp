/*
 * Tests the MCI string interface on two outputs: the timer backend, where each opened piece lasts
 * its length on the virtual clock, and the SDL mixer. Commands go through Send, and notifications
 * are posted as MM_MCINOTIFY messages to the window given with "notify". TakeMessages pumps audio
 * before draining the queue, so that ends due by the clock are delivered, and Codes reduces the
 * drained messages to their codes. The fixture writes two PCM files of 200 and 100 ms, which tests
 * open under the aliases Heaven and back. TearDown closes both and drains leftovers.
 */
#include "platform/audio/mci.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "riff_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/hostile_files.h"

using namespace riff_bytes;

namespace {

// A non-null handle, used only to compare against the messages' hwnd.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t{0x5150});

// AudioPump runs first, so notifications that fell due are posted before the queue is read.
// PeekMessageA then GetMessageA take each message out in order.
std::vector<MSG> TakeMessages() {
  AudioPump();
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m)) {
    GetMessageA(&m);
    out.push_back(m);
  }
  return out;
}

// Every message must be a notification aimed at kWindow, and the codes come back in posting order.
std::vector<WPARAM> Codes(const std::vector<MSG>& msgs) {
  std::vector<WPARAM> out;
  for (const MSG& m : msgs) {
    EXPECT_EQ(m.message, MM_MCINOTIFY);
    EXPECT_EQ(m.hwnd, kWindow);
    out.push_back(m.wParam);
  }
  return out;
}

// With no window, a command names no notification target.
MCIERROR Send(const std::string& command, HWND window = nullptr) {
  return mciSendStringA(command.c_str(), nullptr, 0, window);
}

// What the main window does with a music notification: anything but an abort restarts "Heaven".
void ReplayRule(WPARAM code) {
  if (code != MCI_NOTIFY_ABORTED) {
    Send("seek Heaven to start");
    Send("play Heaven notify", kWindow);
  }
}

// Music on the timer backend: every piece lasts its length on the virtual clock.
class MciTest : public ::testing::Test {
 protected:
  // The drain throws away notifications left by an earlier test.
  void SetUp() override {
    AudioSetBackend(AudioBackend::Null);
    ClockUseVirtual(true, 5000);
    TakeMessages();
    heaven_ = dir_.Write("SOUND/heaven.wav", PcmWav(1, 8000, 8, 1600));  // 200 ms
    back_ = dir_.Write("SOUND/back.wav", PcmWav(1, 8000, 8, 800));       // 100 ms
  }
  void TearDown() override {
    // The results are ignored, so closing an alias that was never opened does no harm.
    Send("close Heaven");
    Send("close back");
    TakeMessages();
    ClockUseVirtual(false);
    AudioSetBackend(AudioBackend::Auto);
  }
  ScratchDir dir_;
  std::string heaven_, back_;
};

TEST_F(MciTest, NotificationTellsHowThePlayEnded) {
  ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);

  // The 200 ms piece is silent at 199 ms and posts SUCCESSFUL at 200.
  ASSERT_EQ(Send("play Heaven notify", kWindow), 0u);
  ClockAdvance(199);
  EXPECT_TRUE(TakeMessages().empty());
  ClockAdvance(1);
  EXPECT_EQ(Codes(TakeMessages()), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});

  struct Case {
    const char* name;
    std::vector<std::string> after;  // commands after "play Heaven notify"
    std::vector<WPARAM> codes;
  };
  const Case cases[] = {
      {"stop", {"stop Heaven"}, {MCI_NOTIFY_ABORTED}},
      {"close", {"close Heaven"}, {MCI_NOTIFY_ABORTED}},
      {"seek while playing", {"seek Heaven to start"}, {MCI_NOTIFY_ABORTED}},
      {"second notify play", {"play Heaven notify"}, {MCI_NOTIFY_SUPERSEDED}},
      {"play without notify keeps the first", {"play Heaven"}, {}},
  };
  // Each case reopens Heaven so it plays from the start, then waits 50 ms before the follow-up
  // commands. Those commands also get kWindow, so any notification they cause is aimed there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send("close Heaven");
    TakeMessages();
    ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);
    ASSERT_EQ(Send("play Heaven notify", kWindow), 0u);
    ClockAdvance(50);
    for (const auto& cmd : c.after) ASSERT_EQ(Send(cmd, kWindow), 0u);
    EXPECT_EQ(Codes(TakeMessages()), c.codes);
  }
  // The play that was left running still ends with its notification.
  ClockAdvance(150);
  // The last case's notify play was 50 ms in when the plain play came, and that play left both its
  // notification and its position alone. So 150 ms more reach its 200 ms end.
  EXPECT_EQ(Codes(TakeMessages()), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
}

TEST_F(MciTest, PlayWithoutNotifyAndFailedCommandsPostNothing) {
  ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);
  ASSERT_EQ(Send("play Heaven"), 0u);
  // 300 ms passes the 200 ms end, yet a play without notify posts nothing.
  ClockAdvance(300);
  EXPECT_TRUE(TakeMessages().empty());

  EXPECT_NE(Send("play Nothing notify", kWindow), 0u);
  EXPECT_NE(Send("seek Nothing to start"), 0u);
  EXPECT_NE(Send("open " + heaven_ + " alias HEAVEN"), 0u);  // aliases compare without case
  // The failed open leaves the alias "gone" undefined, so playing it fails too.
  EXPECT_NE(Send("open " + dir_.Path("missing.mp3") + " alias gone"), 0u);
  EXPECT_NE(Send("play gone notify", kWindow), 0u);
  EXPECT_NE(Send("dance Heaven notify", kWindow), 0u);
  EXPECT_NE(Send(""), 0u);
  EXPECT_NE(mciSendStringA(nullptr, nullptr, 0, kWindow), 0u);
  // The long advance shows that no failed command left a notification to fall due later.
  ClockAdvance(1000);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(MciTest, MusicThatCannotBeOpenedIsLoggedOnce) {
  const std::string missing = dir_.Path("missing.mp3");
  const std::string text = dir_.Write("SOUND/text.mp3", "not music at all");
  // Each file gets a fresh LogCapture, so the one-line count is per file.
  for (const std::string& file : {missing, text}) {
    SCOPED_TRACE(file);
    LogCapture log;
    EXPECT_NE(Send("open " + file + " alias gone"), 0u);
    EXPECT_NE(Send("open " + file + " alias gone"), 0u);  // the same failure again: no second line
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind with position 0 tests that the line begins with the quoted path.
    EXPECT_EQ(log.Lines()[0].rfind("kaldo: music \"" + file + "\": ", 0), 0u) << log.Lines()[0];
  }
}

// A pipe, a device, a folder or a huge file in place of the music, on the timer and on the mixer (which
// opens the file itself): refused at once, one line saying what is there.
TEST(MciMusicFile, WhatIsNotAMusicFileIsRefusedAtOnceSayingWhatItIs) {
  // Both backends run the cases, since the mixer opens the file itself.
  for (AudioBackend backend : {AudioBackend::Null, AudioBackend::Device}) {
    SCOPED_TRACE(backend == AudioBackend::Null ? "timer" : "mixer");
    AudioSetBackend(backend);
    ScratchDir dir;
    for (const SpecialFileCase& c : SpecialFileCases()) {
      SCOPED_TRACE(c.name);
      std::string name = c.name;
      std::replace(name.begin(), name.end(), ' ', '_');  // a command string ends its file name at a space
      const std::string path = dir.Path("SOUND/" + name + ".mp3");
      ASSERT_TRUE(MakeSpecialFile(c.kind, path));
      // The line must begin with the quoted path followed by the case's reason.
      WithinSeconds(10, c.name, [&] {
        LogCapture log;
        EXPECT_NE(Send("open " + path + " alias Heaven"), 0u);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].rfind("kaldo: music \"" + path + "\": " + c.reason, 0), 0u) << log.Lines()[0];
      });
    }
    AudioSetBackend(AudioBackend::Auto);
  }
}

TEST_F(MciTest, HeavenLoopsOnItsNotificationAndStopsForGoodOnStop) {
  ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);
  // Upper case command words and a lower case alias still reach Heaven.
  ASSERT_EQ(Send("PLAY heaven NOTIFY", kWindow), 0u);
  // Each round the piece ends after 200 ms and posts SUCCESSFUL, and ReplayRule seeks and replays
  // it with notify.
  for (int round = 0; round < 3; ++round) {
    ClockAdvance(200);
    auto codes = Codes(TakeMessages());
    ASSERT_EQ(codes, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL}) << round;
    ReplayRule(codes[0]);
  }
  ClockAdvance(120);
  // Stopping 120 ms into the fourth play posts ABORTED. The rule then leaves the piece stopped, so
  // no message comes in the next 5000 ms.
  ASSERT_EQ(Send("stop Heaven"), 0u);
  auto codes = Codes(TakeMessages());
  ASSERT_EQ(codes, std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
  ReplayRule(codes[0]);
  ClockAdvance(5000);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Send("close Heaven"), 0u);
}

TEST_F(MciTest, TitleMusicPlaysOnceBecauseTheReplayFindsNoHeaven) {
  ASSERT_EQ(Send("open " + back_ + " alias back"), 0u);
  ASSERT_EQ(Send("play back notify", kWindow), 0u);
  ClockAdvance(100);
  auto codes = Codes(TakeMessages());
  ASSERT_EQ(codes, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  // The rule's seek and play name Heaven, which is not open here, so both fail and nothing is
  // posted.
  ReplayRule(codes[0]);
  ClockAdvance(5000);
  EXPECT_TRUE(TakeMessages().empty());
  // With no notify play pending, stopping and closing back post nothing.
  EXPECT_EQ(Send("stop back"), 0u);
  EXPECT_EQ(Send("close back"), 0u);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(MciTest, ReplayRuleRestartsOnEveryCodeButAborted) {
  ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);
  for (WPARAM code : {MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED, MCI_NOTIFY_FAILURE}) {
    SCOPED_TRACE(code);
    // For any code but abort, the rule seeks to the start before playing, so each replay lasts the
    // full 200 ms.
    ReplayRule(code);
    ClockAdvance(200);
    auto codes = Codes(TakeMessages());
    if (code == MCI_NOTIFY_ABORTED) {
      EXPECT_TRUE(codes.empty());
    } else {
      EXPECT_EQ(codes, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    }
  }
}

TEST_F(MciTest, PlayGoesOnFromWhereStopLeftIt) {
  ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);
  ASSERT_EQ(Send("play Heaven"), 0u);
  // The stop at 80 ms keeps that position, and the 1000 ms while stopped do not count, so the next
  // play ends after 120 ms.
  ClockAdvance(80);
  ASSERT_EQ(Send("stop Heaven"), 0u);
  ClockAdvance(1000);
  ASSERT_EQ(Send("play Heaven notify", kWindow), 0u);
  ClockAdvance(119);
  EXPECT_TRUE(TakeMessages().empty());
  ClockAdvance(1);
  EXPECT_EQ(Codes(TakeMessages()), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  // At its end the piece has nothing left to play until it is sought back.
  ASSERT_EQ(Send("play Heaven notify", kWindow), 0u);
  EXPECT_EQ(Codes(TakeMessages()), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
}

TEST_F(MciTest, AnotherAliasPlayingEndsTheFirst) {
  ASSERT_EQ(Send("open " + heaven_ + " alias Heaven"), 0u);
  ASSERT_EQ(Send("open " + back_ + " alias back"), 0u);
  ASSERT_EQ(Send("play back notify", kWindow), 0u);
  // Starting Heaven aborts back's notify play. Heaven's own play has no notify, so only one
  // message comes.
  ASSERT_EQ(Send("play Heaven"), 0u);
  EXPECT_EQ(Codes(TakeMessages()), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
}

// The SDL mixer path with a real MP3 (SDL's dummy device in tests): the end of the music arrives from
// the mixer's own thread, and a stop is reported as an abort, not as an end.
TEST(MciMixer, Mp3EndsWithSuccessAndStopsWithAbort) {
  if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lame to make an MP3";
  ScratchDir dir;
  // 22050 × 2 × 3 / 10 = 13230 bytes of mono 16-bit sound at 22050 Hz, which is 0.3 s.
  std::string wav = dir.Write("tone.wav", PcmWav(1, 22050, 16, 22050 * 2 * 3 / 10));  // 0.3 s
  std::string mp3 = dir.Path("tone.mp3");
  ASSERT_EQ(std::system(("lame --quiet -b 32 " + wav + " " + mp3).c_str()), 0);

  AudioSetBackend(AudioBackend::Device);
  TakeMessages();
  MCIERROR opened = Send("open " + mp3 + " alias Heaven");
  // The skip path closes Heaven first, so no open piece outlives the test.
  if (AudioActiveBackend() != AudioBackend::Device) {
    Send("close Heaven");
    AudioSetBackend(AudioBackend::Auto);
    GTEST_SKIP() << "no SDL audio at all here";
  }
  ASSERT_EQ(opened, 0u);
  ASSERT_EQ(Send("play Heaven notify", kWindow), 0u);
  std::vector<MSG> got;
  const Uint64 deadline = SDL_GetTicks64() + 10000;
  // Polls in 10 ms steps for up to 10 seconds, since the end arrives from the mixer thread rather
  // than from the clock.
  while (got.empty() && SDL_GetTicks64() < deadline) {
    SDL_Delay(10);
    got = TakeMessages();
  }
  EXPECT_EQ(Codes(got), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});

  ASSERT_EQ(Send("seek Heaven to start"), 0u);
  ASSERT_EQ(Send("play Heaven notify", kWindow), 0u);
  ASSERT_EQ(Send("stop Heaven"), 0u);
  EXPECT_EQ(Codes(TakeMessages()), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
  // Waiting past the 0.3 s length shows that the stopped play posts no late SUCCESSFUL.
  SDL_Delay(500);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Send("close Heaven"), 0u);
  // Closing the only piece releases the output, so the backend is back on Auto.
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Auto);
  AudioSetBackend(AudioBackend::Auto);
}

}  // namespace
