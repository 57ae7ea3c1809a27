/*
 * Works out how long a music file plays, in milliseconds. MPEG audio is timed by walking its frame
 * headers and adding each frame's samples over its sample rate. RIFF WAVE is timed from the PCM
 * format record and the size of the "data" chunk, both found through the mmio chunk calls.
 * MusicFileLengthMs reads the whole file first, and the first twelve bytes choose which of the two
 * ways is used.
 */
#include "platform/audio/music_length.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio/mmio.h"
#include "platform/core/file.h"

namespace {

// kbit/s by [MPEG 1 ? 0 : 1][layer - 1][index - 1]
constexpr uint16_t kBitrates[2][3][14] = {
    {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr uint32_t kRates[3] = {44100, 48000, 32000};

struct Frame {
  uint32_t bytes = 0;
  uint32_t samples = 0;
  uint32_t rate = 0;
};

bool ParseHeader(const uint8_t* p, Frame* f) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  int version = (p[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  int layerBits = (p[1] >> 1) & 3;
  int bitrateIndex = p[2] >> 4;
  int rateIndex = (p[2] >> 2) & 3;
  int padding = (p[2] >> 1) & 1;
  if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  int layer = 4 - layerBits;
  bool mpeg1 = version == 3;
  uint32_t bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex - 1] * 1000u;
  // MPEG 2 halves the table rate and MPEG 2.5 quarters it, so index 0 gives 22050 or 11025.
  f->rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  if (layer == 1) {
    f->samples = 384;
    f->bytes = (12 * bitrate / f->rate + padding) * 4;
  } else {
    f->samples = (layer == 3 && !mpeg1) ? 576 : 1152;
    // Example for MPEG 1 layer III at 128 kbit/s and 44100 Hz without padding: 1152 / 8 * 128000 /
    // 44100 = 417 bytes, after integer division.
    f->bytes = f->samples / 8 * bitrate / f->rate + padding;
  }
  // Keeps the walk moving forward, since the caller advances by f->bytes.
  return f->bytes >= 4;
}

}  // namespace

bool Mp3LengthMs(const uint8_t* data, size_t size, uint32_t* ms) {
  if (!data || !ms) return false;
  size_t pos = 0;
  if (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
    // The tag size is stored in four bytes of seven bits each; bytes 00 00 02 01 give 257, so
    // audio starts at 267, or at 277 when flag 0x10 adds a footer.
    size_t tag = (static_cast<size_t>(data[6] & 0x7F) << 21) | (static_cast<size_t>(data[7] & 0x7F) << 14) |
                 (static_cast<size_t>(data[8] & 0x7F) << 7) | static_cast<size_t>(data[9] & 0x7F);
    pos = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
  }
  double seconds = 0;
  bool any = false;
  while (pos + 4 <= size) {
    Frame f;
    if (!ParseHeader(data + pos, &f)) {
      // Not a frame header here, so the scan resynchronises one byte at a time.
      ++pos;
      continue;
    }
    any = true;
    seconds += static_cast<double>(f.samples) / f.rate;
    // A last frame cut short still counts in full; pos may run past size, which ends the loop.
    pos += f.bytes;
  }
  if (!any) return false;
  // Adds 0.5 to round to the nearest millisecond, and lengths beyond 32 bits are capped.
  double total = seconds * 1000.0 + 0.5;
  *ms = total >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  return true;
}

bool MusicFileLengthMs(const std::string& path, uint32_t* ms, std::string* error) {
  std::string bytes, why;
  if (!ReadGameFile(path, kMaxSoundFileBytes, &bytes, &why)) {
    if (error) *error = why;
    return false;
  }
  if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0) {
    HMMIO h = mmioOpenA(path.c_str(), nullptr, MMIO_READ);
    MMCKINFO riff, fmt, data;
    PCMWAVEFORMAT pcm;
    bool ok = h && mmioDescend(h, &riff, nullptr, 0) == 0;
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ok = ok && mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK) == 0 && fmt.cksize >= sizeof pcm &&
         mmioRead(h, reinterpret_cast<HPSTR>(&pcm), sizeof pcm) == sizeof pcm;
    // Reading the format leaves the position inside "fmt ", so the search goes back to just past
    // the form type and finds "data" before or after it.
    ok = ok && mmioSeek(h, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET) != -1;
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ok = ok && mmioDescend(h, &data, &riff, MMIO_FINDCHUNK) == 0 && pcm.wf.nAvgBytesPerSec > 0;
    if (h) mmioClose(h, 0);
    if (!ok) {
      if (error) *error = "a RIFF WAVE file without a PCM format and a data chunk";
      return false;
    }
    *ms = static_cast<uint32_t>((static_cast<uint64_t>(data.cksize) * 1000 + pcm.wf.nAvgBytesPerSec - 1) /
                                pcm.wf.nAvgBytesPerSec);
    return true;
  }
  if (Mp3LengthMs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ms)) return true;
  if (error) *error = "holds no MPEG audio frames";
  return false;
}
