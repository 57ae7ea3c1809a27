/*
 * Writes an ARGB picture as an 8-bit palette PNG. Palette builds the colour table by weighted
 * median cut over the picture's distinct colours. WritePng then maps each pixel to its nearest
 * table entry, remembering the index found for each distinct colour, and writes the rows one at a
 * time through libpng at compression level 9. Alpha plays no part in either step.
 */
#include "tools/shots/png_write.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

// Reduces a picture to at most 256 colours by median cut over its distinct colours, weighted by how often
// each occurs. The pictures are flat-shaded models on flat backgrounds, so 256 colours lose little and
// the files shrink to a fraction of true colour.
std::vector<uint32_t> Palette(const std::vector<uint32_t>& argb, size_t maxColors) {
  std::unordered_map<uint32_t, uint32_t> counts;
  // Alpha is masked off here, so pixels that differ only in alpha count as one colour.
  for (uint32_t c : argb) ++counts[c & 0xFFFFFF];
  struct Entry {
    uint32_t color, count;
  };
  std::vector<Entry> colors;
  colors.reserve(counts.size());
  // Each box is a contiguous range of this vector. Sorting one box's range later leaves every
  // other box's range intact.
  for (const auto& [c, n] : counts) colors.push_back({c, n});
  auto channel = [](uint32_t c, int ch) { return static_cast<int>((c >> (16 - 8 * ch)) & 0xFF); };
  struct Box {
    size_t begin, end;
  };
  // An empty picture gives one empty box, which the averaging loop skips, so the palette comes out
  // empty.
  std::vector<Box> boxes{{0, colors.size()}};
  while (boxes.size() < maxColors) {
    // Split the box with the widest channel range (weighted by its pixel count) at its weighted median.
    int best = -1, bestCh = 0;
    uint64_t bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // A box holding a single colour cannot be split.
      if (boxes[i].end - boxes[i].begin < 2) continue;
      uint64_t pixels = 0;
      int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (size_t k = boxes[i].begin; k < boxes[i].end; ++k) {
        pixels += colors[k].count;
        for (int ch = 0; ch < 3; ++ch) {
          lo[ch] = std::min(lo[ch], channel(colors[k].color, ch));
          hi[ch] = std::max(hi[ch], channel(colors[k].color, ch));
        }
      }
      for (int ch = 0; ch < 3; ++ch) {
        const uint64_t score = static_cast<uint64_t>(hi[ch] - lo[ch]) * pixels;
        // Every candidate has a positive score, because its range is above zero and each count is
        // at least 1. On equal scores the later box or channel wins.
        if (hi[ch] > lo[ch] && score >= bestScore) {
          bestScore = score;
          best = static_cast<int>(i);
          bestCh = ch;
        }
      }
    }
    // No box has two colours left that differ in any channel, so the palette stays smaller than
    // maxColors.
    if (best < 0) break;
    Box box = boxes[best];
    std::sort(colors.begin() + box.begin, colors.begin() + box.end, [&](const Entry& a, const Entry& b) {
      return channel(a.color, bestCh) < channel(b.color, bestCh);
    });
    uint64_t total = 0, run = 0;
    for (size_t k = box.begin; k < box.end; ++k) total += colors[k].count;
    // Worked example: sorted counts 1, 1, 2 give total 4. The run reaches 1 and then 2, where 2 *
    // 2 >= 4, so cut = begin + 2 and the halves are {1, 1} and {2}. Because k stops before the
    // last colour, both halves always keep at least one colour.
    size_t cut = box.begin + 1;
    for (size_t k = box.begin; k < box.end - 1; ++k) {
      run += colors[k].count;
      cut = k + 1;
      if (run * 2 >= total) break;
    }
    boxes[best] = {box.begin, cut};
    boxes.push_back({cut, box.end});
  }
  std::vector<uint32_t> palette;
  for (const Box& box : boxes) {
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (size_t k = box.begin; k < box.end; ++k) {
      for (int ch = 0; ch < 3; ++ch) sum[ch] += static_cast<uint64_t>(channel(colors[k].color, ch)) * colors[k].count;
      n += colors[k].count;
    }
    if (n == 0) continue;
    // Each palette entry is its box's count-weighted mean per channel, rounded to nearest.
    palette.push_back(static_cast<uint32_t>((sum[0] + n / 2) / n) << 16 | static_cast<uint32_t>((sum[1] + n / 2) / n) << 8 |
                      static_cast<uint32_t>((sum[2] + n / 2) / n));
  }
  return palette;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h, size_t maxColors) {
  const std::vector<uint32_t> palette = Palette(argb, maxColors);
  std::unordered_map<uint32_t, png_byte> nearest;
  auto indexOf = [&](uint32_t c) {
    c &= 0xFFFFFF;
    auto it = nearest.find(c);
    if (it != nearest.end()) return it->second;
    // Squared distance over the three channels. On a tie the lower palette index is kept.
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
      int d = 0;
      for (int shift : {0, 8, 16}) {
        const int e = static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((palette[i] >> shift) & 0xFF);
        d += e * e;
      }
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    nearest[c] = static_cast<png_byte>(best);
    return static_cast<png_byte>(best);
  };

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // When libpng reports an error it jumps back here, and the write struct and the file are
  // released before returning false.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(p, f);
  png_set_compression_level(p, 9);
  png_set_IHDR(p, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries(palette.size());
  for (size_t i = 0; i < palette.size(); ++i)
    entries[i] = {static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                  static_cast<png_byte>(palette[i])};
  png_set_PLTE(p, info, entries.data(), static_cast<int>(entries.size()));
  png_write_info(p, info);
  std::vector<png_byte> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[x] = indexOf(argb[static_cast<size_t>(y) * w + x]);
    png_write_row(p, row.data());
  }
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  // The result of fclose decides success, so a failed final flush is reported as a failure.
  return std::fclose(f) == 0;
}

