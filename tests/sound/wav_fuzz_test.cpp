// Mutated WAV files through the reader and the player: every outcome is a clean failure or bytes that
// really are in the file, never a crash, an overrun or an allocation from a size nobody checked.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "riff_bytes.h"
#include "sound/sound.h"
#include "sound/wavread.h"

using namespace riff_bytes;

namespace {

// The seeds are: 8-bit mono with an odd sample count, 16-bit stereo, data placed before a LIST and
// the fmt chunk, a non-PCM fmt with 6 extra bytes, and a data chunk claiming 70000 bytes while
// holding 50.
std::vector<std::string> Seeds() {
  return {
      PcmWav(1, 8000, 8, 301),
      PcmWav(2, 44100, 16, 9000),
      Riff(Chunk("data", Samples(64)) + Chunk("LIST", "INFOabc") + Chunk("fmt ", FmtBody(1, 1, 11025, 8))),
      Riff(Chunk("fmt ", FmtBody(2, 1, 8000, 4) + U16(6) + "abcdef") + Chunk("data", Samples(200))),
      Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", Samples(50), 70000)),
  };
}

// Makes 1 to 4 edits, each at a random position; it stops early if the string becomes empty.
std::string Mutate(std::string s, std::mt19937& rng) {
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    size_t at = rng() % s.size();
    switch (rng() % 6) {
      case 0: s[at] = static_cast<char>(rng()); break;
      case 1: s[at] ^= static_cast<char>(1u << (rng() % 8)); break;
      case 2: s.resize(at); break;
      case 3: s.insert(at, std::string(1 + rng() % 16, static_cast<char>(rng()))); break;
      case 4: {  // a size or count field set to something extreme
        static const uint32_t extremes[] = {0, 1, 15, 16, 17, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF7, 0xFFFFFFFF};
        std::string v = U32(extremes[rng() % 9]);
        // At most four bytes are overwritten, never past the end, so the length stays the same.
        // For example, with `at` two bytes from the end, only the first two bytes of `v` are
        // written.
        s.replace(at, std::min<size_t>(4, s.size() - at), v.substr(0, std::min<size_t>(4, s.size() - at)));
        break;
      }
      case 5: s.erase(at, 1 + rng() % 8); break;
    }
  }
  return s;
}

TEST(WavFuzz, ReaderFailsCleanlyOrHandsOutBytesOfTheFile) {
  ScratchDir dir;
  // A fixed seed makes each failing round reproducible, and every round overwrites the same f.wav.
  std::mt19937 rng(1214);
  const auto seeds = Seeds();
  int opened = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string file = Mutate(seeds[rng() % seeds.size()], rng);
    std::string path = dir.Write("f.wav", file);
    CWaveSoundRead reader;
    HRESULT hr = reader.Open(path.c_str());
    if (FAILED(hr)) {
      // The only failure code accepted from Open is E_FAIL.
      EXPECT_EQ(hr, E_FAIL);
      continue;
    }
    ++opened;
    ASSERT_NE(reader.pwfx, nullptr);
    // These are taken before any read, because Read lowers `ckIn.cksize`.
    const size_t dataAt = reader.ckIn.dwDataOffset;
    const DWORD claimed = reader.ckIn.cksize;
    size_t done = 0;
    std::vector<BYTE> piece(4096);
    while (reader.ckIn.cksize > 0) {
      UINT want = 1 + static_cast<UINT>(rng() % piece.size());
      DWORD before = reader.ckIn.cksize;
      UINT got = 12345;
      hr = reader.Read(want, piece.data(), &got);
      // The size drops by min(want, before) whether the read succeeds or fails. For example, with
      // 70000 left and a request of 4096, it becomes 65904.
      ASSERT_EQ(reader.ckIn.cksize, before - std::min<DWORD>(want, before)) << round;
      if (FAILED(hr)) {
        EXPECT_EQ(got, 0u);
        // A failed read is allowed only when the request would run past the real end of the file.
        EXPECT_GT(dataAt + done + std::min<DWORD>(want, before), file.size()) << round;  // only at the end
        break;
      }
      ASSERT_EQ(got, std::min<DWORD>(want, before));
      ASSERT_LE(dataAt + done + got, file.size()) << round;
      // Every byte handed out must be the file's own byte at the data offset plus the amount read
      // so far.
      ASSERT_EQ(std::string(reinterpret_cast<char*>(piece.data()), got), file.substr(dataAt + done, got)) << round;
      done += got;
    }
    EXPECT_LE(done, claimed);
  }
  EXPECT_GT(opened, 300);  // the mutations leave plenty of files the reader accepts
}

TEST(WavFuzz, PlayerNeverTakesASlotForWhatTheDeviceRefuses) {
  ScratchDir dir;
  AudioSetBackend(AudioBackend::Null);
  ClockUseVirtual(true, 0);
  HWND window = nullptr;
  CSound sound;
  sound.Init(&window);
  std::mt19937 rng(77);
  const auto seeds = Seeds();
  int played = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string file = Mutate(seeds[rng() % seeds.size()], rng);
    std::string path = dir.Write("f.wav", file);
    sound.LoadWavSound(path.c_str());
    // Init runs again after each End, so slot 0 is the one a new sound would take.
    if (sound.lpSE[0]) {
      ++played;
      WAVEFORMATEX f{};
      ASSERT_EQ(sound.lpSE[0]->GetFormat(&f, sizeof f, nullptr), DS_OK);
      // Any buffer the player made must carry a format that passes the format check.
      EXPECT_TRUE(DirectSoundAcceptsFormat(&f, 4)) << round;
    }
    sound.End();
    sound.Init(&window);
  }
  sound.End();
  // Played sounds must make up more than 100 of the 1500 rounds, so the check above is actually
  // exercised.
  EXPECT_GT(played, 100);
  ClockUseVirtual(false);
  AudioSetBackend(AudioBackend::Auto);
}

}  // namespace
