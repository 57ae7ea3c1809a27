// Still images from BMP, PNG and JPEG files, decoded to 32-bit ARGB.
// The format is told by the file's first bytes, never by its name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

// Larger images are refused: the game's largest picture is 2048 x 1024, and a bogus header must not
// allocate gigabytes.
constexpr UINT kMaxImageSide = 4096;
constexpr size_t kMaxImagePixels = size_t{4096} * 2048;

struct Image {
  UINT width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first; A = FF where the file has no alpha
  bool hasAlpha = false;         // the file carries its own transparency (alpha channel or tRNS)

  uint32_t At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

enum class ImageFormat { Unknown, Bmp, Png, Jpeg };
ImageFormat DetectImageFormat(const uint8_t* data, size_t size);

// Checks what a file's header claims before anything is allocated for it: a size within the limits above,
// and no more pixels than its bytes could hold (a PNG's compressed rows, one bit per block of a JPEG's first
// scan, a BMP's rows). False with the reason otherwise; true for what it cannot tell (the decoder decides).
bool CheckImageHeader(const uint8_t* data, size_t size, std::string* error = nullptr);

// Decodes a whole file held in memory. On failure returns false, leaves *out empty and says why in *error.
bool DecodeImage(const uint8_t* data, size_t size, Image* out, std::string* error = nullptr);

// Reads a file by its game path (either separator, trailing dot ignored, case-insensitive fallback). The
// reason of a failure does not repeat the path.
bool LoadImageFile(std::string_view gamePath, Image* out, std::string* error = nullptr);
