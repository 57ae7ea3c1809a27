/*
 * Renders soft-edged shapes and text into a float layer with straight alpha, then writes that
 * layer into an ARGB picture. Every shape goes through `shape`. It samples a 4 x 4 grid inside
 * each pixel of the clipped bounding box and blends the colour "over" the pixel, with alpha scaled
 * by coverage. Text gets glyphs from a single FreeType face that every canvas shares. Glyphs are
 * cached by code point, integer pixel size and bold, so `openFont` must succeed before any
 * `measure` or `text` call. `paste` is the last step: it turns transparent texels into the key
 * colour and keeps opaque art away from that key.
 */
#include "tools/gen/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <stdexcept>

namespace gen {

namespace {

// One rendered glyph. `cov` holds w*h coverage bytes row by row. `left` is the bitmap's offset
// from the pen and `top` is its height above the baseline. When the face cannot load the
// character, the glyph stays empty, so it draws nothing and advances 0.
struct Glyph {
  int w = 0, h = 0, left = 0, top = 0;
  float advance = 0;
  std::vector<uint8_t> cov;
};

struct Font {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::map<std::tuple<uint32_t, int, bool>, Glyph> cache;
  // A picture without its words is worse than no picture: a face that does not open stops the generator.
  void open(const fs::path& file) {
    // The library starts once, on first use. Reopening frees the previous face before loading the
    // new one.
    if (!lib && FT_Init_FreeType(&lib)) throw std::runtime_error("cannot start FreeType");
    if (face) FT_Done_Face(face);
    face = nullptr;
    // The face is reset to null on failure, so a later `get` throws instead of using a face that
    // half opened.
    if (FT_New_Face(lib, file.c_str(), 0, &face)) {
      face = nullptr;
      throw std::runtime_error(std::string("font \"") + file.string() +
                               "\": cannot be opened (install fonts-ipafont-gothic)");
    }
  }
  // Returns a reference into the std::map cache. Map references survive later inserts, so `text`
  // can hold one glyph while others are loaded.
  const Glyph& get(uint32_t cp, int size, bool bold) {
    auto key = std::make_tuple(cp, size, bold);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Glyph g;
    if (!face) throw std::logic_error("text drawn before a font was opened");
    // The size is set before every load because cache entries of every size share this one face.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    // NO_BITMAP forces an outline so that emboldening can apply. A failed load still caches the
    // empty glyph.
    if (!FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) {
      // The strength is in 26.6 units. Size 32 gives 96 units, or 1.5 px, and the advance then
      // grows by 32 * 0.06 = 1.92 px.
      if (bold && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&face->glyph->outline, size * 3);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      const FT_Bitmap& b = face->glyph->bitmap;
      g.w = int(b.width);
      g.h = int(b.rows);
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.advance = face->glyph->advance.x / 64.0f + (bold ? size * 0.06f : 0);
      g.cov.resize(size_t(g.w) * g.h);
      // Rows are copied through `pitch` because a FreeType bitmap row can be wider than its
      // `width`.
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) g.cov[size_t(y) * g.w + x] = b.buffer[y * b.pitch + x];
    }
    return cache[key] = g;
  }
};

// A function-local static, so every Canvas and `openFont` share one face, created on first use.
Font& font() {
  static Font f;
  return f;
}
}  // namespace

void openFont(const fs::path& file) { font().open(file); }

namespace {

// Reads UTF-8 by its lead byte: below 0x80 is one byte, 110xxxxx is two, 1110xxxx is three, and
// anything else counts as four. Each following byte adds its low 6 bits. For "é" (C3 A9), C3 >> 5
// is 6, so cp = 3, and then (3 << 6) | 0x29 = 0xE9. A sequence cut off by the end of the string
// stops early.
std::vector<uint32_t> decode(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += size_t(n);
  }
  return out;
}

}  // namespace

// Porter-Duff "over" with straight alpha. Red at 0.5 over opaque blue gives a = 0.5 + 1 * 0.5 = 1,
// r = 0.5 and b = 0.5. Points off the canvas and zero-alpha colours are ignored.
void Canvas::blend(int x, int y, RGBA c) {
  if (x < 0 || y < 0 || x >= w || y >= h || c.a <= 0) return;
  RGBA& d = px[size_t(y) * w + x];
  float a = c.a + d.a * (1 - c.a);
  // When both alphas are 0 the result would divide by zero, so the pixel is left as it is.
  if (a <= 0) return;
  d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
  d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
  d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
  d.a = a;
}

// Scans the box, clipped to the canvas, and tests 16 points at quarter-pixel centres. If 8 of them
// are inside, the alpha is halved. The colour is taken once, at the pixel centre.
void Canvas::shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
                   const std::function<RGBA(float, float)>& colour) {
  for (int y = std::max(0, int(std::floor(y0))); y < std::min(h, int(std::ceil(y1))); ++y)
    for (int x = std::max(0, int(std::floor(x0))); x < std::min(w, int(std::ceil(x1))); ++x) {
      int n = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) n += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
      if (!n) continue;
      RGBA c = colour(x + 0.5f, y + 0.5f);
      c.a *= n / 16.0f;
      blend(x, y, c);
    }
}

void Canvas::rect(float x0, float y0, float x1, float y1, RGBA c) {
  shape(x0, y0, x1, y1, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; },
        [&](float, float) { return c; });
}

void Canvas::gradientRect(float x0, float y0, float x1, float y1, RGBA top, RGBA bottom) {
  shape(x0, y0, x1, y1, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; },
        [&](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); });
}

// Clamps the point into the rectangle shrunk by r and accepts it when it lies within r of that
// clamped point. The corners become quarter circles and the edges stay straight.
static bool inRound(float x, float y, float x0, float y0, float x1, float y1, float r) {
  if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
  float cx = std::min(std::max(x, x0 + r), x1 - r), cy = std::min(std::max(y, y0 + r), y1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

void Canvas::roundRect(float x0, float y0, float x1, float y1, float r, RGBA top, RGBA bottom) {
  shape(x0, y0, x1, y1, [&](float x, float y) { return inRound(x, y, x0, y0, x1, y1, r); },
        [&](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); });
}

// The inner shape is inset by bw with radius r - bw (never below 0), so the band keeps the width
// bw around the corners too.
void Canvas::roundFrame(float x0, float y0, float x1, float y1, float r, float bw, RGBA c) {
  shape(x0, y0, x1, y1,
        [&](float x, float y) {
          return inRound(x, y, x0, y0, x1, y1, r) &&
                 !inRound(x, y, x0 + bw, y0 + bw, x1 - bw, y1 - bw, std::max(0.0f, r - bw));
        },
        [&](float, float) { return c; });
}

void Canvas::circle(float cx, float cy, float r, RGBA c) {
  shape(cx - r, cy - r, cx + r, cy + r, [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
        [&](float, float) { return c; });
}

// Accepts points whose distance from the centre is within width/2 of r.
void Canvas::ring(float cx, float cy, float r, float width, RGBA c) {
  shape(cx - r - width, cy - r - width, cx + r + width, cy + r + width,
        [&](float x, float y) { return std::fabs(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r) <= width / 2; },
        [&](float, float) { return c; });
}

// The box is widened by 1 because `shape` stops before ceil(x1). Without it the pixels holding the
// largest coordinates would not be scanned.
void Canvas::polygon(const std::vector<Vec2>& pts, RGBA c) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto& p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  shape(x0, y0, x1 + 1, y1 + 1,
        [&](float x, float y) {
          bool in = false;
          // Even-odd crossing test. Each edge that straddles the sample's y flips `in` when the
          // crossing lies to the right of x.
          for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
            if (((pts[i].y > y) != (pts[j].y > y)) &&
                (x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x))
              in = !in;
          return in;
        },
        [&](float, float) { return c; });
}

// Draws a capsule: points within width/2 of the segment, with round ends.
void Canvas::line(float ax, float ay, float bx, float by, float width, RGBA c) {
  float x0 = std::min(ax, bx) - width, x1 = std::max(ax, bx) + width, y0 = std::min(ay, by) - width,
        y1 = std::max(ay, by) + width;
  shape(x0, y0, x1, y1,
        [&](float x, float y) {
          float dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
          // Projects the point onto the segment and clamps t to 0..1. A segment of zero length
          // becomes a disc at a.
          float t = l2 > 0 ? clamp01(((x - ax) * dx + (y - ay) * dy) / l2) : 0;
          float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
          return ex * ex + ey * ey <= width * width / 4;
        },
        [&](float, float) { return c; });
}

// Multiplies each alpha by 1 minus the mask alpha at the same index. If the sizes differ, only the
// shared index range is touched.
void Canvas::cut(const Canvas& mask) {
  for (size_t i = 0; i < px.size() && i < mask.px.size(); ++i) px[i].a *= 1 - clamp01(mask.px[i].a);
}

// The size is cut to an int, so 17.9 uses 17 px glyphs. `text` does the same, so the measured
// width matches the drawn one.
float Canvas::measure(const std::string& utf8, float size, bool bold) {
  float adv = 0;
  for (uint32_t cp : decode(utf8)) adv += font().get(cp, int(size), bold).advance;
  return adv;
}

float Canvas::text(float x, float y, const std::string& utf8, float size, RGBA c, Align align, bool bold,
                   float outline, RGBA outlineCol, float italic) {
  const float width = measure(utf8, size, bold);
  if (align == Center) x -= width / 2;
  if (align == Right) x -= width;
  // The top of the line box is y, and the baseline sits 0.86 * size below it. Size 20 puts it 17.2
  // below.
  const float baseline = y + size * 0.86f;
  auto draw = [&](float ox, float oy, RGBA col) {
    float pen = x + ox;
    for (uint32_t cp : decode(utf8)) {
      const Glyph& g = font().get(cp, int(size), bold);
      for (int gy = 0; gy < g.h; ++gy)
        for (int gx = 0; gx < g.w; ++gx) {
          float cov = g.cov[size_t(gy) * g.w + gx] / 255.0f;
          if (cov <= 0) continue;
          float yy = baseline + oy - g.top + gy;
          // Italic shifts each row right in proportion to its height above the baseline. Rows
          // below the baseline shift left.
          float xx = pen + g.left + gx + italic * (baseline - yy);
          RGBA p = col;
          p.a *= cov;
          // Each coverage texel goes to the nearest pixel without resampling.
          blend(int(std::lround(xx)), int(std::lround(yy)), p);
        }
      pen += g.advance;
    }
  };
  // The outline is 16 copies drawn at points on a circle of radius `outline`. The fill is drawn
  // last, so it covers their middle.
  if (outline > 0) {
    const int steps = 16;
    for (int i = 0; i < steps; ++i) {
      float a = 2 * kPi * i / steps;
      draw(outline * std::cos(a), outline * std::sin(a), outlineCol);
    }
  }
  draw(0, 0, c);
  return width;
}

// Texels outside `img` are skipped. When `key` is 0, transparent texels leave the picture's pixel
// as it was.
void Canvas::paste(Image& img, int ox, int oy, uint32_t key, bool alpha) const {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int X = ox + x, Y = oy + y;
      if (X < 0 || Y < 0 || X >= img.w || Y >= img.h) continue;
      RGBA c = px[size_t(y) * w + x];
      if (c.a <= 0.0f) {
        if (key) img.at(X, Y) = key;
        continue;
      }
      // Without alpha, coverage below 0.5 becomes key and anything else becomes fully opaque art.
      if (!alpha) {
        if (c.a < 0.5f) {
          if (key) img.at(X, Y) = key;
          continue;
        }
        c.a = 1;
      }
      uint32_t p = pack(c);
      // Alpha is forced to FF for the comparison, so semi-transparent art is caught too. With key
      // 0xFFFF00FF, art that packs to 0xFFFF00FF flips the lowest red bit and becomes 0xFFFE00FF.
      if (key && (p | 0xFF000000u) == key) p ^= 0x00010000u;  // art never equals the key by accident
      img.at(X, Y) = p;
    }
}

}  // namespace gen
