/*
 * Draws the game's 2D screen textures onto Canvas or Image buffers and writes each one through
 * Out: logo, title, menu buttons, backdrops, staff roll, settings sheet and portraits, loading
 * screen, result sheet, in-game menu, help hints, status pages, turn cut-ins, victory and defeat
 * banners, and battle faces. Small helpers share one palette: fit, label, panel, highlight, plate,
 * background, blit and icon. save turns a finished Canvas into an Image over a key or fill colour
 * and picks PNG or BMP from the path's extension. writeScreens is the entry point and calls each
 * drawer once; only settings and battleFaces read the built units, which they use to render
 * portraits.
 */
#include "tools/gen/screens.h"

#include "tools/gen/canvas.h"
#include "tools/gen/writers.h"

namespace gen {

namespace {

// Packed 32-bit colours with the top byte full; save and Image use them as colour keys or as
// fills.
constexpr uint32_t kMagenta = 0xFFFF00FFu, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
const RGBA kInk = rgb(250, 250, 250);           // white art (takes the tints)
const RGBA kShade = rgb(30, 32, 44, 0.9f);      // dark outline under white letters
const RGBA kPanelTop = rgb(30, 46, 92, 0.92f), kPanelBottom = rgb(14, 20, 46, 0.92f);
const RGBA kPanelEdge = rgb(200, 220, 255);

// The largest size up to `size` at which the text fits `width`.
float fit(Canvas& c, const std::string& s, float size, float width, bool bold = true) {
  float w = c.measure(s, size, bold);
  // Shrinks in proportion and floors, so the result is never above `size`. For example, size 104,
  // width 570 and a measured 700 give floor(104 * 570 / 700) = 84. This assumes the text width
  // grows linearly with size.
  return w > width ? std::floor(size * width / w) : size;
}

void label(Canvas& c, float x0, float y0, float x1, float y1, const std::string& s, float size,
           RGBA col = kInk, Canvas::Align al = Canvas::Center, bool bold = true) {
  // Fits into the box less 5 px on each side; Left and Right alignment sit 6 px in from their
  // edge. The top is set half a size above the box's middle, which centres the line vertically,
  // and the letters get a 2 px kShade outline.
  size = fit(c, s, size, x1 - x0 - 10, bold);
  float x = al == Canvas::Center ? (x0 + x1) / 2 : (al == Canvas::Left ? x0 + 6 : x1 - 6);
  c.text(x, (y0 + y1) / 2 - size / 2, s, size, col, al, bold, 2.0f, kShade);
}

void panel(Canvas& c, float x0, float y0, float x1, float y1, float r = 8) {
  // Inset by 1 px so the 2 px frame stays inside the given box and neighbouring panels do not
  // overlap.
  c.roundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r, kPanelTop, kPanelBottom);
  c.roundFrame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r, 2, kPanelEdge);
}

void highlight(Canvas& c, float x0, float y0, float x1, float y1) {
  c.roundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 6, rgb(255, 255, 255, 0.55f), rgb(200, 220, 255, 0.35f));
  c.roundFrame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 6, 1.5f, rgb(255, 255, 255, 0.9f));
}

void plate(Canvas& c, float x0, float y0, float x1, float y1) {  // light button plate, takes tints
  c.roundRect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 10, rgb(245, 245, 248), rgb(190, 192, 200));
  c.roundFrame(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 10, 2, rgb(120, 122, 135));
}

void save(const Out& out, const std::string& path, const Canvas& c, uint32_t key, uint32_t fill) {
  // The image starts filled with the key colour, or with `fill` when the key is 0, and the canvas
  // is pasted over it; the last argument to paste is true only for ".png" paths.
  Image img(c.w, c.h, key ? key : fill);
  c.paste(img, 0, 0, key, path.size() > 4 && path.substr(path.size() - 4) == ".png");
  if (path.substr(path.size() - 4) == ".png") writePNG(out.at(path), img);
  else writeBMP(out.at(path), img);
}

// Vertical gradient from `top` to `bottom`, with its brightness scaled by 0.94 plus 0.12 times a
// 3-octave fbm at a 60 px scale, so the surface looks mottled. Alpha is forced to 1, so the result
// is fully opaque.
Image background(int w, int h, RGBA top, RGBA bottom, uint32_t seed) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      RGBA c = mix(top, bottom, float(y) / h);
      c = scale(c, 0.94f + 0.12f * fbm(x / 60.0f, y / 60.0f, seed, 3));
      c.a = 1;
      img.at(x, y) = pack(c);
    }
  return img;
}

// Source-over compositing clipped to `dst`: each pixel becomes mix(d, s, s.a) and keeps the larger
// alpha. For example, a half-transparent source over an opaque backdrop gives an even blend that
// stays opaque.
void blit(Image& dst, const Image& src, int ox, int oy) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      int X = ox + x, Y = oy + y;
      if (X < 0 || Y < 0 || X >= dst.w || Y >= dst.h) continue;
      RGBA s = unpack(src.at(x, y)), d = unpack(dst.at(X, Y));
      RGBA o = mix(d, s, s.a);
      o.a = std::max(d.a, s.a);
      dst.at(X, Y) = pack(o);
    }
}

// Indexed like the first four built units, which are the heroes in roster order; settings pairs
// kHeroNames[i] with units[i].
const char* kHeroNames[4] = {"ガルデン", "ミオ", "エルミナ", "ノエラ"};
const char* kHeroClass[4] = {"剣士", "弓使い", "僧侶", "魔導士"};
const char* kHeroText[4][3] = {{"重い鎧と大剣で", "最前線に立つ剣士。", "打たれ強く攻撃も鋭い。"},
                               {"遠くから矢を放つ", "身軽な弓使い。", "移動力に優れる。"},
                               {"仲間の傷を癒す僧侶。", "回復の技で", "隊を支える。"},
                               {"炎や氷を操る魔導士。", "魔法の威力は随一だが", "守りは薄い。"}};

// ---------------------------------------------------------------------------------------------

void logo(const Out& out) {
  // One canvas holds both layouts: the opening's loose pieces with an empty body along the top,
  // and the finished logo below it.
  Canvas c(1024, 512);
  const RGBA gold = rgb(230, 190, 80);
  // The pieces' shapes, at a piece's top-left (ox, oy); `grow` widens them for the rims of their sockets.
  auto firstShape = [&](Canvas& k, float ox, float oy, float grow, RGBA col) {
    k.circle(ox + 27.5f, oy + 27.5f, 24 + grow, col);
  };
  auto secondShape = [&](Canvas& k, float ox, float oy, float grow, RGBA col) {
    k.polygon({{ox + 32.5f, oy + 4 - 2 * grow}, {ox + 61 + 1.8f * grow, oy + 60 + grow}, {ox + 4 - 1.8f * grow, oy + 60 + grow}},
              col);
  };
  auto ballShape = [&](Canvas& k, float ox, float oy, float grow, RGBA col) {
    k.circle(ox + 12.5f, oy + 12.5f, 11 + grow, col);
  };
  // The opening draws the body over the pieces, so the body holds key-coloured windows where each piece
  // comes to rest (piece places on screen less the body's (217, 206)), rimmed in gold, and the pieces
  // show through as they land.
  struct Socket {
    float x, y;
  };
  // Offsets from the body's top-left corner to each piece's top-left corner in its socket; the
  // rims, the windows and the finished logo all use them.
  const Socket firstAt{114, 0}, secondAt{183, 18}, ballAt{147, 74};
  auto body = [&](float ox, float oy) {
    c.roundRect(ox + 4, oy + 4, ox + 236, oy + 206, 28, rgb(40, 70, 150), rgb(20, 30, 80));
    c.roundFrame(ox + 4, oy + 4, ox + 236, oy + 206, 28, 5, gold);
    // Full-canvas scratch layers, so a pixel index means the same x, y in c, rim and window.
    Canvas rim(c.w, c.h), window(c.w, c.h);
    firstShape(rim, ox + firstAt.x, oy + firstAt.y, 3, gold);
    secondShape(rim, ox + secondAt.x, oy + secondAt.y, 3, gold);
    ballShape(rim, ox + ballAt.x, oy + ballAt.y, 3, gold);
    // Only where the body is: the rims do not stick out of it.
    for (size_t i = 0; i < rim.px.size(); ++i) rim.px[i].a *= c.px[i].a;
    // Converts the flat index back to coordinates (x = i % width, y = i / width) and blends only
    // the covered rim pixels onto the body.
    for (size_t i = 0; i < rim.px.size(); ++i)
      if (rim.px[i].a > 0) c.blend(int(i % size_t(c.w)), int(i / size_t(c.w)), rim.px[i]);
    firstShape(window, ox + firstAt.x, oy + firstAt.y, 0, kInk);
    secondShape(window, ox + secondAt.x, oy + secondAt.y, 0, kInk);
    ballShape(window, ox + ballAt.x, oy + ballAt.y, 0, kInk);
    c.cut(window);
  };
  auto first = [&](float ox, float oy) { firstShape(c, ox, oy, 0, rgb(240, 140, 40)); };
  auto second = [&](float ox, float oy) { secondShape(c, ox, oy, 0, rgb(80, 190, 90)); };
  auto ball = [&](float ox, float oy) { ballShape(c, ox, oy, 0, rgb(220, 50, 60)); };
  auto text = [&](float ox, float oy) {
    c.text(ox + 105, oy + 10, "KALDO", 44, rgb(254, 254, 254), Canvas::Center, true, 3, rgb(20, 30, 80));
    c.text(ox + 105, oy + 52, "GAME  WORKS", 16, gold, Canvas::Center, true);
  };
  // Opening layout: the three pieces are drawn away from their sockets before the body at (345,
  // 85), and the wordmark sits to the right.
  ball(335, 15);
  first(425, 5);
  second(520, 0);
  body(345, 85);
  text(600, 0);
  // The finished logo: the pieces as they stand at the end of the opening, in their windows.
  body(17, 56);
  // Each piece is placed at the body origin plus its socket offset and drawn after the body, so it
  // fills its cut window exactly.
  first(17 + firstAt.x, 56 + firstAt.y);
  second(17 + secondAt.x, 56 + secondAt.y);
  ball(17 + ballAt.x, 56 + ballAt.y);
  text(45, 152);
  // White is the key, so every pixel left unpainted becomes transparent.
  save(out, "BMP/rogo.bmp", c, kWhite, 0);
}

void title(const Out& out) {
  Canvas c(1024, 512);
  // The game's name as the window and the README give it, the cross between the two words in gold.
  const std::string word = "KALDO", cross = " × ";
  // The whole "KALDO × KALDO" line is fitted to 570 px at no more than 104, then the three parts
  // are drawn separately so the cross can take its own colour.
  const float size = fit(c, word + cross + word, 104, 570);
  const float ww = c.measure(word, size, true), cw = c.measure(cross, size, true);
  // Centres the group on x = 300; the text's middle lands 10 px above y = 125.
  const float x0 = 300 - (2 * ww + cw) / 2, y = 125 - size / 2 - 10;
  const RGBA letters = rgb(255, 236, 160), edge = rgb(60, 30, 10);
  c.text(x0, y, word, size, letters, Canvas::Left, true, 6, edge);
  c.text(x0 + ww, y, cross, size, rgb(240, 170, 60), Canvas::Left, true, 6, edge);
  c.text(x0 + ww + cw, y, word, size, letters, Canvas::Left, true, 6, edge);
  // Two rules under the letters with a 12 px gap on each side of x = 300, where the gold dot sits
  // between them.
  c.rect(x0 + 10, y + size + 14, 300 - 12, y + size + 18, rgb(200, 240, 200));
  c.rect(300 + 12, y + size + 14, x0 + 2 * ww + cw - 10, y + size + 18, rgb(200, 240, 200));
  c.circle(300, y + size + 16, 6, rgb(240, 170, 60));
  // Emblem: a wheel that looks the same at every turn.
  const float cx = 700, cy = 100;
  c.ring(cx, cy, 92, 5, rgb(250, 240, 200));
  c.ring(cx, cy, 76, 3, rgb(250, 240, 200));
  c.ring(cx, cy, 30, 4, rgb(250, 240, 200));
  // Twelve spokes 30° apart run between the hub ring (r 30) and the inner ring (r 76). The dots at
  // r 84 are turned a further π/12 (15°), so each one falls between two spokes.
  for (int i = 0; i < 12; ++i) {
    float a = 2 * kPi * i / 12;
    c.line(cx + 30 * std::cos(a), cy + 30 * std::sin(a), cx + 76 * std::cos(a), cy + 76 * std::sin(a), 3,
           rgb(250, 240, 200));
    c.circle(cx + 84 * std::cos(a + kPi / 12), cy + 84 * std::sin(a + kPi / 12), 4, rgb(250, 240, 200));
  }
  c.roundRect(602, 202, 748, 248, 12, rgb(250, 250, 230), rgb(230, 220, 170));
  save(out, "BMP/title.bmp", c, kWhite, 0);
}

void selectButtons(const Out& out) {
  Canvas c(256, 256);
  const char* names[] = {"ゲーム開始", "ゲーム終了", "スタッフ", "スコア"};
  // Four 150 × 50 plates stacked at y = 0, 50, 100 and 150; a 24 px label placed 12 px down sits
  // near the plate's middle.
  for (int i = 0; i < 4; ++i) {
    plate(c, 0, 50.0f * i, 150, 50.0f * i + 50);
    c.text(75, 50.0f * i + 12, names[i], 24, rgb(30, 30, 40), Canvas::Center, true);
  }
  save(out, "BMP/select.png", c, kMagenta, 0);
}

void backdrops(const Out& out) {
  // One 2048 × 1024 sheet holds the 800 × 600 title scene at (0, 0) and the page backdrop at (800,
  // 0); the rest stays black.
  Image img(2048, 1024, kBlack);
  // Title backdrop: morning sky over a forest, light in the top-left corner where the version text sits.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      // The glow is exp(-r² / 90000) for the distance r from the top-left corner: 1 at the corner
      // and about 0.37 at 300 px. The sky shade runs from 0.3 to 0.8 down the rows.
      float t = float(y) / 600, glow = std::exp(-(x * x + y * y) / 90000.0f);
      RGBA c = mix(rgb(120, 170, 230), rgb(230, 240, 250), 0.3f + 0.5f * t);
      c = mix(c, rgb(255, 252, 235), glow);
      // The hill line wanders around row 420 by ±40 with added noise. Below it, the hill colour
      // deepens over 200 rows.
      float ridge = 420 + 40 * std::sin(x / 90.0f) + 25 * fbm(x / 40.0f, 0.5f, 5, 3);
      if (y > ridge) c = mix(rgb(60, 110, 90), rgb(30, 60, 45), clamp01((y - ridge) / 200));
      // Tree tops start from row 480 with |sin| bumps roughly 44 px apart (a period of 14π).
      // Pixels below them override the hill with darker greens.
      float trees = 480 + 30 * std::fabs(std::sin(x / 14.0f)) + 20 * fbm(x / 20.0f, 1.5f, 6, 2);
      if (y > trees) c = mix(rgb(25, 70, 40), rgb(10, 35, 20), clamp01((y - trees) / 120));
      c.a = 1;
      img.at(x, y) = pack(c);
    }
  // Page backdrop: deep blue-green, calm, so green titles and white labels read well.
  Image page = background(800, 600, rgb(20, 40, 60), rgb(10, 20, 30), 8);
  // Copies the page backdrop into the right half of the sheet, pixel for pixel, without blending.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) img.at(800 + x, y) = page.at(x, y);
  writeBMP(out.at("BMP/back.bmp"), img);
  Image white(1, 1, 0xFFFFFFFFu);
  writeBMP(out.at("BMP/White.bmp"), white);
}

void staff(const Out& out) {
  Canvas c(512, 512);
  // Each credit takes 70 px: the role in blue and the name 28 px below it. Five rows from y = 90
  // put the last name at 398, above the footer at 430.
  float y = 20;
  c.text(200, y, "STAFF", 40, rgb(250, 230, 150), Canvas::Center, true);
  y += 70;
  const char* lines[][2] = {{"企画・プログラム", "Kaldo Project"},
                            {"モデル・画像", "自動生成ツール"},
                            {"音楽・効果音", "自動生成ツール"},
                            {"テスト", "Kaldo Project"},
                            {"スペシャルサンクス", "遊んでくれたあなた"}};
  for (auto& l : lines) {
    c.text(200, y, l[0], 20, rgb(160, 200, 255), Canvas::Center, true);
    c.text(200, y + 28, l[1], 24, rgb(245, 245, 245), Canvas::Center, true);
    y += 70;
  }
  c.text(200, 430, "クリックで戻ります", 18, rgb(200, 200, 200), Canvas::Center, false);
  save(out, "BMP/staff.bmp", c, kBlack, 0);
}

void settings(const Out& out, const std::vector<BuiltUnit>& units) {
  // An atlas of label cells on a magenta key; each item is drawn at a fixed rectangle of the
  // sheet.
  Canvas c(2048, 1024);
  label(c, 0, 0, 150, 50, "出撃準備", 30);
  highlight(c, 0, 750, 200, 800);
  label(c, 0, 100, 200, 150, "出撃キャラクター", 22);
  // The hero names go into 150-wide cells along the row from 400 to 450, in roster order.
  for (int i = 0; i < 4; ++i) label(c, 150.0f * i, 400, 150.0f * i + 150, 450, kHeroNames[i], 26);
  // Sortie badge: a frame around the name box (badge-local 10..160, 20..70) and a tag hanging from its
  // lower edge. The profile and the portrait are drawn after the badges from screen row 175 (badge-local
  // 95) down, and the next hero's name from badge-local x 180, so the badge keeps to local x < 170, y < 95.
  c.roundFrame(205, 65, 365, 125, 10, 4, rgb(255, 230, 120));
  c.roundRect(248, 115, 322, 143, 7, rgb(235, 64, 52), rgb(176, 28, 28));
  c.roundFrame(248, 115, 322, 143, 7, 1.5f, rgb(255, 230, 120));
  c.text(285, 118, "出撃", 22, kInk, Canvas::Center, true, 1.5f, rgb(90, 10, 10));
  for (int i = 0; i < 4; ++i) {
    float x0 = 300.0f * i, y0 = 500;
    panel(c, x0, y0, x0 + 300, y0 + 240, 12);
    c.text(x0 + 20, y0 + 16, kHeroNames[i], 30, kInk, Canvas::Left, true);
    c.text(x0 + 280, y0 + 24, kHeroClass[i], 22, rgb(255, 220, 120), Canvas::Right, true);
    c.line(x0 + 16, y0 + 60, x0 + 284, y0 + 60, 2, kPanelEdge);
    for (int l = 0; l < 3; ++l) c.text(x0 + 20, y0 + 80 + 44.0f * l, kHeroText[i][l], 20, kInk, Canvas::Left, false);
  }
  label(c, 0, 150, 125, 200, "ステージ", 24);
  label(c, 0, 450, 100, 500, "森", 30);
  label(c, 0, 200, 125, 250, "難易度", 24);
  const char* modes[] = {"やさしい", "ふつう", "むずかしい"};
  for (int i = 0; i < 3; ++i) label(c, 150.0f * i, 250, 150.0f * i + 150, 300, modes[i], 24);
  plate(c, 200, 200, 420, 250);
  c.text(310, 211, "ゲーム開始", 26, rgb(30, 30, 40), Canvas::Center, true);
  save(out, "BMP/setting2.png", c, kMagenta, 0);

  // Portraits for the settings screen: upper body, 300 x 350 each.
  Image faces(2048, 512, kBlack);
  // Bounded by both 4 and the number of units, so with fewer units the remaining 300-wide strips
  // stay black.
  for (int i = 0; i < 4 && i < int(units.size()); ++i) {
    Image bg = background(300, 350, rgb(70, 90, 130), rgb(25, 30, 50), 30 + uint32_t(i));
    // The focus is 0.9 below the rest height of the "TrackB" node, measured on the vertical axis
    // only.
    Vec3 eye = units[size_t(i)].model.restWorld(units[size_t(i)].model.find("TrackB"));
    Image p = renderPortrait(units[size_t(i)], 300, 350, Vec3(0, eye.y - 0.9f, 0), 3.4f, 20, 0, 0);
    blit(bg, p, 0, 0);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 300; ++x) faces.at(300 * i + x, y) = bg.at(x, y) | 0xFF000000u;
  }
  writePNG(out.at("BMP/face3.png"), faces);
}

void loading(const Out& out) {
  Canvas c(1024, 1024);
  // The text goes onto the canvas first; the canvas is pasted over the noise background
  // afterwards, with key 0 and no PNG flag.
  c.text(400, 260, "Now Loading...", 48, rgb(240, 240, 250), Canvas::Center, true, 3, rgb(10, 20, 40));
  c.text(400, 330, "読み込み中", 28, rgb(180, 210, 255), Canvas::Center, true);
  Image img = background(1024, 1024, rgb(25, 40, 70), rgb(5, 10, 20), 9);
  c.paste(img, 0, 0, 0, false);
  writeBMP(out.at("BMP/Load.bmp"), img);
}

void result(const Out& out) {
  Canvas c(1024, 1024);
  label(c, 0, 0, 150, 50, "リザルト", 30);
  label(c, 0, 50, 150, 100, "ターン数", 26, kInk, Canvas::Left);
  label(c, 0, 100, 200, 150, "被ダメージ", 26, kInk, Canvas::Left);
  label(c, 0, 150, 150, 200, "戦闘不能", 26, kInk, Canvas::Left);
  label(c, 0, 200, 250, 250, "総合評価", 30, kInk, Canvas::Left);
  // The digits 0 to 9 go into 25 px cells along the row from 250 to 300.
  for (int d = 0; d < 10; ++d) label(c, 25.0f * d, 250, 25.0f * d + 25, 300, std::to_string(d), 34);
  const char* grades[] = {"D", "C", "B", "A", "S"};
  const RGBA gcol[] = {rgb(170, 170, 180), rgb(120, 200, 255), rgb(120, 255, 150), rgb(255, 200, 80), rgb(255, 120, 200)};
  // The grades D, C, B, A and S go into 50 px cells, centred 25 px in, each in its own colour.
  for (int r = 0; r < 5; ++r)
    c.text(50.0f * r + 25, 300 + 3, grades[r], 42, gcol[r], Canvas::Center, true, 2.5f, kShade);
  label(c, 250, 300, 300, 350, "－", 34);
  label(c, 0, 350, 300, 400, "クリックしてください", 24);
  label(c, 150, 150, 300, 200, "スコア", 30);
  save(out, "BMP/Result.png", c, kMagenta, 0);
}

void menu(const Out& out) {
  Canvas c(512, 512);
  // Every panel and highlight rectangle here is an atlas cell at a fixed position.
  panel(c, 0, 0, 100, 125);
  highlight(c, 0, 160, 96, 190);
  // Skill list panel: header band, four rows, a cost column, a description band.
  panel(c, 110, 0, 300, 176);
  // Its middle (110, 26, 300, 150) is also the confirmation panel, whose texts cross the rows and the cost
  // column: the middle stays plain, the header and description rules lie just outside it (the cost text
  // brings its own bar).
  c.rect(113, 24, 297, 26, kPanelEdge);
  c.rect(113, 150, 297, 152, kPanelEdge);
  highlight(c, 0, 200, 186, 230);
  panel(c, 310, 0, 422, 154);
  highlight(c, 0, 240, 108, 270);
  panel(c, 310, 160, 510, 260);
  highlight(c, 310, 270, 506, 300);
  c.gradientRect(0, 280, 100, 285, rgb(120, 255, 120), rgb(30, 160, 60));
  c.gradientRect(0, 300, 100, 305, rgb(120, 200, 255), rgb(30, 90, 200));
  // Unit panel (takes a blue or red tint): light plate, portrait window, bar troughs.
  c.roundRect(1, 321, 189, 443, 10, rgb(240, 240, 245, 0.95f), rgb(170, 172, 185, 0.95f));
  c.roundFrame(1, 321, 189, 443, 10, 2, rgb(90, 90, 100));
  c.rect(4, 344, 81, 443, rgb(40, 40, 50, 0.9f));
  c.rect(79, 389, 181, 396, rgb(30, 30, 35));
  c.rect(79, 419, 181, 426, rgb(30, 30, 35));
  // Label strip: Lv, HP, SP.
  c.text(110.5f, 450, "Lv", 13, kInk, Canvas::Center, true, 1.2f, kShade);
  c.text(110.5f, 466, "HP", 13, kInk, Canvas::Center, true, 1.2f, kShade);
  c.text(110.5f, 496, "SP", 13, kInk, Canvas::Center, true, 1.2f, kShade);
  // The digits 0 to 9 go into 10 px cells on the same row as the "Lv" label.
  for (int d = 0; d < 10; ++d) c.text(10.0f * d + 5, 450, std::to_string(d), 15, kInk, Canvas::Center, true, 1, kShade);
  label(c, 200, 320, 400, 350, "カメラ [C]", 20);
  label(c, 200, 350, 340, 380, "通常カメラ", 20);
  label(c, 200, 380, 340, 410, "主観カメラ", 20);
  save(out, "BMP/Menu.png", c, kMagenta, 0);
}

void help(const Out& out) {
  Canvas c(512, 256);
  struct H {
    int x, y;
    const char* key;
    const char* text;
  } hints[] = {{0, 0, "T", "ターンメニュー"}, {100, 0, "C", "カメラ切替"},   {0, 40, "クリック", "コマンド"},
               {300, 40, "クリック", "ステータス"}, {200, 0, "D / S", "選択切替"}, {100, 40, "左クリック", "決定"},
               {200, 40, "右クリック", "戻る"},     {100, 80, "E + マウス", "移動"}};
  for (auto& h : hints) {
    // Each hint is a 100 × 40 cell at its grid position: the key on top in gold and the action
    // below in white.
    float x0 = float(h.x), y0 = float(h.y);
    c.roundRect(x0 + 1, y0 + 1, x0 + 99, y0 + 39, 6, rgb(20, 30, 60, 0.85f), rgb(10, 15, 35, 0.85f));
    c.roundFrame(x0 + 1, y0 + 1, x0 + 99, y0 + 39, 6, 1.5f, kPanelEdge);
    c.text(x0 + 50, y0 + 3, h.key, fit(c, h.key, 14, 90), rgb(255, 220, 120), Canvas::Center, true);
    // The action text is fitted to 90 px and moved down by half of the size it lost, so it stays
    // on the same centre line. For example, ts 10 moves it down 2 px.
    float ts = fit(c, h.text, 14, 90);
    c.text(x0 + 50, y0 + 20 + (14 - ts) / 2, h.text, ts, kInk, Canvas::Center, true);
  }
  save(out, "BMP/Help.png", c, kMagenta, 0);
}

void icon(Canvas& c, float x0, float y0, int n) {
  // Draws one 100 × 100 icon cell; n picks the glyph, and any n from 7 up gives the star burst.
  const float cx = x0 + 50, cy = y0 + 50;
  c.roundRect(x0 + 6, y0 + 6, x0 + 94, y0 + 94, 14, rgb(60, 70, 110), rgb(25, 30, 55));
  c.roundFrame(x0 + 6, y0 + 6, x0 + 94, y0 + 94, 14, 3, rgb(220, 200, 130));
  switch (n) {
    case 0:  // sword
      c.line(cx - 24, cy + 24, cx + 24, cy - 24, 8, rgb(220, 230, 240));
      c.line(cx - 30, cy + 14, cx - 14, cy + 30, 6, rgb(220, 180, 60));
      break;
    case 1:  // bow and arrow
      c.shape(cx - 20, cy - 40, cx + 50, cy + 40,
              [&](float x, float y) {
                // The bow is a ring band of radius 32 and half-thickness 3, centred 6 px left of
                // cx. Only the part right of cx + 2 is kept, which leaves an arc.
                float d = std::sqrt((x - cx + 6) * (x - cx + 6) + (y - cy) * (y - cy));
                return std::fabs(d - 32) < 3 && x > cx + 2;
              },
              [](float, float) { return rgb(170, 120, 60); });
      c.line(cx + 16, cy - 28, cx + 16, cy + 28, 1.5f, rgb(230, 230, 220));
      c.line(cx - 30, cy, cx + 30, cy, 3, rgb(230, 230, 220));
      c.polygon({{cx + 34, cy}, {cx + 22, cy - 7}, {cx + 22, cy + 7}}, rgb(230, 230, 220));
      break;
    case 2:  // fire
      c.polygon({{cx, cy - 34}, {cx + 24, cy + 10}, {cx + 12, cy + 30}, {cx - 12, cy + 30}, {cx - 24, cy + 10}},
                rgb(240, 110, 30));
      c.polygon({{cx, cy - 10}, {cx + 12, cy + 14}, {cx, cy + 28}, {cx - 12, cy + 14}}, rgb(255, 220, 80));
      break;
    case 3:  // ice
      for (int i = 0; i < 3; ++i) {
        float a = kPi * i / 3;
        c.line(cx - 32 * std::cos(a), cy - 32 * std::sin(a), cx + 32 * std::cos(a), cy + 32 * std::sin(a), 6,
               rgb(170, 220, 255));
      }
      break;
    case 4:  // heal
      c.rect(cx - 9, cy - 30, cx + 9, cy + 30, rgb(110, 240, 130));
      c.rect(cx - 30, cy - 9, cx + 30, cy + 9, rgb(110, 240, 130));
      break;
    case 5:  // thunder
      c.polygon({{cx + 6, cy - 36}, {cx - 18, cy + 4}, {cx - 2, cy + 4}, {cx - 8, cy + 36}, {cx + 18, cy - 6},
                 {cx + 2, cy - 6}},
                rgb(255, 230, 70));
      break;
    case 6:  // slime drop
      c.circle(cx, cy + 8, 26, rgb(90, 200, 110));
      c.polygon({{cx, cy - 34}, {cx + 20, cy - 2}, {cx - 20, cy - 2}}, rgb(90, 200, 110));
      c.circle(cx - 9, cy + 4, 4, rgb(20, 20, 30));
      c.circle(cx + 9, cy + 4, 4, rgb(20, 20, 30));
      break;
    default:  // star burst
      c.polygon({{cx, cy - 36}, {cx + 9, cy - 9}, {cx + 36, cy}, {cx + 9, cy + 9}, {cx, cy + 36}, {cx - 9, cy + 9},
                 {cx - 36, cy}, {cx - 9, cy - 9}},
                rgb(255, 250, 200));
      break;
  }
}

void status(const Out& out) {
  Canvas c(1024, 1024);
  // Dark pages under light labels: the values and skill texts are drawn over them in yellow, and an
  // enemy's pages take a red tint, which leaves them a dark red under red labels.
  const RGBA label = rgb(225, 232, 250), rule = rgb(110, 130, 190), frame = rgb(200, 215, 250);
  const RGBA well = rgb(14, 18, 36);
  // Page 1 (upper layer): values, level, name, title, portrait frame.
  auto page = [&](float y0) {
    // Opaque to its edges: the other page lies under it.
    c.gradientRect(0, y0, 600, y0 + 450, rgb(44, 58, 104), rgb(22, 28, 58));
    c.roundFrame(0, y0, 600, y0 + 450, 0, 4, frame);
  };
  page(0);
  const char* rows[] = {"HP", "SP", "攻撃力", "防御力", "魔法攻撃", "魔法防御", "移動力"};
  for (int i = 0; i < 7; ++i) {
    // The seven value rows start at 48.3 and are 53.4 px apart; each rule sits 40 px below its
    // row's top.
    float y = 48.3f + 53.4f * i;
    c.rect(20, y + 40, 360, y + 42, rule);
    c.text(195, y + 4, rows[i], 28, label, Canvas::Right, true, 1.5f, well);
  }
  c.rect(386, 44, 588, 246, frame);
  c.rect(390, 48, 584, 242, well);
  c.text(400, 244, "Lv", 28, label, Canvas::Left, true, 1.5f, well);
  c.text(400, 292, "名前", 18, label, Canvas::Left, true, 1.5f, well);
  c.text(400, 356, "称号", 18, label, Canvas::Left, true, 1.5f, well);
  // Page 2 (lower layer): skill list, figures, description box, icon frame.
  page(450);
  c.text(30, 450 + 20, "技一覧", 28, label, Canvas::Left, true, 1.5f, well);
  // Seven skill rules 51.7 px apart, starting 97 + 26 px below the top of page 2.
  for (int k = 0; k < 7; ++k) c.rect(50, 450 + 97 + 51.7f * k + 26, 240, 450 + 97 + 51.7f * k + 28, rule);
  const char* figs[] = {"威力", "消費", "範囲"};
  for (int i = 0; i < 3; ++i)
    c.text(330, 450 + 66 + 35.0f * i, figs[i], 22, label, Canvas::Right, true, 1.5f, well);
  c.roundRect(246, 450 + 220, 572, 450 + 444, 10, rgb(18, 24, 50), well);
  c.roundFrame(246, 450 + 220, 572, 450 + 444, 10, 2, frame);
  c.rect(403, 450 + 32, 583, 450 + 213, frame);
  c.rect(407, 450 + 36, 579, 450 + 209, well);
  // Page signs and icons.
  c.circle(650, 150, 44, rgb(240, 200, 80));
  c.polygon({{632, 122}, {678, 150}, {632, 178}}, rgb(60, 40, 20));
  c.circle(750, 150, 44, rgb(240, 200, 80));
  c.polygon({{768, 122}, {722, 150}, {768, 178}}, rgb(60, 40, 20));
  // Eight icons stack in the column at x 600 from y 200, 100 px each, so the last one ends at y
  // 1000.
  for (int n = 0; n < 8; ++n) icon(c, 600, 200.0f + 100 * n, n);
  save(out, "BMP/status.bmp", c, kMagenta, 0);
}

void cutin(const Out& out) {
  Canvas c(1024, 512);
  // Two 800 × 100 bands, blue for the player side and red for the enemy side, each with thin light
  // rules near its top and bottom; the two headings sit below them.
  c.gradientRect(0, 0, 800, 100, rgb(40, 90, 200), rgb(20, 40, 120));
  c.rect(0, 4, 800, 7, rgb(180, 210, 255));
  c.rect(0, 93, 800, 96, rgb(180, 210, 255));
  c.gradientRect(0, 100, 800, 200, rgb(200, 50, 40), rgb(110, 20, 20));
  c.rect(0, 104, 800, 107, rgb(255, 190, 170));
  c.rect(0, 193, 800, 196, rgb(255, 190, 170));
  c.text(400, 212, "味方のターン", 56, rgb(240, 248, 255), Canvas::Center, true, 4, rgb(20, 40, 120));
  c.text(400, 312, "敵のターン", 56, rgb(255, 240, 235), Canvas::Center, true, 4, rgb(110, 20, 20));
  save(out, "BMP/cutin2.bmp", c, kMagenta, 0);
}

void startEnd(const Out& out) {
  Canvas c(1024, 1024);
  c.text(200, 14, "勝利条件", 60, rgb(255, 230, 120), Canvas::Center, true, 4, rgb(60, 30, 10));
  c.text(200, 122, "敵を全滅させる", 48, rgb(250, 250, 250), Canvas::Center, true, 3, rgb(20, 30, 60));
  c.text(200, 214, "敗北条件", 60, rgb(150, 200, 255), Canvas::Center, true, 4, rgb(10, 20, 60));
  c.text(300, 322, "味方が全滅する", 48, rgb(250, 250, 250), Canvas::Center, true, 3, rgb(20, 30, 60));
  // The two large words take an extra trailing argument (0.2) that the smaller lines do not.
  c.text(300, 430, "VICTORY", 100, rgb(255, 220, 90), Canvas::Center, true, 6, rgb(90, 40, 0), 0.2f);
  c.text(300, 540, "勝利", 44, rgb(255, 250, 230), Canvas::Center, true, 3, rgb(90, 40, 0));
  c.text(300, 630, "DEFEAT", 100, rgb(120, 150, 230), Canvas::Center, true, 6, rgb(10, 10, 40), 0.2f);
  c.text(300, 740, "敗北", 44, rgb(220, 225, 240), Canvas::Center, true, 3, rgb(10, 10, 40));
  save(out, "BMP/StartEnd.png", c, kMagenta, 0);
}

void battleFaces(const Out& out, const std::vector<BuiltUnit>& units) {
  // FaceNo 0..3 heroes in roster order, 4..8 slimes green, pink, blue, yellow, red.
  Image img(2048, 512, kBlack);
  // At most 13 units, so the 150-wide large faces end by x 1950, inside the 2048 sheet. The large
  // faces fill rows 0 to 149 and the 75 × 105 small faces sit below them from row 150.
  for (size_t n = 0; n < units.size() && n < 13; ++n) {
    const BuiltUnit& u = units[n];
    const bool hero = n < 4;
    Vec3 eye = u.model.restWorld(u.model.find("TrackB"));
    // Heroes are framed 0.05 below the "TrackB" height and every other unit 0.25 below it.
    Vec3 focus = hero ? Vec3(0, eye.y - 0.05f, 0) : Vec3(0, eye.y - 0.25f, 0);
    RGBA top = hero ? rgb(90, 110, 160) : rgb(150, 80, 80), bottom = hero ? rgb(30, 35, 60) : rgb(50, 20, 25);
    Image big = background(150, 150, top, bottom, 40 + uint32_t(n));
    // For non-heroes the framing value grows with eye.y / 1.35. For example, an eye height of 2.7
    // gives 2.6 × 2 = 5.2, where a height of 1.35 gives 2.6.
    blit(big, renderPortrait(u, 150, 150, focus, hero ? 1.7f : 2.6f * (eye.y / 1.35f), 15, 0, 0), 0, 0);
    Image small = background(75, 105, top, bottom, 60 + uint32_t(n));
    // The small face moves its focus further down (0.25 for heroes, 0.1 otherwise) and uses larger
    // framing values than the large face.
    blit(small, renderPortrait(u, 75, 105, focus - Vec3(0, hero ? 0.25f : 0.1f, 0), hero ? 2.3f : 3.2f * (eye.y / 1.35f), 15, 0, 0), 0, 0);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 150; ++x) img.at(150 * int(n) + x, y) = big.at(x, y) | 0xFF000000u;
    for (int y = 0; y < 105; ++y)
      for (int x = 0; x < 75; ++x) img.at(75 * int(n) + x, 150 + y) = small.at(x, y) | 0xFF000000u;
  }
  writePNG(out.at("BMP/face.png"), img);
}

}  // namespace

void writeScreens(const Out& out, const std::vector<BuiltUnit>& units) {
  // Each drawer writes its own files and owns its own canvas; only settings and battleFaces take
  // the units.
  logo(out);
  title(out);
  selectButtons(out);
  backdrops(out);
  staff(out);
  settings(out, units);
  loading(out);
  result(out);
  menu(out);
  help(out);
  status(out);
  cutin(out);
  startEnd(out);
  battleFaces(out, units);
}

}  // namespace gen
