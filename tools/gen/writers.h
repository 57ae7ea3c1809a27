// File writers of the generator: our own BMP and WAV writers, PNG and JPEG through libpng/libjpeg,
// MP3 through libmp3lame with fixed settings.
#pragma once
#include <string>
#include <vector>

#include "tools/gen/common.h"

namespace gen {

void writeBMP(const fs::path& p, const Image& img);                 // 24-bit, bottom-up
void writePNG(const fs::path& p, const Image& img);                 // 8-bit RGBA
void writeJPEG(const fs::path& p, const Image& img, int quality);   // baseline RGB

// 16-bit PCM at 44100 Hz. `left` alone gives mono; with `right` stereo. Samples are in -1..1.
void writeWAV(const fs::path& p, const std::vector<float>& left, const std::vector<float>* right = nullptr);

// Encodes a stereo 44100 Hz track to MP3 (constant bit rate, no ID3 tag). Throws when the encoder fails.
void writeMP3(const fs::path& p, const std::vector<float>& left, const std::vector<float>& right);

}  // namespace gen
