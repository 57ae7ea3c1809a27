/*
 * Tests the WAV reader on files assembled in memory by the riff_bytes helpers and written to a
 * scratch folder. Open walks the RIFF chunks, allocates the format block `pwfx` and leaves `ckIn`
 * describing the data chunk. Each Read then lowers `ckIn.cksize` as it copies bytes out, and Reset
 * puts the reader back at the start of the data. The cases cover malformed headers, chunks in any
 * order, extra format bytes, empty or overlong data, reopening, and the free functions that the
 * class is built on.
 */
#include "sound/wavread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "riff_bytes.h"

using namespace riff_bytes;

namespace {

// Both ids are used as plain numbers: the first is checked against mmioFOURCC at the end of the
// last test, and the second is what `ckIn.ckid` must hold once Open has found the data chunk.
constexpr uint32_t kFmtId = 0x20746D66;
constexpr uint32_t kDataId = 0x61746164;

class WaveReadTest : public ::testing::Test {
 protected:
  // Each call writes to a new name (w0.wav, w1.wav, ...), so a file that an earlier reader still
  // holds open is never overwritten.
  std::string Write(const std::string& bytes) {
    return dir_.Write(std::string("w") + std::to_string(n_++) + ".wav", bytes);
  }
  ScratchDir dir_;
  int n_ = 0;
};

struct OpenCase {
  const char* name;
  std::string bytes;
  bool fileKept;    // Open failed after the header was read: the file and format block stay
};

TEST_F(WaveReadTest, MalformedFilesFailToOpen) {
  const std::string fmt = Chunk("fmt ", FmtBody(1, 1, 8000, 8));
  const std::string data = Chunk("data", Samples(64));
  const OpenCase cases[] = {
      {"empty file", "", false},
      {"raw samples", Samples(200), false},
      {"an MP3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00\xFF\xFB\x90\x00", 14) + Samples(100), false},
      {"big-endian RIFX", Riff(fmt + data, "WAVE", "RIFX"), false},
      {"RIFF but not WAVE", Riff(fmt + data, "AVI "), false},
      {"header cut short", Riff(fmt + data).substr(0, 10), false},
      {"no fmt chunk", Riff(Chunk("LIST", "info") + data), false},
      {"fmt shorter than 16 bytes", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8).substr(0, 14)) + data), false},
      {"fmt cut by the end of the file", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8))).substr(0, 30), false},
      {"extra bytes of a non-PCM format missing", Riff(Chunk("fmt ", FmtBody(2, 1, 8000, 4) + U16(40) + "xx")), false},
      {"no data chunk", Riff(fmt + Chunk("LIST", "info")), true},
  };
  // A fresh reader for each case, so a handle or format block left by one case cannot hide the
  // outcome of the next.
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    CWaveSoundRead reader;
    EXPECT_EQ(reader.Open(Write(c.bytes).c_str()), E_FAIL);
    // Only the case with no data chunk fails after the header and format were read, so only there
    // do the handle and `pwfx` stay set; every earlier failure clears both.
    EXPECT_EQ(reader.hmmioIn != nullptr, c.fileKept);
    EXPECT_EQ(reader.pwfx != nullptr, c.fileKept);
  }
  CWaveSoundRead missing;
  EXPECT_EQ(missing.Open(dir_.Path("missing.wav").c_str()), E_FAIL);
  EXPECT_EQ(missing.hmmioIn, nullptr);
  EXPECT_EQ(missing.pwfx, nullptr);
}

// The body is the 16-byte PCM layout followed by 0, 2 or 24 filler bytes; `cbSize` stays 0 in each
// case, so the filler never reaches the format block. A block align of 4 is 2 channels × 16 bits /
// 8.
TEST_F(WaveReadTest, PcmFormatBlockIsEighteenBytesWhateverTheChunkHolds) {
  for (size_t extra : {0u, 2u, 24u}) {
    SCOPED_TRACE(extra);
    std::string body = FmtBody(1, 2, 22050, 16) + std::string(extra, '\x7F');
    CWaveSoundRead reader;
    ASSERT_EQ(reader.Open(Write(Riff(Chunk("fmt ", body) + Chunk("data", Samples(40)))).c_str()), S_OK);
    EXPECT_EQ(reader.pwfx->wFormatTag, 1);
    EXPECT_EQ(reader.pwfx->nChannels, 2);
    EXPECT_EQ(reader.pwfx->nSamplesPerSec, 22050u);
    EXPECT_EQ(reader.pwfx->nBlockAlign, 4);
    EXPECT_EQ(reader.pwfx->wBitsPerSample, 16);
    EXPECT_EQ(reader.pwfx->cbSize, 0);
    EXPECT_EQ(reader.ckIn.ckid, kDataId);
    EXPECT_EQ(reader.ckIn.cksize, 40u);
  }
}

TEST_F(WaveReadTest, NonPcmExtraCountIsTakenRightAfterTheFirstSixteenBytes) {
  // With a 16-byte "fmt " chunk the count comes from the next chunk's id: "da" = 0x6164 bytes.
  std::string samples = Samples(30000, 3);
  std::string file = Riff(Chunk("fmt ", FmtBody(2, 1, 8000, 4)) + Chunk("data", samples));
  CWaveSoundRead reader;
  ASSERT_EQ(reader.Open(Write(file).c_str()), S_OK);
  ASSERT_EQ(reader.pwfx->cbSize, 0x6164);
  const char* extra = reinterpret_cast<const char*>(reader.pwfx) + 18;
  EXPECT_EQ(std::string(extra, 6), "ta" + U32(30000));
  EXPECT_EQ(std::memcmp(extra + 6, samples.data(), 0x6164 - 6), 0);
  EXPECT_EQ(reader.ckIn.cksize, 30000u);  // the ascend still landed just past "fmt "

  // Here the count is 4, so only "abcd" is copied and the trailing "zz" is skipped. The same
  // reader is reused, which also checks that a second Open replaces the first result.
  std::string withExtras = Riff(Chunk("fmt ", FmtBody(2, 1, 8000, 4) + U16(4) + "abcd" + "zz") + Chunk("data", "1234"));
  ASSERT_EQ(reader.Open(Write(withExtras).c_str()), S_OK);
  ASSERT_EQ(reader.pwfx->cbSize, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.pwfx) + 18, 4), "abcd");
}

TEST_F(WaveReadTest, ChunksAreFoundInAnyOrderPastOthers) {
  // The data chunk comes first and a LIST chunk sits between the two; Open still finds the format,
  // and Read still returns the data bytes.
  std::string file =
      Riff(Chunk("data", Samples(7, 100)) + Chunk("LIST", "abc") + Chunk("fmt ", FmtBody(1, 1, 11025, 8)));
  CWaveSoundRead reader;
  ASSERT_EQ(reader.Open(Write(file).c_str()), S_OK);
  EXPECT_EQ(reader.pwfx->nSamplesPerSec, 11025u);
  BYTE got[7];
  UINT n = 0;
  ASSERT_EQ(reader.Read(7, got, &n), S_OK);
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 7), Samples(7, 100));
}

TEST_F(WaveReadTest, ReadsCountDownAndResetStartsOver) {
  std::string samples = Samples(20000, 9);  // more than one I/O buffer
  CWaveSoundRead reader;
  ASSERT_EQ(reader.Open(Write(Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", samples))).c_str()), S_OK);
  std::vector<BYTE> got(20000);
  UINT n = 0;
  size_t at = 0;
  // 3000 + 7000 + 9400 = 19400 of the 20000 bytes, which leaves 600. A following request for 1000
  // bytes therefore gets only those 600.
  for (UINT piece : {3000u, 7000u, 9400u}) {
    ASSERT_EQ(reader.Read(piece, got.data() + at, &n), S_OK);
    ASSERT_EQ(n, piece);
    at += n;
  }
  EXPECT_EQ(reader.ckIn.cksize, 600u);
  ASSERT_EQ(reader.Read(1000, got.data() + at, &n), S_OK);
  EXPECT_EQ(n, 600u);
  EXPECT_EQ(reader.ckIn.cksize, 0u);
  EXPECT_EQ(std::memcmp(got.data(), samples.data(), samples.size()), 0);
  // The 99 shows that Read really writes 0 once the data is used up, and still returns S_OK.
  n = 99;
  ASSERT_EQ(reader.Read(1000, got.data(), &n), S_OK);
  EXPECT_EQ(n, 0u);

  // Reset restores the full size and reads again from the first sample.
  ASSERT_EQ(reader.Reset(), S_OK);
  EXPECT_EQ(reader.ckIn.cksize, 20000u);
  BYTE first[4];
  ASSERT_EQ(reader.Read(4, first, &n), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 4), samples.substr(0, 4));
}

TEST_F(WaveReadTest, ReopeningLetsGoOfTheFirstFile) {
  CWaveSoundRead reader;
  ASSERT_EQ(reader.Open(Write(PcmWav(1, 8000, 8, 10)).c_str()), S_OK);
  ASSERT_EQ(reader.Open(Write(Riff(Chunk("fmt ", FmtBody(1, 2, 8000, 8)) + Chunk("data", "wxyz"))).c_str()), S_OK);
  EXPECT_EQ(reader.pwfx->nChannels, 2);
  BYTE got[4];
  UINT n = 0;
  ASSERT_EQ(reader.Read(4, got, &n), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), "wxyz");
}

TEST_F(WaveReadTest, EmptyDataChunkOpensAndReadsNothing) {
  CWaveSoundRead reader;
  ASSERT_EQ(reader.Open(Write(Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", ""))).c_str()), S_OK);
  BYTE b;
  UINT n = 5;
  // An empty data chunk opens, and a read from it returns S_OK with a count of 0.
  EXPECT_EQ(reader.Read(10, &b, &n), S_OK);
  EXPECT_EQ(n, 0u);
}

TEST_F(WaveReadTest, DataChunkLongerThanTheFileFailsTheReadThatReachesTheEnd) {
  // The chunk claims 5000 bytes while only 100 follow it in the file.
  std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", Samples(100), 5000));
  CWaveSoundRead reader;
  ASSERT_EQ(reader.Open(Write(file).c_str()), S_OK);
  EXPECT_EQ(reader.ckIn.cksize, 5000u);
  std::vector<BYTE> got(1000, 0xEE);
  UINT n = 7;
  // The read fails and reports 0 bytes, yet the 100 real bytes have already been copied into the
  // buffer.
  EXPECT_EQ(reader.Read(1000, got.data(), &n), E_FAIL);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(reader.ckIn.cksize, 4000u);  // lowered by the whole request before copying
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()), 100), Samples(100));
  EXPECT_EQ(got[100], 0xEE);  // nothing past the end of the file was made up
}

TEST_F(WaveReadTest, FreeFunctionsWorkOnAnOpenHandle) {
  std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", Samples(10, 1)));
  HMMIO h = nullptr;
  WAVEFORMATEX* wfx = nullptr;
  MMCKINFO riff, data;
  // The free functions are called in the order the class uses them: open, which also gives the
  // RIFF chunk info, then start the data read from that info, then read with the data chunk info.
  // The caller frees `wfx` and closes the handle itself.
  ASSERT_EQ(WaveOpenFile(Write(file).c_str(), &h, &wfx, &riff), S_OK);
  ASSERT_NE(h, nullptr);
  // The RIFF chunk's data starts after its 4-byte id and 4-byte size.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  ASSERT_EQ(WaveStartDataRead(&h, &data, &riff), S_OK);
  BYTE got[10];
  UINT n = 0;
  ASSERT_EQ(WaveReadFile(h, 10, got, &data, &n), S_OK);
  EXPECT_EQ(got[9], 10);
  FreeWaveFormat(wfx);
  mmioClose(h, 0);

  // A failed open leaves the caller's handle exactly as it was, but sets the format pointer to
  // null.
  HMMIO untouched = reinterpret_cast<HMMIO>(uintptr_t{0x77});
  EXPECT_EQ(WaveOpenFile(Write("RIFX").c_str(), &untouched, &wfx, &riff), E_FAIL);
  EXPECT_EQ(untouched, reinterpret_cast<HMMIO>(uintptr_t{0x77}));
  EXPECT_EQ(wfx, nullptr);
  EXPECT_EQ(kFmtId, mmioFOURCC('f', 'm', 't', ' '));
}

}  // namespace
