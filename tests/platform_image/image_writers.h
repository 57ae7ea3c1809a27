// Small image files written by the tests themselves: BMP by hand, PNG with libpng, JPEG with libjpeg.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace testimg {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

struct BmpSpec {
  int bpp = 24;
  bool topDown = false;
  uint32_t compression = 0;          // 0 plain, 3 bit fields
  uint32_t headerSize = 40;          // 40, or 108 for masks inside the header
  std::vector<uint32_t> masks;       // r, g, b[, a] for bit fields
  std::vector<uint32_t> palette;     // 0x00RRGGBB entries for 1/4/8 bits
  uint32_t clrUsed = 0;
};

// Alpha bit fields (compression 6) in a 54-byte header, which holds only three masks: 68 bytes that end
// where a fourth mask would end if it were read from the header. The one pixel lies inside the header.
inline Bytes AlphaMaskPastHeaderBmp() {
  Bytes b = {'B', 'M'};
  Put32(b, 68);
  Put32(b, 0);
  Put32(b, 64);  // pixel offset
  Put32(b, 54);  // header size
  Put32(b, 1);
  Put32(b, 1);
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, 6);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) Put32(b, m);
  Put16(b, 0);
  return b;
}

// `values` are palette indices (1/4/8 bits), raw 16/32-bit words (bit fields, 16-bit plain, 32-bit plain)
// or 0xRRGGBB (24 bits), top row first.
inline Bytes WriteBmp(const BmpSpec& s, int w, int h, const std::vector<uint32_t>& values) {
  const uint32_t stride = ((w * s.bpp + 31) / 32) * 4;
  const bool masksAfter = s.compression == 3 && s.headerSize == 40;
  const uint32_t tableSize = (masksAfter ? 4 * static_cast<uint32_t>(s.masks.size()) : 0) +
                             4 * static_cast<uint32_t>(s.palette.size());
  const uint32_t off = 14 + s.headerSize + tableSize;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, off + stride * h);
  Put32(b, 0);
  Put32(b, off);
  Put32(b, s.headerSize);
  Put32(b, static_cast<uint32_t>(w));
  Put32(b, static_cast<uint32_t>(s.topDown ? -h : h));
  Put16(b, 1);
  Put16(b, s.bpp);
  Put32(b, s.compression);
  Put32(b, stride * h);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, s.clrUsed);
  Put32(b, 0);
  if (s.headerSize > 40) {
    for (size_t i = 0; i < 4; ++i) Put32(b, i < s.masks.size() ? s.masks[i] : 0);
    while (b.size() < 14 + s.headerSize) b.push_back(0);
  }
  if (masksAfter)
    for (uint32_t m : s.masks) Put32(b, m);
  for (uint32_t p : s.palette) Put32(b, p);
  for (int r = 0; r < h; ++r) {
    const int y = s.topDown ? r : h - 1 - r;
    Bytes row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = values[static_cast<size_t>(y) * w + x];
      if (s.bpp < 8) {
        const int bit = x * s.bpp;
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - s.bpp - bit % 8));
      } else {
        for (int k = 0; k < s.bpp / 8; ++k) row[x * (s.bpp / 8) + k] = (v >> (8 * k)) & 0xFF;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

struct PngSpec {
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int depth = 8;
  bool interlace = false;
  std::vector<png_color> palette;
  std::vector<uint8_t> trnsAlpha;  // palette alphas
  bool trnsGrey = false;
  uint16_t trnsGreyValue = 0;
};

inline void PngWriteBytes(png_structp p, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + n);
}
inline void PngFlush(png_structp) {}

// `rows`: raw sample bytes of each row in the file's layout (big-endian 16-bit samples, packed low depths).
inline Bytes WritePng(const PngSpec& s, int w, int h, const std::vector<Bytes>& rows) {
  Bytes out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return {};
  }
  png_set_write_fn(p, &out, PngWriteBytes, PngFlush);
  png_set_IHDR(p, info, w, h, s.depth, s.colourType, s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(p, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.trnsAlpha.empty())
    png_set_tRNS(p, info, s.trnsAlpha.data(), static_cast<int>(s.trnsAlpha.size()), nullptr);
  if (s.trnsGrey) {
    png_color_16 c{};
    c.gray = s.trnsGreyValue;
    png_set_tRNS(p, info, nullptr, 0, &c);
  }
  png_write_info(p, info);
  std::vector<png_bytep> ptrs;
  for (const Bytes& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(p, ptrs.data());
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  return out;
}

// 8-bit RGBA rows from 0xAARRGGBB pixels.
inline Bytes WriteRgbaPng(int w, int h, const std::vector<uint32_t>& argb) {
  std::vector<Bytes> rows(h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = argb[static_cast<size_t>(y) * w + x];
      rows[y].insert(rows[y].end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    }
  return WritePng(PngSpec{}, w, h, rows);
}

// JPEG at quality 100 from 0xRRGGBB pixels (grey: the low byte), baseline or progressive.
inline Bytes WriteJpeg(int w, int h, const std::vector<uint32_t>& rgb, bool grey, bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes line(static_cast<size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    const int y = c.next_scanline;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = rgb[static_cast<size_t>(y) * w + x];
      if (grey) {
        line[x] = v & 0xFF;
      } else {
        line[3 * x] = (v >> 16) & 0xFF;
        line[3 * x + 1] = (v >> 8) & 0xFF;
        line[3 * x + 2] = v & 0xFF;
      }
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

inline bool WriteFile(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// A file whose chunk checksums are right again after a change, so that the decoder looks past them.
inline void FixPngCrcs(Bytes& b) {
  size_t pos = 8;
  while (pos + 12 <= b.size()) {
    const uint32_t len = uint32_t(b[pos]) << 24 | b[pos + 1] << 16 | b[pos + 2] << 8 | b[pos + 3];
    if (len > b.size() - pos - 12) break;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + pos + 4, len + 4));
    for (int k = 0; k < 4; ++k) b[pos + 8 + len + k] = uint8_t(crc >> (24 - 8 * k));
    pos += 12 + len;
  }
}

// A PNG of nothing but its header and end: 45 bytes.
inline Bytes PngHeaderOnly(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
  // The rest of the header, its checksum, then the end chunk.
  const Bytes rest = {depth, colour, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0};
  b.insert(b.end(), rest.begin(), rest.end());
  FixPngCrcs(b);
  return b;
}

// The same JPEG claiming another size in its frame header; empty when it has none.
inline Bytes JpegClaiming(Bytes b, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 <= b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = uint8_t(h >> 8);
      b[i + 6] = uint8_t(h);
      b[i + 7] = uint8_t(w >> 8);
      b[i + 8] = uint8_t(w);
      return b;
    }
  }
  return {};
}

// The signature and header of `png`, then one chunk of `type` claiming `length` bytes of which the file
// holds only `held` (the file ends there): 44 bytes for a text chunk of four.
inline Bytes PngChunkClaiming(const Bytes& png, const char type[4], uint32_t length, const Bytes& held) {
  Bytes b(png.begin(), png.begin() + 33);
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(length >> (8 * k)));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), held.begin(), held.end());
  return b;
}

// The same JPEG with a marker segment right after its start that claims `length` bytes (of at most 65535),
// more than the rest of the file.
inline Bytes JpegMarkerClaiming(Bytes jpeg, uint8_t marker, uint16_t length) {
  const Bytes segment = {0xFF, marker, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

}  // namespace testimg
