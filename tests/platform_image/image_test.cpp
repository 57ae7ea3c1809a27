/*
 * Tests the image decoding entry points (DecodeImage, DetectImageFormat, LoadImageFile and
 * CheckImageHeader) against BMP, PNG and JPEG files that the testimg writers build in memory.
 * BmpCases and PngCases pair each file with its expected 0xAARRGGBB pixels, top row first, and
 * whether alpha is reported, and ExpectDecodes checks one such case. Other tests check that
 * loading from disk matches decoding the same bytes, that broken or oversized files fail with a
 * readable reason, that the header check and the full decode agree, and that random damage gives
 * either a consistent image or a failure. The case lists are rebuilt on every call, and some tests
 * pick entries by position, so reordering them changes what those tests exercise.
 */
#include "platform/gfx/image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <zlib.h>

#include "tests/platform_image/image_writers.h"
#include "tests/support/temp_dir.h"

using namespace testimg;

namespace {

// Worked strides: a 5-pixel row is 5 bits at 1 bpp, stored in 4 bytes, and 15 bytes at 24 bpp,
// stored in 16 bytes. There are 15 pixels in all.
constexpr int kW = 5, kH = 3;  // odd width: every row of every depth carries padding

// expected is compared element by element with img.pixels, and hasAlpha with img.hasAlpha.
struct Case {
  const char* name;
  Bytes file;
  std::vector<uint32_t> expected;
  bool hasAlpha;
};

// Widens a 5-bit channel to 8 bits by copying its top bits into the low bits, so the ends map
// exactly: 31 gives 248|7 = 255, 16 gives 128|4 = 132, and 0 stays 0.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// The 6-bit version of the same idea: 63 gives 252|3 = 255, and 32 gives 128|2 = 130.
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// The order matters: index 3 is the 24-bit bottom-up case, which other tests reuse as a known good
// file.
std::vector<Case> BmpCases() {
  std::vector<Case> cases;
  const size_t n = kW * kH;
  {
    BmpSpec s;
    s.bpp = 1;
    s.palette = {0x102030, 0xF0E0D0};
    std::vector<uint32_t> idx(n), exp(n);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // A checkerboard of the two palette entries, so neighbouring bits in each packed row
        // differ.
        idx[y * kW + x] = (x + y) % 2;
        // Palette entries carry no alpha, so the decoded pixel must be opaque.
        exp[y * kW + x] = 0xFF000000u | s.palette[idx[y * kW + x]];
      }
    cases.push_back({"palette 1 bit, bottom-up", WriteBmp(s, kW, kH, idx), exp, false});
  }
  {
    BmpSpec s;
    s.bpp = 4;
    s.topDown = true;
    // Declares a palette of 6 entries rather than the 16 that 4 bits could index. The writer
    // stores only these six, so the table is 24 bytes instead of 64.
    s.clrUsed = 6;
    s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF};
    std::vector<uint32_t> idx(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      // Stays within the six entries: i = 0, 1, 2, 3 give 1, 0, 5, 4.
      idx[i] = (i * 5 + 1) % 6;
      exp[i] = 0xFF000000u | s.palette[idx[i]];
    }
    cases.push_back({"palette 4 bit, short palette, top-down", WriteBmp(s, kW, kH, idx), exp, false});
  }
  {
    BmpSpec s;
    s.bpp = 8;
    // 256 distinct entries: red is i, green is 255 - i and blue is i/2, so i = 10 gives 0x0AF505.
    for (uint32_t i = 0; i < 256; ++i) s.palette.push_back(i << 16 | (255 - i) << 8 | i / 2);
    std::vector<uint32_t> idx(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      // 37 and 256 share no factor, so the 15 indices are distinct and spread out: i = 0 gives 11
      // and i = 14 gives 529 % 256 = 17.
      idx[i] = (i * 37 + 11) % 256;
      exp[i] = 0xFF000000u | s.palette[idx[i]];
    }
    cases.push_back({"palette 8 bit, full palette", WriteBmp(s, kW, kH, idx), exp, false});
  }
  // bpp keeps its default of 24 here. Both row orders are checked.
  for (bool topDown : {false, true}) {
    BmpSpec s;
    s.topDown = topDown;
    std::vector<uint32_t> px(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      // An arbitrary colour per pixel, masked to the three bytes a 24-bit pixel stores.
      px[i] = static_cast<uint32_t>(i * 0x0B1733 + 0x405060) & 0xFFFFFF;
      exp[i] = 0xFF000000u | px[i];
    }
    cases.push_back({topDown ? "24 bit, top-down" : "24 bit, bottom-up", WriteBmp(s, kW, kH, px), exp, false});
  }
  {
    BmpSpec s;
    s.bpp = 32;
    std::vector<uint32_t> px(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      // The fourth byte is set to 0x12, not 0xFF, so a decoder that took it as alpha would not
      // produce the expected opaque pixel.
      px[i] = 0x12000000u | (static_cast<uint32_t>(i * 0x030507) & 0xFFFFFF);
      exp[i] = 0xFF000000u | (px[i] & 0xFFFFFF);
    }
    cases.push_back({"32 bit plain: fourth byte is padding", WriteBmp(s, kW, kH, px), exp, false});
  }
  // 5-bit samples at both ends, the middle and the neighbours of the ends, to exercise Expand5 at
  // its edges.
  const uint32_t fives[] = {0, 31, 16, 1, 30};
  {
    BmpSpec s;
    s.bpp = 16;
    std::vector<uint32_t> px(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      // Different offsets into fives give each channel of a pixel a different value.
      const uint32_t r = fives[i % 5], g = fives[(i + 1) % 5], b = fives[(i + 3) % 5];
      // Plain 16-bit words are 5-5-5 with red at bit 10; the top bit is left zero.
      px[i] = r << 10 | g << 5 | b;
      exp[i] = 0xFF000000u | Expand5(r) << 16 | Expand5(g) << 8 | Expand5(b);
    }
    cases.push_back({"16 bit plain 5-5-5", WriteBmp(s, kW, kH, px), exp, false});
  }
  {
    BmpSpec s;
    s.bpp = 16;
    // Compression 3 means bit fields. With the default 40-byte header, the writer stores the masks
    // right after the header.
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
    const uint32_t sixes[] = {0, 63, 32, 1, 62};
    std::vector<uint32_t> px(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      // Green takes the 6-bit samples, offset so that no two channels of a pixel line up.
      const uint32_t r = fives[i % 5], g = sixes[(i + 2) % 5], b = fives[(i + 4) % 5];
      px[i] = r << 11 | g << 5 | b;
      exp[i] = 0xFF000000u | Expand5(r) << 16 | Expand6(g) << 8 | Expand5(b);
    }
    cases.push_back({"16 bit fields 5-6-5", WriteBmp(s, kW, kH, px), exp, false});
  }
  {
    BmpSpec s;
    s.bpp = 32;
    s.compression = 3;
    // A 108-byte header holds all four masks inside it. The alpha mask makes the decoder report
    // alpha, so the expected pixels are the raw words.
    s.headerSize = 108;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::vector<uint32_t> px(n);
    // Alpha varies per pixel: i = 1 gives 0x11223344 + 0x00808080 = 0x11A2B3C4.
    for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint32_t>(i * 0x11223344u + 0x00808080u);
    cases.push_back({"32 bit fields with alpha, V4 header", WriteBmp(s, kW, kH, px), px, true});
  }
  {
    BmpSpec s;
    s.bpp = 32;
    s.compression = 3;
    // The masks are reversed: red sits in the low byte and blue in the third.
    s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    std::vector<uint32_t> px(n), exp(n);
    for (size_t i = 0; i < n; ++i) {
      px[i] = static_cast<uint32_t>(i * 0x00102030u + 0x00010203u) & 0xFFFFFF;
      // Swaps the outer bytes: i = 0 stores 0x010203, which decodes as red 0x03, green 0x02, blue
      // 0x01, giving 0xFF030201.
      exp[i] = 0xFF000000u | (px[i] & 0xFF) << 16 | (px[i] & 0xFF00) | (px[i] >> 16);
    }
    cases.push_back({"32 bit fields, masks after the header, blue-green-red", WriteBmp(s, kW, kH, px), exp, false});
  }
  return cases;
}

std::vector<Case> PngCases() {
  std::vector<Case> cases;
  // A 4x3 picture. Index 0 of the result (RGBA 8 bit) is reused elsewhere as a known good PNG.
  const int w = 4, h = 3;
  std::vector<uint32_t> argb(w * h);
  // Distinct values with varying alpha, so an alpha or channel mix-up shows up.
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<uint32_t>(i * 0x15263748u + 0x0A0B0C0Du);
  cases.push_back({"RGBA 8 bit", WriteRgbaPng(w, h, argb), argb, true});

  // Builds each row by calling put for x from left to right. put both appends the file's sample
  // bytes and fills exp for that pixel.
  auto rows = [&](int bytesPerPixel, const std::function<void(Bytes&, int, int)>& put) {
    std::vector<Bytes> r(h);
    for (int y = 0; y < h; ++y) {
      r[y].reserve(w * bytesPerPixel);
      for (int x = 0; x < w; ++x) put(r[y], x, y);
    }
    return r;
  };
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_RGB;
    // Adam7 interlacing. The rows are still given in plain top-to-bottom order.
    s.interlace = true;
    std::vector<uint32_t> exp(w * h);
    auto r = rows(3, [&](Bytes& b, int x, int y) {
      const uint32_t c = argb[y * w + x];
      b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
      exp[y * w + x] = 0xFF000000u | (c & 0xFFFFFF);
    });
    cases.push_back({"RGB 8 bit, interlaced", WritePng(s, w, h, r), exp, false});
  }
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_RGB;
    // 16-bit samples take two big-endian bytes each, 6 bytes per RGB pixel.
    s.depth = 16;
    std::vector<uint32_t> exp(w * h);
    auto r = rows(6, [&](Bytes& b, int x, int y) {
      const uint32_t c = argb[y * w + x];
      for (int k = 2; k >= 0; --k) {
        const uint8_t v = uint8_t(c >> (8 * k));
        b.insert(b.end(), {v, v});  // v * 257: the same 8-bit value however the low byte is dropped
      }
      exp[y * w + x] = 0xFF000000u | (c & 0xFFFFFF);
    });
    cases.push_back({"RGB 16 bit", WritePng(s, w, h, r), exp, false});
  }
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{255, 0, 255}, {10, 20, 30}, {200, 100, 50}};
    // tRNS covers only the first two entries (alpha 0 and 128). The third entry has no tRNS alpha
    // and so decodes opaque.
    s.trnsAlpha = {0, 128};
    std::vector<uint32_t> exp(w * h);
    auto r = rows(1, [&](Bytes& b, int x, int y) {
      const int i = (x + y) % 3;
      b.push_back(uint8_t(i));
      const png_color& c = s.palette[i];
      const uint32_t a = i < 2 ? s.trnsAlpha[i] : 255;
      exp[y * w + x] = a << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
    });
    cases.push_back({"palette 8 bit with transparency", WritePng(s, w, h, r), exp, true});
  }
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    // At 2 bits, four pixels share one byte, leftmost in the high bits. With w = 4, each row is
    // exactly one byte.
    s.depth = 2;
    s.palette = {{1, 2, 3}, {40, 50, 60}, {70, 80, 90}, {250, 240, 230}};
    std::vector<uint32_t> exp(w * h);
    // One zeroed byte per row, filled bit by bit below.
    std::vector<Bytes> r(h, Bytes(1, 0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = (x * 3 + y) % 4;
        // x = 0 shifts by 6 and x = 3 by 0. Row 0 takes indices 0, 3, 2, 1, giving 0b00111001.
        r[y][0] |= uint8_t(i << (6 - 2 * x));
        exp[y * w + x] = 0xFF000000u | uint32_t(s.palette[i].red) << 16 | uint32_t(s.palette[i].green) << 8 |
                         s.palette[i].blue;
      }
    cases.push_back({"palette 2 bit", WritePng(s, w, h, r), exp, false});
  }
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.trnsGrey = true;
    // With tRNS for grey, every sample equal to 77 decodes fully transparent.
    s.trnsGreyValue = 77;
    std::vector<uint32_t> exp(w * h);
    auto r = rows(1, [&](Bytes& b, int x, int y) {
      // Pixels where x + y is odd are 77. The rest are 30x + 7y, which in this 4x3 grid gives 0,
      // 37, 60, 14, 97 and 74, never 77.
      const uint8_t g = (x + y) % 2 ? 77 : uint8_t(30 * x + 7 * y);
      b.push_back(g);
      // A transparent pixel keeps its grey in RGB; only alpha drops to 0.
      exp[y * w + x] = (g == 77 ? 0u : 0xFF000000u) | uint32_t(g) * 0x010101u;
    });
    cases.push_back({"grey 8 bit with a transparent grey", WritePng(s, w, h, r), exp, true});
  }
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    // At 1 bit, eight pixels fit in a byte, leftmost at bit 7. Four pixels use the top half.
    s.depth = 1;
    std::vector<uint32_t> exp(w * h);
    std::vector<Bytes> r(h, Bytes(1, 0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int bit = (x ^ y) & 1;
        r[y][0] |= uint8_t(bit << (7 - x));
        exp[y * w + x] = bit ? 0xFFFFFFFFu : 0xFF000000u;
      }
    cases.push_back({"grey 1 bit", WritePng(s, w, h, r), exp, false});
  }
  {
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    std::vector<uint32_t> exp(w * h);
    auto r = rows(2, [&](Bytes& b, int x, int y) {
      // Alpha falls 255, 195, 135, 75 across a row. Grey stays within 0 to 160, so neither wraps.
      const uint8_t g = uint8_t(20 * x + 50 * y), a = uint8_t(255 - 60 * x);
      b.insert(b.end(), {g, a});
      exp[y * w + x] = uint32_t(a) << 24 | uint32_t(g) * 0x010101u;
    });
    cases.push_back({"grey and alpha 8 bit", WritePng(s, w, h, r), exp, true});
  }
  return cases;
}

// An ASSERT failure returns only from this helper, so the remaining cases in the caller's loop
// still run. SCOPED_TRACE labels each failure with the case name.
void ExpectDecodes(const Case& c) {
  SCOPED_TRACE(c.name);
  Image img;
  std::string error;
  ASSERT_TRUE(DecodeImage(c.file.data(), c.file.size(), &img, &error)) << error;
  EXPECT_EQ(img.hasAlpha, c.hasAlpha);
  ASSERT_EQ(img.pixels.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(img.pixels[i], c.expected[i]) << "pixel " << i;
}

// Four flat 16x16 quadrants, numbered q = x/16 + 2*(y/16): top-left 0, top-right 1, bottom-left 2,
// bottom-right 3. Grey levels are 40, 100, 160 and 220. Flat areas keep the lossy coding close to
// the source away from the edges.
Bytes JpegFile(bool grey, int w = 32, int h = 32, bool progressive = false) {
  std::vector<uint32_t> px(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int q = (x / 16) + 2 * (y / 16);
      static const uint32_t colours[4] = {0xE02010, 0x20C040, 0x3040D0, 0xF0F0F0};
      px[y * w + x] = grey ? uint32_t(40 + 60 * q) : colours[q];
    }
  return WriteJpeg(w, h, px, grey, progressive);
}

}  // namespace

TEST(ImageDecode, BmpLayoutsAndDepths) {
  for (const Case& c : BmpCases()) ExpectDecodes(c);
}

TEST(ImageDecode, PngColourTypes) {
  for (const Case& c : PngCases()) ExpectDecodes(c);
}

TEST(ImageDecode, JpegGreyAndColour) {
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    const Bytes file = JpegFile(grey);
    Image img;
    std::string error;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &img, &error)) << error;
    ASSERT_EQ(img.width, 32u);
    ASSERT_EQ(img.height, 32u);
    EXPECT_FALSE(img.hasAlpha);
    // Centres of the four flat quadrants, allowing for the lossy coding.
    const uint32_t colours[4] = {0xE02010, 0x20C040, 0x3040D0, 0xF0F0F0};
    for (int q = 0; q < 4; ++q) {
      // Samples the centre of quadrant q. For q = 3 that is (24, 24).
      const uint32_t got = img.At(8 + 16 * (q % 2), 8 + 16 * (q / 2));
      EXPECT_EQ(got >> 24, 0xFFu);
      for (int k = 0; k < 3; ++k) {
        // k = 0 is blue, 1 green and 2 red. Grey expects the same level in all three channels.
        const int want = grey ? 40 + 60 * q : int((colours[q] >> (8 * k)) & 0xFF);
        EXPECT_NEAR(int((got >> (8 * k)) & 0xFF), want, 4) << "quadrant " << q << " channel " << k;
      }
    }
  }
}

TEST(ImageDecode, JpegStrayBytesBeforeAMarkerLoseNothing) {
  const Bytes clean = JpegFile(false);
  Bytes stray = clean;
  // Between the first segment after the start marker and the next marker.
  ASSERT_EQ(stray[2], 0xFF);
  // Bytes 4-5 are the big-endian length of the segment that starts at byte 2. The length counts
  // its own two bytes, so 4 + length is the offset of the next marker.
  const size_t next = 4 + (size_t(stray[4]) << 8 | stray[5]);
  // Three bytes with no 0xFF go where a marker is expected. The decode must still match the clean
  // file pixel for pixel.
  stray.insert(stray.begin() + next, {0x12, 0x34, 0x56});
  Image a, b;
  std::string error;
  ASSERT_TRUE(DecodeImage(clean.data(), clean.size(), &a, &error)) << error;
  ASSERT_TRUE(DecodeImage(stray.data(), stray.size(), &b, &error)) << error;
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST(ImageDecode, FormatComesFromContentNotName) {
  // A PNG stored under a .bmp name loads as PNG, by its signature.
  const Bytes png = PngCases()[0].file;
  // The format comes from the leading signature, regardless of the .bmp name used below.
  EXPECT_EQ(DetectImageFormat(png.data(), png.size()), ImageFormat::Png);
  const TempDir dir("image_test");
  const std::string path = dir.File("png_named.bmp");
  ASSERT_TRUE(WriteFile(path, png));
  Image img;
  std::string error;
  EXPECT_TRUE(LoadImageFile(path, &img, &error)) << error;
  EXPECT_EQ(img.width, 4u);
  // With the file gone, the load must fail with "cannot open" and leave img empty, even though img
  // holds the earlier decode.
  std::remove(path.c_str());
  EXPECT_FALSE(LoadImageFile(path, &img, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_TRUE(img.pixels.empty());
}

// Files read from disk decode as the same bytes in memory do: small ones, big ones (read whole into large
// pages) and empty ones, whose reason is the decoder's.
TEST(ImageDecode, FilesReadWholeDecodeAsTheirBytes) {
  const TempDir dir("image_test");
  // 1024 pixels at 24 bpp is a 3072-byte row with no padding, so 700 rows come to 2,150,400 bytes
  // of pixels.
  std::vector<uint32_t> px(size_t(1024) * 700);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::vector<uint32_t> argb(size_t(900) * 800);
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<uint32_t>(i * 40503u + 7);
  struct FileCase {
    const char* name;
    Bytes bytes;
  };
  const std::vector<FileCase> files = {
      {"small.bmp", BmpCases()[3].file},
      {"big.bmp", WriteBmp(BmpSpec{}, 1024, 700, px)},  // 2.1 MB
      {"big.png", WriteRgbaPng(900, 800, argb)},
      {"empty.png", {}},
  };
  for (const FileCase& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir.File(f.name);
    // Creates a zero-length file on disk, so the load path meets an empty file.
    if (f.bytes.empty()) {
      std::FILE* empty = std::fopen(path.c_str(), "wb");
      ASSERT_NE(empty, nullptr);
      std::fclose(empty);
    } else {
      ASSERT_TRUE(WriteFile(path, f.bytes));
    }
    Image fromFile, fromBytes;
    std::string fileError, bytesError;
    // The in-memory decode is the reference. The file load must agree on success, on the error
    // text (even when both fail, as for the empty file) and on every field.
    const bool ok = DecodeImage(f.bytes.data(), f.bytes.size(), &fromBytes, &bytesError);
    EXPECT_EQ(LoadImageFile(path, &fromFile, &fileError), ok);
    EXPECT_EQ(fileError, bytesError);
    EXPECT_EQ(fromFile.width, fromBytes.width);
    EXPECT_EQ(fromFile.height, fromBytes.height);
    EXPECT_EQ(fromFile.hasAlpha, fromBytes.hasAlpha);
    EXPECT_TRUE(fromFile.pixels == fromBytes.pixels);
  }
}

TEST(ImageDecode, BadFilesFailWithAReason) {
  // Compression 1 is run-length coding, which the decoder is expected to reject with "run-length".
  BmpSpec rle;
  rle.bpp = 8;
  rle.compression = 1;
  rle.palette.assign(256, 0);
  const Bytes good = BmpCases()[3].file;  // 24 bit
  // Overwrites a 4-byte little-endian BMP field: 10 is the pixel offset, 14 the header size, 18
  // the width and 22 the height.
  auto patched = [&](size_t off, uint32_t v) {
    Bytes b = good;
    for (int k = 0; k < 4; ++k) b[off + k] = uint8_t(v >> (8 * k));
    return b;
  };
  Bytes bigPng = PngCases()[0].file;
  // Bytes 16-19 are the big-endian IHDR width, here 0x2328 = 9000. FixPngCrcs then makes the
  // checksum match again, so the size check is what refuses the file.
  bigPng[16] = 0;
  bigPng[17] = 0;
  bigPng[18] = 0x23;
  bigPng[19] = 0x28;  // width 9000
  FixPngCrcs(bigPng);
  const Bytes png = PngCases()[0].file;
  const Bytes jpeg = JpegFile(false);

  struct Bad {
    const char* name;
    Bytes file;
    const char* why;  // part of the message
  };
  // Empty and unrecognised input both report "not a BMP".
  const std::vector<Bad> bad = {
      {"empty", {}, "not a BMP"},
      {"unknown format", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a BMP"},
      {"run-length BMP", WriteBmp(rle, 4, 2, std::vector<uint32_t>(8, 0)), "run-length"},
      {"BMP cut inside its header", Bytes(good.begin(), good.begin() + 30), "too short"},
      {"BMP pixel data cut short", Bytes(good.begin(), good.end() - 3), "past the end"},
      {"BMP pixel offset past the end", patched(10, 0xFFFFFFF0u), "past the end"},
      {"BMP 9000 pixels wide", patched(18, 9000), "4096 pixels on a side"},
      {"BMP most negative height", patched(22, 0x80000000u), "size"},
      {"BMP old 12-byte header", patched(14, 12), "header size"},
      {"BMP alpha mask past a 54-byte header", AlphaMaskPastHeaderBmp(), "alpha mask"},
      {"BMP 2 bits per pixel", [&] { Bytes b = good; b[28] = 2; return b; }(), "bit depth"},
      {"PNG 9000 pixels wide", bigPng, "4096 pixels on a side"},
      {"PNG cut in half", Bytes(png.begin(), png.begin() + png.size() / 2), "PNG"},
      {"PNG with a damaged checksum", [&] { Bytes b = png; b[30] ^= 0x40; return b; }(), "PNG"},
      {"JPEG cut in half", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "JPEG"},
      {"JPEG header only", Bytes(jpeg.begin(), jpeg.begin() + 4), "JPEG"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    Image img;
    // The image starts with junk, so each failure must also reset width and pixels.
    img.width = 7;
    img.pixels.assign(3, 1);
    std::string error;
    EXPECT_FALSE(DecodeImage(b.file.data(), b.file.size(), &img, &error));
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
    EXPECT_EQ(img.width, 0u);
    EXPECT_TRUE(img.pixels.empty());
  }
}

// A header claiming more than the game takes, or more than its file could hold, is refused by the header
// check, the same reason DecodeImage gives: nothing is allocated for the claimed size. Unchecked, a 45-byte
// PNG cost 184 MB and a 1.4 KB progressive JPEG 418 MB before their refusal.
TEST(ImageDecode, HeadersClaimingMoreThanTheGameTakesOrTheFileHoldsAreRefusedFirst) {
  const Bytes progressive = JpegFile(false, 32, 32, true);
  const Bytes baseline = JpegFile(true);
  Bytes squareBmp = BmpCases()[3].file;
  // Sets width and height to 4096 each. That is within the per-side limit, but the total is over
  // the whole-picture limit named in the expected message.
  for (int k = 0; k < 4; ++k) squareBmp[18 + k] = squareBmp[22 + k] = uint8_t(4096u >> (8 * k));
  struct Claim {
    const char* name;
    Bytes file;
    const char* why;
  };
  const std::vector<Claim> claims = {
      {"45-byte PNG of 8192 x 8192", PngHeaderOnly(8192, 8192, 8, 6), "a 8192 x 8192 picture is larger than the game takes"},
      {"45-byte PNG of 4096 x 2048, one bit a pixel", PngHeaderOnly(4096, 2048, 1, 0),
       "a 4096 x 2048 picture cannot be held in 45 bytes"},
      {"progressive JPEG of 8192 x 8192", JpegClaiming(progressive, 8192, 8192), "larger than the game takes"},
      {"progressive JPEG of 4000 x 2000", JpegClaiming(progressive, 4000, 2000), "a 4000 x 2000 picture cannot be held in"},
      {"baseline JPEG of 4096 x 1024", JpegClaiming(baseline, 4096, 1024), "cannot be held in"},
      {"BMP of 4096 x 4096", squareBmp, "4096 pixels on a side, 8388608 in all"},
  };
  for (const Claim& c : claims) {
    SCOPED_TRACE(c.name);
    std::string headerError, decodeError;
    // The header check and the full decode must refuse with the same message, word for word.
    EXPECT_FALSE(CheckImageHeader(c.file.data(), c.file.size(), &headerError));
    EXPECT_NE(headerError.find(c.why), std::string::npos) << headerError;
    Image img;
    EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), &img, &decodeError));
    EXPECT_EQ(decodeError, headerError);
  }

  // Stray bytes before the frame header hide it from the check; the decoder finds it and the same limits hold
  // before it sizes anything.
  Bytes hidden = JpegClaiming(progressive, 8192, 8192);
  // Searches for the progressive frame marker 0xFF 0xC2 and inserts two bytes before it. The
  // header check then fails to find the frame and passes the file, while the decoder still refuses
  // the 8192 x 8192 claim.
  size_t frame = 2;
  while (frame + 1 < hidden.size() && !(hidden[frame] == 0xFF && hidden[frame + 1] == 0xC2)) ++frame;
  hidden.insert(hidden.begin() + frame, {0x00, 0x11});
  std::string error;
  EXPECT_TRUE(CheckImageHeader(hidden.data(), hidden.size(), &error));
  Image img;
  EXPECT_FALSE(DecodeImage(hidden.data(), hidden.size(), &img, &error));
  EXPECT_NE(error.find("larger than the game takes"), std::string::npos) << error;
}

// The claim's bound is deflate's best ratio, 1032 to 1, exactly: 45 bytes may hold rows of 45 x 1032 bytes
// (45 rows of 1031 grey pixels and their filter bytes), not a row more. A weaker bound would let files claim
// many times what they can hold.
TEST(ImageDecode, APngHeaderMayClaimUpToDeflatesBestRatioOfItsFile) {
  const Bytes inside = PngHeaderOnly(1031, 45, 8, 0), past = PngHeaderOnly(1031, 46, 8, 0);
  ASSERT_EQ(inside.size(), 45u);
  ASSERT_EQ(past.size(), 45u);
  std::string error;
  EXPECT_TRUE(CheckImageHeader(inside.data(), inside.size(), &error)) << error;
  Image img;
  // This decode fails for some other reason. The next line only checks that the size claim is not
  // that reason.
  EXPECT_FALSE(DecodeImage(inside.data(), inside.size(), &img, &error));  // it holds no rows at all
  EXPECT_EQ(error.find("cannot be held"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(CheckImageHeader(past.data(), past.size(), &error));
  // The message format is the format name, the claimed size and the file's length in bytes.
  EXPECT_EQ(error, "PNG: a 1031 x 46 picture cannot be held in 45 bytes");
}

// The bounds on what a file can hold are what its coding can reach at best, so the largest picture the game
// draws passes them even when it is one flat colour, compressed as far as it goes.
TEST(ImageDecode, TheLargestPictureInOneColourPassesTheChecks) {
  // 2048 x 1024 zero pixels, which in RGBA is transparent black. These should be the most
  // compressible files of that size.
  const std::vector<uint32_t> flat(size_t(2048) * 1024, 0);
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"PNG", WriteRgbaPng(2048, 1024, flat)},
      {"progressive grey JPEG", WriteJpeg(2048, 1024, flat, true, true)},
      {"baseline colour JPEG", WriteJpeg(2048, 1024, flat, false)},
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    std::string error;
    // Prints the file size on failure, to show how small the flat file became.
    EXPECT_TRUE(CheckImageHeader(file.data(), file.size(), &error)) << error << " (" << file.size() << " bytes)";
    Image img;
    EXPECT_TRUE(DecodeImage(file.data(), file.size(), &img, &error)) << error;
    EXPECT_EQ(img.width, 2048u);
  }
}

// Random damage to valid files of every kind: each decode either succeeds with a consistent image or fails
// with a reason, and never reads or writes outside its buffers (the sanitizer build checks that part).
TEST(ImageDecode, SurvivesRandomDamage) {
  std::vector<Bytes> seeds;
  for (const Case& c : BmpCases()) seeds.push_back(c.file);
  for (const Case& c : PngCases()) seeds.push_back(c.file);
  seeds.push_back(JpegFile(false));
  seeds.push_back(JpegFile(true, 16, 8));

  // A fixed seed makes every run apply the same damage, so a failure can be reproduced.
  std::mt19937 rng(20261214);
  // Boundary values for size and length fields: zero, one, the signed limits, all ones, and values
  // just past 8192 and at 16 bits.
  const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 8192, 8193, 0xFFFF};
  int succeeded = 0, failed = 0;
  for (int iter = 0; iter < 4000; ++iter) {
    // Seeds are used in turn, so each kind of file receives the same number of iterations.
    Bytes b = seeds[iter % seeds.size()];
    const int edits = 1 + int(rng() % 4);
    // Stops editing once a truncation has emptied the file, since at would then have no valid
    // position.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: b[at] = uint8_t(rng()); break;
        case 2: b.resize(at); break;
        case 3: b.insert(b.begin() + at, uint8_t(rng())); break;
        case 4: {
          const uint32_t v = extremes[rng() % 8];
          // Writes the value little-endian, clipped at the end of the buffer.
          for (size_t k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = uint8_t(v >> (8 * k));
          break;
        }
      }
    }
    // Half of the damaged PNGs get their checksums repaired, so the damage reaches the chunk
    // parsing instead of stopping at the CRC check.
    if (DetectImageFormat(b.data(), b.size()) == ImageFormat::Png && rng() % 2) FixPngCrcs(b);
    Image img;
    std::string error;
    if (DecodeImage(b.data(), b.size(), &img, &error)) {
      ++succeeded;
      ASSERT_GT(img.width, 0u);
      ASSERT_GT(img.height, 0u);
      ASSERT_LE(img.width, kMaxImageSide);
      ASSERT_LE(img.height, kMaxImageSide);
      // A successful decode must hold exactly width times height pixels, within the side limit.
      ASSERT_EQ(img.pixels.size(), size_t(img.width) * img.height);
    } else {
      ++failed;
      ASSERT_FALSE(error.empty());
      ASSERT_TRUE(img.pixels.empty());
    }
  }
  // Both outcomes must actually occur, or the damage is not reaching the decoders.
  std::printf("damage: %d decoded, %d refused\n", succeeded, failed);
  // 4000 iterations over 12 seeds. Each of the two thresholds asks that at least one outcome in
  // forty occurs.
  EXPECT_GT(succeeded, 100);
  EXPECT_GT(failed, 100);
}
