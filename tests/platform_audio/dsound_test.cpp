/*
 * Tests the DirectSound layer on two outputs: the silent Null backend driven by a virtual clock,
 * and the SDL mixer on the Device backend. The fixture opens a device at priority level on the
 * Null backend with the virtual clock, so a buffer's play time follows ClockAdvance, and it puts
 * both back afterwards. Buffers are built from Pcm, which derives block size and byte rate, and
 * from Secondary, which wraps the format in a description. Mixer tests set the backend themselves
 * and skip when SDL has no audio. They use AudioActiveBackend to check that the output stays open
 * while any device or buffer holds it, and that it returns to Auto once all are released.
 */
#include "platform/audio/dsound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"

namespace {

// Derives the block size and byte rate from the shape. For example, 2 channels of 16 bits give
// nBlockAlign 4, and at 44100 Hz that gives nAvgBytesPerSec 176400, the value the primary buffer
// test reads back.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// The description keeps the address of f, so f must outlive every use of the returned value.
DSBUFFERDESC Secondary(WAVEFORMATEX* f, DWORD bytes) {
  DSBUFFERDESC d{};
  d.dwSize = 36;
  d.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
              DSBCAPS_GETCURRENTPOSITION2;
  d.dwBufferBytes = bytes;
  d.lpwfxFormat = f;
  return d;
}

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
 public:
  // The old value is copied into before_ because the text getenv returns may change once setenv
  // runs. name_ keeps the caller's pointer, so the name must stay alive until destruction.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* was = std::getenv(name);
    had_ = was != nullptr;
    if (had_) before_ = was;
    setenv(name, value, 1);
  }
  // Copying is deleted so that only one destructor restores the old value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

// s starts non-zero, so a call that reported DS_OK without writing it could not pass for a stopped
// buffer. The EXPECT also makes every status read check the call itself.
DWORD Status(IDirectSoundBuffer* b) {
  DWORD s = 0xDEAD;
  EXPECT_EQ(b->GetStatus(&s), DS_OK);
  return s;
}

class DirectSoundTest : public ::testing::Test {
 protected:
  // The Null backend is set before the device opens. Priority level is what a primary buffer's
  // SetFormat needs, as PrimaryFormatNeedsThePriorityLevel shows.
  void SetUp() override {
    AudioSetBackend(AudioBackend::Null);
    ClockUseVirtual(true, 1000);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  // Undoes SetUp in reverse order and leaves the backend on Auto, so later tests begin from the
  // default.
  void TearDown() override {
    SafeRelease(ds_);
    ClockUseVirtual(false);
    AudioSetBackend(AudioBackend::Auto);
  }
  IDirectSound8* ds_ = nullptr;
};

// One row per format check: the header fields, the buffer size in bytes, and whether
// DirectSoundAcceptsFormat should accept it.
struct FormatCase {
  WORD tag, channels;
  DWORD rate;
  WORD bits, align;
  DWORD bytes;
  bool accepted;
};

TEST(DirectSoundFormats, OnlyPlainPcmOfSaneShapeAndSizeIsAccepted) {
  // The rows test each limit from both sides. Rates 100 and 200000 pass while 99 and 200001 fail,
  // and sizes 4 and 0x0FFFFFFF pass while 0, 3 and 0x10000000 fail. Only tag 1, 1 or 2 channels
  // and 8 or 16 bits pass, and a stereo 16-bit row with block align 2 fails because the block is 4
  // bytes.
  const FormatCase cases[] = {
      {1, 1, 8000, 8, 1, 800, true},         {1, 2, 44100, 16, 4, 4, true},
      {1, 1, 100, 8, 1, 0x0FFFFFFF, true},   {1, 2, 200000, 16, 4, 4000, true},
      {3, 1, 44100, 32, 4, 4000, false},     {2, 1, 22050, 4, 256, 4000, false},
      {1, 3, 44100, 16, 6, 6000, false},     {1, 0, 44100, 16, 0, 4000, false},
      {1, 1, 44100, 24, 3, 3000, false},     {1, 1, 99, 8, 1, 4000, false},
      {1, 1, 200001, 8, 1, 4000, false},     {1, 2, 44100, 16, 2, 4000, false},
      {1, 1, 8000, 8, 1, 3, false},          {1, 1, 8000, 8, 1, 0, false},
      {1, 1, 8000, 8, 1, 0x10000000, false},
  };
  for (const auto& c : cases) {
    // Fields in WAVEFORMATEX order, with the byte rate derived as rate times block align and
    // cbSize zero.
    WAVEFORMATEX f{c.tag, c.channels, c.rate, c.rate * c.align, c.align, c.bits, 0};
    EXPECT_EQ(DirectSoundAcceptsFormat(&f, c.bytes), c.accepted)
        << "tag " << c.tag << " ch " << c.channels << " rate " << c.rate << " bits " << c.bits << " bytes " << c.bytes;
  }
  // A missing format is refused rather than read.
  EXPECT_FALSE(DirectSoundAcceptsFormat(nullptr, 100));
}

TEST_F(DirectSoundTest, RefusedSecondaryGivesNoBuffer) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  f.wFormatTag = 3;
  DSBUFFERDESC d = Secondary(&f, 800);
  // b starts as a non-null dummy, so the test sees CreateSoundBuffer write null on failure rather
  // than leave the old value.
  LPDIRECTSOUNDBUFFER b = reinterpret_cast<LPDIRECTSOUNDBUFFER>(0x1);
  EXPECT_TRUE(FAILED(ds_->CreateSoundBuffer(&d, &b, nullptr)));
  EXPECT_EQ(b, nullptr);
  // A description with no format at all is refused the same way.
  d.lpwfxFormat = nullptr;
  EXPECT_TRUE(FAILED(ds_->CreateSoundBuffer(&d, &b, nullptr)));
  EXPECT_EQ(b, nullptr);
}

TEST_F(DirectSoundTest, BufferPlaysOnceForItsLengthOnTheGameClock) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  DSBUFFERDESC d = Secondary(&f, 800);  // 100 ms
  LPDIRECTSOUNDBUFFER first = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &first, nullptr), DS_OK);
  LPDIRECTSOUNDBUFFER8 b = nullptr;
  // QueryInterface adds a reference and Release drops the first one. A count of 1 afterwards shows
  // both interfaces share one count on one object.
  ASSERT_EQ(first->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b)), DS_OK);
  first->Release();
  ASSERT_EQ(b->RefCount(), 1u);

  EXPECT_EQ(Status(b), 0u);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
  // 800 bytes at 8000 bytes per second last 100 ms. At 99 ms the buffer still plays, and the 100th
  // ms ends it.
  ClockAdvance(99);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
  ClockAdvance(1);
  EXPECT_EQ(Status(b), 0u);
  ClockAdvance(1000);
  EXPECT_EQ(Status(b), 0u);  // once, no looping

  // Stop right after Play clears the status at once, with no clock advance.
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Status(b), 0u);

  // A looping play is still playing after ten buffer lengths and reports both flags.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ClockAdvance(1000);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Status(b), 0u);
  b->Release();
}

TEST_F(DirectSoundTest, LockHandsOutZeroedRegionsThatWrapAroundTheEnd) {
  // Stereo 16-bit gives 4-byte blocks, so the 400-byte buffer holds 100 of them.
  WAVEFORMATEX f = Pcm(2, 22050, 16);
  DSBUFFERDESC d = Secondary(&f, 400);
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  // Locking the whole buffer from 0 gives one region and a null second one, with every byte zero.
  ASSERT_EQ(b->Lock(0, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 400u);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(p2, nullptr);
  for (DWORD i = 0; i < n1; ++i) ASSERT_EQ(static_cast<BYTE*>(p1)[i], 0) << i;
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

  // From offset 300, 200 bytes split into the 100 up to the end and 100 from the start. p2 is the
  // buffer start, so p1 lies 300 bytes after it.
  ASSERT_EQ(b->Lock(300, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 300);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

  // An offset equal to the size, or a length past it, is refused.
  EXPECT_EQ(b->Lock(400, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 401, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // p2 is the buffer start, so this range covers bytes 390 to 410 and runs 10 past the 400-byte
  // end.
  EXPECT_EQ(b->Unlock(static_cast<BYTE*>(p2) + 390, 20, nullptr, 0), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(DirectSoundTest, PrimaryBufferKeepsFormatAndVolumeAndOffersNoNewerInterface) {
  DSBUFFERDESC d{};
  d.dwSize = 36;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
  LPDIRECTSOUNDBUFFER primary = nullptr, again = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  // A second create returns the same object with another reference, which is dropped at once.
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &again, nullptr), DS_OK);
  EXPECT_EQ(primary, again);
  again->Release();

  WAVEFORMATEX f = Pcm(2, 44100, 16);
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  WAVEFORMATEX back{};
  EXPECT_EQ(primary->GetFormat(&back, sizeof back, nullptr), DS_OK);
  EXPECT_EQ(back.nSamplesPerSec, 44100u);
  EXPECT_EQ(back.nAvgBytesPerSec, 176400u);

  // volume starts at 1, so a GetVolume that did not write would show. A fresh primary reports 0.
  LONG volume = 1;
  EXPECT_EQ(primary->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(primary->SetVolume(-2500), DS_OK);
  EXPECT_EQ(primary->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -2500);
  // A volume above 0 is refused.
  EXPECT_EQ(primary->SetVolume(1), DSERR_INVALIDPARAM);

  // out starts non-null, so the test shows the refused interface also clears it.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(primary->QueryInterface(IID_IDirectSoundBuffer8, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  primary->Release();
}

TEST_F(DirectSoundTest, PrimaryFormatNeedsThePriorityLevel) {
  // Lowering the level to normal leaves creation working but makes SetFormat fail.
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  DSBUFFERDESC d{};
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm(2, 44100, 16);
  EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  primary->Release();
}

TEST_F(DirectSoundTest, BuffersOutliveTheirDeviceReferenceSafely) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  DSBUFFERDESC d = Secondary(&f, 80);
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  // After the device goes, the buffer keeps the output open and can still play. Releasing the
  // buffer closes it, which shows as the backend going back to Auto.
  SafeRelease(ds_);
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Null);  // the buffer still holds the output
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  b->Release();
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Auto);
}

// The SDL mixer path (SDL's dummy device in tests): two devices at once share one output, and a played
// buffer is converted, mixed and reported finished by the mixer.
TEST(DirectSoundMixer, TwoDevicesShareTheOutputAndSoundsFinish) {
  AudioSetBackend(AudioBackend::Device);
  IDirectSound8 *a = nullptr, *b = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &a, nullptr), DS_OK);
  ASSERT_EQ(DirectSoundCreate8(nullptr, &b, nullptr), DS_OK);
  a->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  b->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  // The skip path releases both devices and restores Auto before leaving.
  if (AudioActiveBackend() != AudioBackend::Device) {
    a->Release();
    b->Release();
    AudioSetBackend(AudioBackend::Auto);
    GTEST_SKIP() << "no SDL audio at all here";
  }
  // One second each, in two formats that both need resampling to the output's.
  WAVEFORMATEX f8 = Pcm(1, 11025, 8), f16 = Pcm(2, 48000, 16);
  // 11025 mono 8-bit bytes and 4 × 48000 stereo 16-bit bytes each last one second.
  DSBUFFERDESC d8 = Secondary(&f8, 11025), d16 = Secondary(&f16, 4 * 48000);
  LPDIRECTSOUNDBUFFER s1 = nullptr, s2 = nullptr;
  ASSERT_EQ(a->CreateSoundBuffer(&d8, &s1, nullptr), DS_OK);
  ASSERT_EQ(b->CreateSoundBuffer(&d16, &s2, nullptr), DS_OK);
  const Uint64 started = SDL_GetTicks64();
  ASSERT_EQ(s1->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(s2->Play(0, 0, 0), DS_OK);
  SDL_Delay(300);
  // The status checks run only when the 300 ms sleep took under 700 ms, so neither one-second
  // sound can have finished yet.
  if (SDL_GetTicks64() - started < 700) {  // a loaded machine may not say anything here
    EXPECT_EQ(Status(s1), DSBSTATUS_PLAYING);
    EXPECT_EQ(Status(s2), DSBSTATUS_PLAYING);
  }
  a->Release();  // the title's device goes while the battle's plays on
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Device);
  // Polls in 5 ms steps for up to 8 seconds until both statuses read zero.
  const Uint64 deadline = SDL_GetTicks64() + 8000;
  while ((Status(s1) | Status(s2)) && SDL_GetTicks64() < deadline) {
    SDL_Delay(5);
  }
  EXPECT_EQ(Status(s1), 0u);
  EXPECT_EQ(Status(s2), 0u);
  s1->Release();
  s2->Release();
  b->Release();
  // Releasing the last buffers and the last device closes the output, so the active backend is
  // Auto before it is reset.
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Auto);
  AudioSetBackend(AudioBackend::Auto);
}

}  // namespace

namespace {

// A header may claim the largest size at the lowest rate (about 31 days of sound): the buffer is made,
// but only a bounded stretch of it is ever converted for the mixer.
TEST(DirectSoundMixer, LargestBufferAtTheLowestRatePlaysWithinBoundedMemory) {
  AudioSetBackend(AudioBackend::Device);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  WAVEFORMATEX f = Pcm(1, 100, 8);
  // At 100 one-byte frames per second, DSBSIZE_MAX bytes still form an accepted buffer.
  DSBUFFERDESC d = Secondary(&f, DSBSIZE_MAX);
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // Play must succeed either way, but the playing status is checked only when the mixer is the
  // active output.
  if (AudioActiveBackend() == AudioBackend::Device) {
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
  }
  b->Release();
  ds->Release();
  AudioSetBackend(AudioBackend::Auto);
}

// A machine whose audio driver cannot start (here: one that does not exist) still gets SDL's silent
// device, where sounds play and end as they would on a real one.
TEST(DirectSoundMixer, UnusableDriverFallsBackToTheSilentDevice) {
  // Declared first, so the variable is set before the device opens and restored only after
  // everything below is released.
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  AudioSetBackend(AudioBackend::Device);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Device);
  ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  WAVEFORMATEX f = Pcm(1, 22050, 16);
  DSBUFFERDESC d = Secondary(&f, 2 * 22050);
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
  b->Release();
  ds->Release();
  AudioSetBackend(AudioBackend::Auto);
}

// A machine without a sound card: what the sound library says of it stays off the terminal, where the
// game's one line tells the player instead. ALSA_CARD names a card no machine has, so ALSA fails here the
// way it does there (a machine whose ALSA default goes to a sound server may open it: then nothing is said).
TEST(DirectSoundMixer, MissingSoundCardPrintsOnlyTheGamesLine) {
  ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  ScopedEnv card("ALSA_CARD", "no-such-card");
  AudioSetBackend(AudioBackend::Device);
  // Only the device creation is captured. Capture ends before any assertion, so failure messages
  // print normally.
  testing::internal::CaptureStderr();
  IDirectSound8* ds = nullptr;
  HRESULT created = DirectSoundCreate8(nullptr, &ds, nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(created, DS_OK);
  EXPECT_EQ(AudioActiveBackend(), AudioBackend::Device);
  ds->Release();
  AudioSetBackend(AudioBackend::Auto);

  // No line from the ALSA library may appear, and at most one line in all.
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  size_t lines = static_cast<size_t>(std::count(said.begin(), said.end(), '\n'));
  EXPECT_LE(lines, 1u) << said;
  if (lines == 1) {
    // rfind with position 0 tests that the single line starts with the game's prefix.
    EXPECT_EQ(said.rfind("kaldo: sound output: no audio device (", 0), 0u) << said;
  }
}

}  // namespace
