// 2D drawing for the menu and screen pictures: shapes with soft edges, gradients and text (FreeType).
// Art is composed on a transparent layer and then written over the picture's key colour, so edges never
// blend into the key.
#pragma once
#include <functional>
#include <string>

#include "tools/gen/common.h"

namespace gen {

// The face every text is drawn with (the Japanese gothic the game's own texts use). Throws when it does
// not open; text drawn before it is opened throws too.
void openFont(const fs::path& file);

struct Canvas {
  int w, h;
  std::vector<RGBA> px;  // straight alpha
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, RGBA{0, 0, 0, 0}) {}

  void blend(int x, int y, RGBA c);  // c over the pixel
  // Coverage-sampled shape inside [x0, x1) x [y0, y1); `inside` answers for a point, `colour` per point.
  void shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
             const std::function<RGBA(float, float)>& colour);
  void rect(float x0, float y0, float x1, float y1, RGBA c);
  void gradientRect(float x0, float y0, float x1, float y1, RGBA top, RGBA bottom);
  void roundRect(float x0, float y0, float x1, float y1, float r, RGBA top, RGBA bottom);
  // A frame of width `bw` along a rounded rectangle's edge.
  void roundFrame(float x0, float y0, float x1, float y1, float r, float bw, RGBA c);
  void circle(float cx, float cy, float r, RGBA c);
  void ring(float cx, float cy, float r, float width, RGBA c);
  void polygon(const std::vector<Vec2>& pts, RGBA c);
  void line(float ax, float ay, float bx, float by, float width, RGBA c);
  // Makes the canvas transparent where `mask` (of the same size) is covered, by its coverage: windows
  // through the art.
  void cut(const Canvas& mask);

  enum Align { Left, Center, Right };
  // Text with its top at y (the line box is `size` tall). Bold thickens the outlines; `outline` > 0
  // draws a border of that width in `outlineCol` first. Returns the advance width.
  float text(float x, float y, const std::string& utf8, float size, RGBA c, Align align = Left, bool bold = false,
             float outline = 0, RGBA outlineCol = {0, 0, 0, 1}, float italic = 0);
  float measure(const std::string& utf8, float size, bool bold = false);

  // Writes the art into `img` at (ox, oy). Transparent texels become `key` (0 = keep what is there);
  // without `alpha` (BMP) a texel is either art or key.
  void paste(Image& img, int ox, int oy, uint32_t key, bool alpha) const;
};

}  // namespace gen
