#include "platform/audio/music_length.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "riff_bytes.h"

using namespace riff_bytes;

namespace {

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, no padding: 417 bytes and 1152 samples per frame.
std::string Frames(int count) {
  std::string frame(417, '\x55');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\x00';
  std::string out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

uint32_t Length(const std::string& bytes, bool* ok = nullptr) {
  uint32_t ms = 0;
  bool found = Mp3LengthMs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &ms);
  if (ok) *ok = found;
  return found ? ms : 0xFFFFFFFF;
}

TEST(MusicLength, CountsFramesAfterAnId3TagAndSkipsJunk) {
  EXPECT_EQ(Length(Frames(10)), 261u);  // 11520 / 44100 s
  std::string tag = std::string("ID3\x03\x00\x00", 6) + std::string("\x00\x00\x00\x08", 4) + std::string("\xFF\xFB\x90\x00zzzz", 8);
  EXPECT_EQ(Length(tag + Frames(10)), 261u);
  EXPECT_EQ(Length("junk" + Frames(10) + "TAG"), 261u);
  bool ok = true;
  Length("not music at all", &ok);
  EXPECT_FALSE(ok);
  Length("", &ok);
  EXPECT_FALSE(ok);
  Length(std::string("\xFF\xFF\xFF\xFF", 4), &ok);  // reserved fields: no frame
  EXPECT_FALSE(ok);
}

TEST(MusicLength, EncodedMp3AndWaveFilesByTheirPlayingTime) {
  ScratchDir dir;
  std::string wav = dir.Write("tone.wav", PcmWav(1, 22050, 16, 22050 * 2 / 2));  // 500 ms
  uint32_t ms = 0;
  ASSERT_TRUE(MusicFileLengthMs(wav, &ms));
  EXPECT_EQ(ms, 500u);
  EXPECT_FALSE(MusicFileLengthMs(dir.Path("missing.mp3"), &ms));
  EXPECT_FALSE(MusicFileLengthMs(dir.Write("bad.wav", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)))), &ms));

  if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lame to make an MP3";
  std::string mp3 = dir.Path("tone.mp3");
  ASSERT_EQ(std::system(("lame --quiet -b 32 " + wav + " " + mp3).c_str()), 0);
  ASSERT_TRUE(MusicFileLengthMs(mp3, &ms));
  EXPECT_NEAR(static_cast<double>(ms), 500.0, 120.0);  // the encoder adds a little silence at both ends
}

TEST(MusicLengthFuzz, MutatedStreamsGiveALengthOrNoneWithoutCrashing) {
  std::mt19937 rng(20261214);
  const std::string seed = std::string("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + std::string(16, 'x') + Frames(12);
  for (int round = 0; round < 4000; ++round) {
    std::string s = seed;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % s.size();
      switch (rng() % 4) {
        case 0: s[at] = static_cast<char>(rng()); break;
        case 1: s[at] = '\xFF'; break;
        case 2: s.resize(at); break;
        case 3: s.insert(at, std::string(1 + rng() % 5, static_cast<char>(rng()))); break;
      }
      if (s.empty()) s.push_back('x');
    }
    bool ok = false;
    uint32_t ms = Length(s, &ok);
    // No frame is shorter than 384 samples at 48 kHz (8 ms) nor longer than 1152 at 8 kHz, and each
    // takes at least 4 bytes, so the length is bounded by the size.
    if (ok) {
      EXPECT_LE(ms, s.size() / 4 * 144 + 1) << round;
    }
  }
}

}  // namespace
