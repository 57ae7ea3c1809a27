#include "sound/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>


#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "riff_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/hostile_files.h"

using namespace riff_bytes;

namespace {

int Busy(const CSound& s) {
  int n = 0;
  for (auto* slot : s.lpSE) n += slot != nullptr;
  return n;
}

// Sounds on the timer backend: each plays for its length on the virtual clock.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioSetBackend(AudioBackend::Null);
    ClockUseVirtual(true, 0);
    shortWav_ = dir_.Write("WAV/short.wav", PcmWav(1, 8000, 8, 800));  // 100 ms
    longWav_ = dir_.Write("WAV/long.wav", PcmWav(2, 44100, 16, 176400));  // 1 s
    sound_.Init(&window_);
    ASSERT_NE(sound_.lpDS, nullptr);
  }
  void TearDown() override {
    sound_.End();
    EXPECT_EQ(AudioActiveBackend(), AudioBackend::Auto);  // everything was let go of
    ClockUseVirtual(false);
    AudioSetBackend(AudioBackend::Auto);
  }
  ScratchDir dir_;
  std::string shortWav_, longWav_;
  HWND window_ = nullptr;
  CSound sound_;
};

TEST_F(SoundTest, TwentyOneRequestsFillTwentySlotsAndDropTheLast) {
  for (int i = 0; i < 21; ++i) sound_.LoadWavSound(shortWav_.c_str());
  EXPECT_EQ(Busy(sound_), 20);
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < i; ++j) EXPECT_NE(sound_.lpSE[i], sound_.lpSE[j]);  // own buffer each
  }
  sound_.UpdateCheckSound();
  EXPECT_EQ(Busy(sound_), 20);  // started in this update: still playing at its check
  ClockAdvance(100);
  sound_.LoadWavSound(shortWav_.c_str());  // all busy until the check sees them finished
  sound_.UpdateCheckSound();
  EXPECT_EQ(Busy(sound_), 0);
}

TEST_F(SoundTest, SlotIsHeldUntilTheFirstCheckAfterTheSoundEnds) {
  sound_.LoadWavSound(longWav_.c_str());
  sound_.LoadWavSound(shortWav_.c_str());
  ASSERT_NE(sound_.lpSE[0], nullptr);
  ASSERT_NE(sound_.lpSE[1], nullptr);
  ClockAdvance(99);
  sound_.UpdateCheckSound();
  EXPECT_NE(sound_.lpSE[1], nullptr);
  ClockAdvance(1);
  EXPECT_NE(sound_.lpSE[1], nullptr);  // ended, but nobody has looked yet
  sound_.UpdateCheckSound();
  EXPECT_EQ(sound_.lpSE[1], nullptr);
  EXPECT_NE(sound_.lpSE[0], nullptr);
  ClockAdvance(900);
  sound_.UpdateCheckSound();
  EXPECT_EQ(Busy(sound_), 0);
}

TEST_F(SoundTest, LowestFreeSlotIsTakenFirst) {
  for (int i = 0; i < 5; ++i) sound_.LoadWavSound(i == 3 ? shortWav_.c_str() : longWav_.c_str());
  ClockAdvance(100);
  sound_.UpdateCheckSound();
  ASSERT_EQ(sound_.lpSE[3], nullptr);
  sound_.LoadWavSound(longWav_.c_str());
  EXPECT_NE(sound_.lpSE[3], nullptr);
  EXPECT_EQ(sound_.lpSE[5], nullptr);
}

TEST_F(SoundTest, RefusedOrMissingFilesTakeNoSlot) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"float samples", Riff(Chunk("fmt ", FmtBody(3, 1, 8000, 32)) + Chunk("data", Samples(400)))},
      {"compressed", Riff(Chunk("fmt ", FmtBody(2, 1, 8000, 4) + U16(0)) + Chunk("data", Samples(400)))},
      {"24-bit", PcmWav(1, 8000, 24, 300)},
      {"three channels", PcmWav(3, 8000, 16, 600)},
      {"rate 50 Hz", PcmWav(1, 50, 8, 400)},
      {"block align that does not match",
       Riff(Chunk("fmt ", U16(1) + U16(2) + U32(8000) + U32(8000) + U16(1) + U16(16)) + Chunk("data", Samples(400)))},
      {"empty data", PcmWav(1, 8000, 8, 0)},
      {"two bytes of data", PcmWav(1, 8000, 8, 2)},
      {"no data chunk", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)))},
      {"not a WAV", "just text"},
  };
  sound_.LoadWavSound(longWav_.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const std::string bad = dir_.Write("bad.wav", c.bytes);
    sound_.LoadWavSound(bad.c_str());
    sound_.LoadWavSound(bad.c_str());  // played again: refused again, logged once
    EXPECT_EQ(Busy(sound_), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("kaldo: sound \"" + bad + "\": ", 0), 0u) << log.Lines()[0];
  }
  LogCapture log;
  sound_.LoadWavSound(dir_.Path("WAV/none.wav").c_str());
  EXPECT_EQ(Busy(sound_), 1);
  EXPECT_EQ(log.Count({"kaldo: sound", "none.wav", "cannot open: No such file"}), 1u);
  sound_.LoadWavSound(dir_.Write("tiny.wav", PcmWav(1, 8000, 8, 4)).c_str());
  EXPECT_EQ(Busy(sound_), 2);  // the smallest buffer the device makes
}

// A pipe, a device, a folder or a huge file in place of a sound: no slot, no wait, one line saying what is
// there rather than calling it a bad WAVE file.
TEST_F(SoundTest, WhatIsNotASoundFileIsRefusedAtOnceSayingWhatItIs) {
  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.Path(std::string("WAV/") + c.name + ".wav");
    ASSERT_TRUE(MakeSpecialFile(c.kind, path));
    WithinSeconds(10, c.name, [&] {
      LogCapture log;
      sound_.LoadWavSound(path.c_str());
      sound_.LoadWavSound(path.c_str());
      EXPECT_EQ(Busy(sound_), 0);
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].rfind("kaldo: sound \"" + path + "\": " + c.reason, 0), 0u) << log.Lines()[0];
    });
  }
}

TEST_F(SoundTest, TruncatedFilePlaysForItsClaimedLength) {
  std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", Samples(100), 8000));
  sound_.LoadWavSound(dir_.Write("cut.wav", file).c_str());
  ASSERT_NE(sound_.lpSE[0], nullptr);
  ClockAdvance(999);
  sound_.UpdateCheckSound();
  EXPECT_NE(sound_.lpSE[0], nullptr);
  ClockAdvance(1);
  sound_.UpdateCheckSound();
  EXPECT_EQ(sound_.lpSE[0], nullptr);
}

TEST_F(SoundTest, EndStopsEverythingRestoresVolumeAndLetsGo) {
  ASSERT_NE(sound_.lpPrimary, nullptr);
  sound_.lpPrimary->SetVolume(-1200);  // as if someone had turned it down meanwhile
  IDirectSoundBuffer* primary = sound_.lpPrimary;
  primary->AddRef();
  for (int i = 0; i < 3; ++i) sound_.LoadWavSound(longWav_.c_str());
  sound_.End();
  EXPECT_EQ(Busy(sound_), 0);
  EXPECT_EQ(sound_.lpDS, nullptr);
  EXPECT_EQ(sound_.lpPrimary, nullptr);
  LONG volume = 1;
  primary->GetVolume(&volume);
  EXPECT_EQ(volume, sound_.SaveVolume);
  EXPECT_EQ(volume, 0);
  primary->Release();
  sound_.End();  // a second end, as a scene torn down twice would do, touches nothing
}

TEST_F(SoundTest, GamePathsWithBackslashAndOtherCase) {
  // The fixture folder holds wav/tone.wav; the game writes its names with a backslash.
  sound_.LoadWavSound("WAV\\TONE.WAV");
  EXPECT_NE(sound_.lpSE[0], nullptr);
}

TEST(SoundSilent, PlayerThatWasNeverStartedDoesNothing) {
  CSound sound;
  EXPECT_EQ(sound.lpDS, nullptr);
  EXPECT_EQ(Busy(sound), 0);
  sound.LoadWavSound("WAV\\tone.wav");
  sound.UpdateCheckSound();
  EXPECT_EQ(Busy(sound), 0);
  sound.End();
}

// Two players at once (the title's and the battle's while one hands over to the other), on the SDL
// mixer (SDL's dummy device in tests): slots are freed once the mixer has played the sound out.
TEST(SoundMixer, TwoPlayersAtOnceAndSlotsFreedAfterTheSoundEnds) {
  AudioSetBackend(AudioBackend::Device);
  HWND window = nullptr;
  CSound title, battle;
  title.Init(&window);
  battle.Init(&window);
  if (AudioActiveBackend() != AudioBackend::Device) {
    title.End();
    battle.End();
    AudioSetBackend(AudioBackend::Auto);
    GTEST_SKIP() << "no SDL audio at all here";
  }
  title.LoadWavSound("wav/tone.wav");
  battle.LoadWavSound("wav/tone.wav");
  title.End();
  ASSERT_NE(battle.lpSE[0], nullptr);
  const Uint64 deadline = SDL_GetTicks64() + 5000;
  while (battle.lpSE[0] && SDL_GetTicks64() < deadline) {
    SDL_Delay(5);
    battle.UpdateCheckSound();
  }
  EXPECT_EQ(battle.lpSE[0], nullptr);
  battle.End();
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Auto);
  AudioSetBackend(AudioBackend::Auto);
}

}  // namespace
