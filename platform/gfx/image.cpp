#include "platform/gfx/image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "platform/core/file.h"
#include "platform/core/memory.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// ---------------------------------------------------------------- limits

bool SizeAllowed(const char* format, uint64_t w, uint64_t h, std::string* error) {
  if (w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels) return true;
  return Fail(error, std::string(format) + ": a " + std::to_string(w) + " x " + std::to_string(h) +
                         " picture is larger than the game takes (" + std::to_string(kMaxImageSide) +
                         " pixels on a side, " + std::to_string(kMaxImagePixels) + " in all)");
}

bool HeldByFile(const char* format, uint64_t w, uint64_t h, uint64_t leastBytes, size_t size, std::string* error) {
  if (leastBytes <= size) return true;
  return Fail(error, std::string(format) + ": a " + std::to_string(w) + " x " + std::to_string(h) +
                         " picture cannot be held in " + std::to_string(size) + " bytes");
}

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Deflate gives at most 1032 bytes for one byte of compressed data.
constexpr uint64_t kDeflateMaxRatio = 1032;

// The rows a PNG header announces, once inflated, bounded by what its file can hold.
bool PngClaimFits(const uint8_t* data, size_t size, std::string* error) {
  const uint32_t w = Be32(data + 16), h = Be32(data + 20);
  if (w == 0 || h == 0) return Fail(error, "PNG: bad image size");
  if (!SizeAllowed("PNG", w, h, error)) return false;
  static const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint8_t depth = data[24], colour = data[25];
  const uint64_t bits = static_cast<uint64_t>(depth) * (colour < 7 && kChannels[colour] ? kChannels[colour] : 1);
  const uint64_t rows = h * (1 + (w * bits + 7) / 8);
  return HeldByFile("PNG", w, h, (rows + kDeflateMaxRatio - 1) / kDeflateMaxRatio, size, error);
}

// Every 8 x 8 block of a JPEG's fullest component costs at least one Huffman code, one bit, in the first scan
// that reaches it. Arithmetic coding can spend less, so only the size limits hold for it.
bool JpegClaimFits(uint64_t w, uint64_t h, bool arithmetic, size_t size, std::string* error) {
  if (w == 0 || h == 0) return Fail(error, "JPEG: bad image size");
  if (!SizeAllowed("JPEG", w, h, error)) return false;
  return arithmetic || HeldByFile("JPEG", w, h, ((w + 7) / 8) * ((h + 7) / 8) / 8, size, error);
}

// Every chunk up to the end chunk lies in the file. libpng sets aside the length a chunk claims before it
// reads the chunk, so a 44-byte file whose text chunk claims 2 GB would cost 2 GB before it is found short.
bool PngChunksHeld(const uint8_t* data, size_t size, std::string* error) {
  for (size_t pos = 8; size - pos >= 8;) {
    const uint32_t length = Be32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (length > size - pos - 8) {
      const bool named = std::all_of(type, type + 4, [](uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
      return Fail(error, "PNG: the " + (named ? std::string(type, type + 4) : std::string("unnamed")) + " chunk claims " +
                             std::to_string(length) + " bytes, more than the " + std::to_string(size) +
                             "-byte file holds");
    }
    if (std::memcmp(type, "IEND", 4) == 0) break;
    pos += 8 + static_cast<size_t>(length);
    if (size - pos < 4) break;  // its checksum cut short: libpng says so
    pos += 4;
  }
  return true;
}

std::string JpegMarkerName(uint8_t marker) {
  if (marker >= 0xE0 && marker <= 0xEF) return "APP" + std::to_string(marker - 0xE0);
  if (marker == 0xFE) return "COM";
  if (marker == 0xC4) return "DHT";
  if (marker == 0xDB) return "DQT";
  if (marker == 0xDD) return "DRI";
  if (marker >= 0xC0 && marker <= 0xCF) return "SOF" + std::to_string(marker - 0xC0);
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("0xFF") + kHex[marker >> 4] + kHex[marker & 15];
}

// What the marker segments before a JPEG's first scan say: the frame size of its first SOF marker, nothing
// (they cannot be followed, or hold no frame), or a segment that claims more bytes than the file has left.
enum class JpegHeaders { Found, Unknown, Overrun };

JpegHeaders JpegFrameSize(const uint8_t* data, size_t size, uint32_t* w, uint32_t* h, bool* arithmetic,
                          std::string* error) {
  bool found = false;
  size_t i = 2;
  while (i + 4 <= size) {
    if (data[i] != 0xFF) break;
    const uint8_t marker = data[i + 1];
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9) break;
    const size_t length = Be16(data + i + 2);
    if (length < 2) break;
    if (length > size - i - 2) {
      Fail(error, "JPEG: the " + JpegMarkerName(marker) + " marker claims " + std::to_string(length) +
                      " bytes, more than the " + std::to_string(size - i - 2) + " left in the file");
      return JpegHeaders::Overrun;
    }
    if (marker == 0xDA) break;
    if (!found && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 8) break;
      *h = Be16(data + i + 5);
      *w = Be16(data + i + 7);
      *arithmetic = marker >= 0xC9;
      found = true;
    }
    i += 2 + length;
  }
  return found ? JpegHeaders::Found : JpegHeaders::Unknown;
}

// ---------------------------------------------------------------- memory

// `count` pixels of `fill`, in memory not yet touched before the advice.
void SizePixels(std::vector<uint32_t>* pixels, size_t count, uint32_t fill) {
  std::vector<uint32_t>().swap(*pixels);
  pixels->reserve(count);
  AdviseHugePages(pixels->data(), count * sizeof(uint32_t));
  pixels->assign(count, fill);
}

// ---------------------------------------------------------------- BMP

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One colour channel described by a bit mask: where it sits and how to widen it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1u)) ++shift;
    max = mask >> shift;
  }
  uint32_t Expand(uint32_t value, uint32_t absent) const {
    if (!mask) return absent;
    uint64_t v = (value & mask) >> shift;
    return static_cast<uint32_t>((v * 255u + max / 2) / max);
  }
};

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

bool DecodeBmp(const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (size < 14 + 40) return Fail(error, "BMP: file too short for its headers");
  const uint64_t offBits = Le32(data + 10);
  const uint32_t headerSize = Le32(data + 14);
  if (headerSize < 40 || headerSize > 1024)
    return Fail(error, std::string("BMP: unsupported header size ") + std::to_string(headerSize));
  if (14ull + headerSize > size) return Fail(error, "BMP: header runs past the end of the file");
  const uint8_t* h = data + 14;
  const int32_t width = static_cast<int32_t>(Le32(h + 4));
  const int32_t rawHeight = static_cast<int32_t>(Le32(h + 8));
  const uint16_t bpp = Le16(h + 14);
  const uint32_t compression = Le32(h + 16);
  const uint32_t clrUsed = Le32(h + 32);

  if (compression == kBiRle8 || compression == kBiRle4)
    return Fail(error, "BMP: run-length compressed images are not supported");
  if (compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields)
    return Fail(error, std::string("BMP: unsupported compression ") + std::to_string(compression));
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return Fail(error, "BMP: bad image size");
  const bool topDown = rawHeight < 0;
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t ht = static_cast<uint32_t>(topDown ? -rawHeight : rawHeight);
  if (!SizeAllowed("BMP", w, ht, error)) return false;

  const bool bitfields = compression != kBiRgb;
  if (bitfields && bpp != 16 && bpp != 32) return Fail(error, "BMP: bit fields need 16 or 32 bits per pixel");
  if (!bitfields && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Fail(error, std::string("BMP: unsupported bit depth ") + std::to_string(bpp));

  // Channel masks: inside a V2+ header, else right after a plain 40-byte header. A header long enough to
  // hold masks must hold every mask the compression asks for: the bytes after it are not masks.
  uint32_t masks[4] = {0, 0, 0, 0};
  uint64_t tableEnd = 14ull + headerSize;
  if (bitfields) {
    int count = compression == kBiAlphaBitfields ? 4 : 3;
    const uint8_t* m;
    if (headerSize >= 52) {
      m = h + 40;
      const int held = headerSize >= 56 ? 4 : 3;
      if (count > held)
        return Fail(error, std::string("BMP: a ") + std::to_string(headerSize) + "-byte header holds no alpha mask");
      count = held;
    } else {
      m = data + tableEnd;
      tableEnd += 4ull * count;
      if (tableEnd > size) return Fail(error, "BMP: colour masks run past the end of the file");
    }
    for (int i = 0; i < count; ++i) masks[i] = Le32(m + 4 * i);
  } else if (bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }

  uint32_t palette[256];
  uint32_t paletteSize = 0;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    paletteSize = clrUsed == 0 || clrUsed > full ? full : clrUsed;
    if (tableEnd + 4ull * paletteSize > size) return Fail(error, "BMP: palette runs past the end of the file");
    for (uint32_t i = 0; i < paletteSize; ++i) {
      const uint8_t* e = data + tableEnd + 4 * i;
      palette[i] = 0xFF000000u | static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
    }
  }

  const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  if (offBits > size || stride * ht > size - offBits) return Fail(error, "BMP: pixel data runs past the end of the file");

  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  const bool hasAlpha = bitfields && masks[3] != 0;
  out->width = w;
  out->height = ht;
  out->hasAlpha = hasAlpha;
  SizePixels(&out->pixels, static_cast<size_t>(w) * ht, 0);
  for (uint32_t row = 0; row < ht; ++row) {
    const uint8_t* src = data + offBits + stride * (topDown ? row : ht - 1 - row);
    uint32_t* dst = out->pixels.data() + static_cast<size_t>(row) * w;
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t argb;
      if (bpp <= 8) {
        const uint32_t bit = x * bpp;
        const uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past a short palette reads opaque black rather than memory that is not the palette.
        argb = index < paletteSize ? palette[index] : 0xFF000000u;
      } else if (bpp == 24) {
        const uint8_t* p = src + 3 * x;
        argb = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      } else if (bpp == 32 && !bitfields) {
        // The fourth byte of a plain 32-bit bitmap is padding, not alpha.
        argb = 0xFF000000u | (Le32(src + 4 * x) & 0x00FFFFFFu);
      } else {
        const uint32_t v = bpp == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
        argb = alpha.Expand(v, 255) << 24 | red.Expand(v, 0) << 16 | green.Expand(v, 0) << 8 | blue.Expand(v, 0);
      }
      dst[x] = argb;
    }
  }
  return true;
}

// ---------------------------------------------------------------- PNG

// The largest chunk read whole is a palette of 768 bytes; the rows stream through a small buffer.
constexpr png_alloc_size_t kMaxPngChunkBytes = 64 * 1024;

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char message[160];
};

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "file is truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}
void PngError(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", message);
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of lives here; it owns no objects with destructors.
void PngDecodeRows(png_structp png, png_infop info, Image* out, png_bytep* rows) {
  png_read_info(png, info);
  png_uint_32 w = 0, ht = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &w, &ht, &depth, &colour, nullptr, nullptr, nullptr);
  if (w == 0 || ht == 0 || w > kMaxImageSide || ht > kMaxImageSide) png_error(png, "bad image size");
  if (static_cast<size_t>(w) * ht != out->pixels.size()) png_error(png, "image size differs from its header");
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out->hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;

  // No gamma or colour management: samples go to the texture as stored.
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (trns) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // B, G, R, A in memory = 0xAARRGGBB little-endian
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row layout");

  out->width = w;
  out->height = ht;
  for (png_uint_32 y = 0; y < ht; ++y) rows[y] = reinterpret_cast<png_bytep>(out->pixels.data() + static_cast<size_t>(y) * w);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
}

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error) {
  PngSource src{data, size, 0, {0}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, PngError, PngWarning);
  if (!png) return Fail(error, "PNG: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail(error, "PNG: out of memory");
  }
  png_set_read_fn(png, &src, PngRead);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  // Only the chunks that make the pixels are read: text, profiles and the rest are stepped over unread
  // (nothing draws them), and no chunk may have more than this set aside for it.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);

  // The pixel and row buffers are sized from the header before decoding starts, by peeking at IHDR, so
  // that nothing needs allocating between setjmp and the end of decoding.
  // IHDR is the first chunk: signature (8), length (4), "IHDR" (4), width (4), height (4).
  if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Fail(error, "PNG: missing image header");
  }
  const uint32_t w = Be32(data + 16), ht = Be32(data + 20);
  if (!PngClaimFits(data, size, error)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  std::unique_ptr<png_bytep[]> rows(new png_bytep[ht]);
  SizePixels(&out->pixels, static_cast<size_t>(w) * ht, 0);

  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *out = Image{};
    return Fail(error, std::string("PNG: ") + src.message);
  }
  PngDecodeRows(png, info, out, rows.get());
  png_destroy_read_struct(&png, &info, nullptr);
  if (out->width != w || out->height != ht) {
    *out = Image{};
    return Fail(error, "PNG: header changed while reading");
  }
  return true;
}

// ---------------------------------------------------------------- JPEG

// Room for the coefficients of the largest progressive colour picture taken, 2 bytes a sample.
constexpr long kMaxJpegDecoderBytes = static_cast<long>(kMaxImagePixels * 3 * 2 + (size_t{16} << 20));

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool corrupt;
};

void JpegExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  longjmp(err->jump, 1);
}
void JpegMessage(j_common_ptr cinfo, int level) {
  // Level -1 is a warning about damaged data (truncated or bad entropy codes): the decoder would go on with
  // grey filler, but a damaged picture is a failed load, not a silently wrong texture. Stray bytes between
  // markers lose nothing and are let through.
  if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (!err->corrupt) cinfo->err->format_message(cinfo, err->message);
    err->corrupt = true;
  }
}

// Everything libjpeg may jump out of lives here; it owns no objects with destructors.
void JpegDecodeRows(jpeg_decompress_struct* cinfo, Image* out, uint8_t* line, std::vector<uint32_t>* pixels) {
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION y = cinfo->output_scanline;
    JSAMPROW row = line;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
    uint32_t* dst = pixels->data() + static_cast<size_t>(y) * out->width;
    for (UINT x = 0; x < out->width; ++x) {
      const uint8_t* p = line + 3 * x;
      dst[x] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  }
  jpeg_finish_decompress(cinfo);
}

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegExit;
  err.mgr.emit_message = JpegMessage;
  jpeg_create_decompress(&cinfo);
  // The decoder's own buffers (a progressive picture keeps all its coefficients) stay within this.
  cinfo.mem->max_memory_to_use = kMaxJpegDecoderBytes;

  // Allocated before setjmp so that a jump out of the decoder finds it intact.
  std::unique_ptr<uint8_t[]> line(new uint8_t[static_cast<size_t>(kMaxImageSide) * 3]);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *out = Image{};
    return Fail(error, std::string("JPEG: ") + err.message);
  }
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Checked again on the header the decoder found: it steps over stray bytes that the check before it does not.
  if (!JpegClaimFits(cinfo.image_width, cinfo.image_height, cinfo.arith_code != 0, size, error)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cinfo.num_components != 1 && cinfo.num_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(error, "JPEG: only grey and colour images are supported");
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(error, "JPEG: unexpected output layout");
  }
  out->width = cinfo.output_width;
  out->height = cinfo.output_height;
  out->hasAlpha = false;
  SizePixels(&out->pixels, static_cast<size_t>(out->width) * out->height, 0xFF000000u);
  JpegDecodeRows(&cinfo, out, line.get(), &out->pixels);
  jpeg_destroy_decompress(&cinfo);
  if (err.corrupt) {
    *out = Image{};
    return Fail(error, std::string("JPEG: damaged data: ") + err.message);
  }
  return true;
}

}  // namespace

ImageFormat DetectImageFormat(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data) return ImageFormat::Unknown;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
  return ImageFormat::Unknown;
}

bool CheckImageHeader(const uint8_t* data, size_t size, std::string* error) {
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::Png:
      if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return true;
      return PngClaimFits(data, size, error) && PngChunksHeld(data, size, error);
    case ImageFormat::Jpeg: {
      uint32_t w = 0, h = 0;
      bool arithmetic = false;
      switch (JpegFrameSize(data, size, &w, &h, &arithmetic, error)) {
        case JpegHeaders::Found: return JpegClaimFits(w, h, arithmetic, size, error);
        case JpegHeaders::Unknown: return true;
        case JpegHeaders::Overrun: return false;
      }
      return true;
    }
    case ImageFormat::Bmp: {
      if (size < 26) return true;
      const int32_t w = static_cast<int32_t>(Le32(data + 18)), h = static_cast<int32_t>(Le32(data + 22));
      return w <= 0 || h == 0 || h == INT32_MIN || SizeAllowed("BMP", static_cast<uint32_t>(w), h < 0 ? -static_cast<int64_t>(h) : h, error);
    }
    case ImageFormat::Unknown: return true;
  }
  return true;
}

bool DecodeImage(const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (!out) return Fail(error, "no image to decode into");
  *out = Image{};
  if (!CheckImageHeader(data, size, error)) return false;
  bool ok = false;
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::Bmp: ok = DecodeBmp(data, size, out, error); break;
    case ImageFormat::Png: ok = DecodePng(data, size, out, error); break;
    case ImageFormat::Jpeg: ok = DecodeJpeg(data, size, out, error); break;
    case ImageFormat::Unknown: return Fail(error, "not a BMP, PNG or JPEG image");
  }
  if (!ok) *out = Image{};
  return ok;
}

bool LoadImageFile(std::string_view gamePath, Image* out, std::string* error) {
  if (!out) return Fail(error, "no image to decode into");
  *out = Image{};
  std::string bytes;
  if (!ReadGameFile(gamePath, kMaxPictureFileBytes, &bytes, error)) return false;
  return DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}
