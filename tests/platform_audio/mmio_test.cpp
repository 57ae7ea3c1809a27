/*
 * Tests the mmio file layer over scratch files, mostly RIFF files built with the riff_bytes
 * helpers. MmioTest writes the bytes, opens them for buffered reading and keeps the handle so
 * TearDown closes it. Descend reads a chunk header into an MMCKINFO and, with MMIO_FINDCHUNK,
 * skips sibling chunks inside the parent; Ascend moves past the chunk's end and its pad byte.
 * GetInfo, Advance and SetInfo let the caller read straight from the I/O buffer and hand the
 * position back.
 */
#include "platform/audio/mmio.h"

#include <gtest/gtest.h>

#include <string>

#include "riff_bytes.h"

using namespace riff_bytes;

namespace {

constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');

class MmioTest : public ::testing::Test {
 protected:
  // The handle is kept in h_, so TearDown closes it even when an assertion ends the test early.
  HMMIO OpenBytes(const std::string& bytes) {
    h_ = mmioOpenA(dir_.Write("f.wav", bytes).c_str(), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    return h_;
  }
  void TearDown() override {
    if (h_) mmioClose(h_, 0);
  }
  ScratchDir dir_;
  HMMIO h_ = nullptr;
};

TEST_F(MmioTest, DescendIntoRiffFillsRecordAndStandsPastFormType) {
  std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", "abcd"));
  ASSERT_TRUE(OpenBytes(file));
  MMCKINFO riff;
  ASSERT_EQ(mmioDescend(h_, &riff, nullptr, 0), 0u);
  EXPECT_EQ(riff.ckid, FOURCC_RIFF);
  // cksize counts everything after the 8-byte id and size header, and the data begins at offset 8.
  // The position then stands at 12, past the 4-byte form type.
  EXPECT_EQ(riff.cksize, file.size() - 8);
  EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(mmioSeek(h_, 0, SEEK_CUR), 12);
}

TEST_F(MmioTest, FindChunkSkipsOddChunksWithTheirPadAndAscendLandsPastPad) {
  // The 3- and 5-byte bodies are odd, so each is followed by a pad byte the search must skip.
  std::string file = Riff(Chunk("LIST", "odd") + Chunk("junk", "12345") + Chunk("data", "xyz") + Chunk("tail", "!"));
  ASSERT_TRUE(OpenBytes(file));
  MMCKINFO riff, data;
  ASSERT_EQ(mmioDescend(h_, &riff, nullptr, 0), 0u);
  data.ckid = kData;
  ASSERT_EQ(mmioDescend(h_, &data, &riff, MMIO_FINDCHUNK), 0u);
  EXPECT_EQ(data.cksize, 3u);
  char got[3];
  ASSERT_EQ(mmioRead(h_, got, 3), 3);
  EXPECT_EQ(std::string(got, 3), "xyz");
  // Ascend lands past "data" and its pad, so a plain descend reads the next header, "tail".
  ASSERT_EQ(mmioAscend(h_, &data, 0), 0u);
  MMCKINFO tail;
  ASSERT_EQ(mmioDescend(h_, &tail, nullptr, 0), 0u);
  EXPECT_EQ(tail.ckid, mmioFOURCC('t', 'a', 'i', 'l'));
}

TEST_F(MmioTest, FindChunkStaysInsideTheParent) {
  // The RIFF chunk claims only its first sub-chunk; a "data" chunk after it belongs to no parent.
  std::string inner = Chunk("fmt ", FmtBody(1, 1, 8000, 8));
  // The size covers only the form type and the fmt chunk, so the data chunk lies outside the
  // parent.
  std::string file = "RIFF" + U32(4 + static_cast<uint32_t>(inner.size())) + "WAVE" + inner + Chunk("data", "abcd");
  ASSERT_TRUE(OpenBytes(file));
  MMCKINFO riff, data;
  ASSERT_EQ(mmioDescend(h_, &riff, nullptr, 0), 0u);
  data.ckid = kData;
  EXPECT_EQ(mmioDescend(h_, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
}

TEST_F(MmioTest, ChunkSizeNearFourGigabytesEndsTheSearchInsteadOfWrapping) {
  // 0xFFFFFFF7 plus the 8-byte header and 1 pad byte is exactly 2^32, which would wrap to 0 in 32
  // bits.
  std::string file = Riff(Chunk("junk", "", 0xFFFFFFF7) + Chunk("data", "abcd"));
  ASSERT_TRUE(OpenBytes(file));
  MMCKINFO riff, data;
  ASSERT_EQ(mmioDescend(h_, &riff, nullptr, 0), 0u);
  data.ckid = kData;
  EXPECT_EQ(mmioDescend(h_, &data, nullptr, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  MMCKINFO beyond;
  // Offset 8 plus 1000 lies beyond the file. Ascending there is allowed, and a read then returns
  // 0.
  beyond.dwDataOffset = 8;
  beyond.cksize = 1000;
  EXPECT_EQ(mmioAscend(h_, &beyond, 0), 0u);  // past the end of the file is a position, not an error
  char c;
  EXPECT_EQ(mmioRead(h_, &c, 1), 0);
  // Here offset plus size does not fit in 32 bits, so the ascend is refused.
  beyond.cksize = 0xFFFFFFF7;
  EXPECT_NE(mmioAscend(h_, &beyond, 0), 0u);
}

TEST_F(MmioTest, DescendAtEndOfFileFails) {
  // Four bytes cannot hold an 8-byte chunk header.
  ASSERT_TRUE(OpenBytes("RIFF"));
  MMCKINFO ck;
  EXPECT_NE(mmioDescend(h_, &ck, nullptr, 0), 0u);
}

TEST_F(MmioTest, CallerWalksTheBufferAcrossRefillsToTheEndOfTheFile) {
  // Three buffers plus 123 bytes force three refills and a short last one.
  std::string file = Samples(3 * kMmioDefaultBuffer + 123, 7);
  ASSERT_TRUE(OpenBytes(file));
  ASSERT_EQ(mmioSeek(h_, 5, SEEK_SET), 5);
  MMIOINFO info;
  ASSERT_EQ(mmioGetInfo(h_, &info, 0), 0u);
  std::string got;
  for (;;) {
    // When pchNext reaches pchEndRead, Advance refills. If it is still at the end after that, the
    // file is done.
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(h_, &info, MMIO_READ), 0u);
      if (info.pchNext == info.pchEndRead) break;
    }
    got += *info.pchNext++;
  }
  // SetInfo hands the walked position back, so a seek afterwards reports the file's size.
  ASSERT_EQ(mmioSetInfo(h_, &info, 0), 0u);
  EXPECT_EQ(got, file.substr(5));
  EXPECT_EQ(mmioSeek(h_, 0, SEEK_CUR), static_cast<LONG>(file.size()));
}

TEST_F(MmioTest, SetInfoTakesBackTheCallersPositionAndRefusesStrayPointers) {
  ASSERT_TRUE(OpenBytes(Samples(100)));
  char first;
  ASSERT_EQ(mmioRead(h_, &first, 1), 1);  // fills the buffer
  MMIOINFO info;
  ASSERT_EQ(mmioGetInfo(h_, &info, 0), 0u);
  // One byte was already read, so moving pchNext 9 further gives position 10.
  info.pchNext += 9;
  ASSERT_EQ(mmioSetInfo(h_, &info, 0), 0u);
  EXPECT_EQ(mmioSeek(h_, 0, SEEK_CUR), 10);

  MMIOINFO stray = info;
  // A pointer past the data read, or before the buffer, is refused by SetInfo and by Advance, and
  // the position stays at 10.
  stray.pchNext = info.pchEndRead + 1;
  EXPECT_NE(mmioSetInfo(h_, &stray, 0), 0u);
  EXPECT_NE(mmioAdvance(h_, &stray, MMIO_READ), 0u);
  stray.pchNext = info.pchBuffer - 1;
  EXPECT_NE(mmioSetInfo(h_, &stray, 0), 0u);
  EXPECT_EQ(mmioSeek(h_, 0, SEEK_CUR), 10);
}

TEST_F(MmioTest, ReadsStopAtTheEndAndSeeksRefuseNegativePositions) {
  ASSERT_TRUE(OpenBytes("0123456789"));
  char buf[20];
  // -3 from the end of 10 bytes is 7, so the read gets 3 and the next one 0.
  EXPECT_EQ(mmioSeek(h_, -3, SEEK_END), 7);
  EXPECT_EQ(mmioRead(h_, buf, 20), 3);
  EXPECT_EQ(mmioRead(h_, buf, 20), 0);
  // A negative position or a negative count returns -1.
  EXPECT_EQ(mmioSeek(h_, -1, SEEK_SET), -1);
  EXPECT_EQ(mmioRead(h_, buf, -1), -1);
  EXPECT_EQ(mmioSeek(h_, 2, SEEK_SET), 2);
  EXPECT_EQ(mmioRead(h_, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "23");
}

TEST(MmioOpen, GamePathsAndMissingFiles) {
  ScratchDir dir;
  dir.Write("Sub/Tone.WAV", "RIFF");
  // The path differs in case and uses a backslash, yet it still finds Sub/Tone.WAV.
  HMMIO h = mmioOpenA((dir.Path("sub") + "\\tone.wav").c_str(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mmioClose(h, 0), 0u);
  EXPECT_EQ(mmioOpenA(dir.Path("none.wav").c_str(), nullptr, MMIO_READ), nullptr);
  // Write mode is refused, even for an existing file.
  EXPECT_EQ(mmioOpenA(dir.Path("sub/tone.wav").c_str(), nullptr, MMIO_WRITE), nullptr);
  EXPECT_EQ(mmioOpenA(nullptr, nullptr, MMIO_READ), nullptr);
  EXPECT_NE(mmioClose(nullptr, 0), 0u);
}

TEST_F(MmioTest, FormatRecordsHaveTheFileLayout) {
  // A 16-byte format body followed by a zero 2-byte extra size makes 18 bytes, and the fields must
  // come out in file order.
  std::string file = FmtBody(1, 2, 44100, 16) + U16(0);
  ASSERT_TRUE(OpenBytes(file));
  WAVEFORMATEX wfx;
  ASSERT_EQ(mmioRead(h_, reinterpret_cast<HPSTR>(&wfx), sizeof wfx), 18);
  EXPECT_EQ(wfx.wFormatTag, 1);
  EXPECT_EQ(wfx.nChannels, 2);
  EXPECT_EQ(wfx.nSamplesPerSec, 44100u);
  EXPECT_EQ(wfx.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(wfx.nBlockAlign, 4);
  EXPECT_EQ(wfx.wBitsPerSample, 16);
  // mmioFOURCC packs the first character into the lowest byte, so the constant matches the bytes
  // as they lie in a file.
  EXPECT_EQ(kFmt, 0x20746D66u);
}

}  // namespace
