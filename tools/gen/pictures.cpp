/*
 * Makes the field pictures and the effect atlas. The ground reads the battle's height file into a
 * 21 x 21 grid and spreads 1024 x 1024 texels over 200 x 200 world units. Each texel is coloured
 * from bilinear height, slope, noise, two tracks and tree shadows, and the result is written as
 * JPEG. The wall is a 256-wide soil strip whose noise periods and stone copies wrap at its width.
 * The atlas fills a key-coloured picture with 8 x 8 cells, each painted by a closure that maps
 * cell coordinates to a straight-alpha colour, and then adds black and white blocks in row 7.
 * Every random choice comes from a fixed seed, so the output repeats exactly.
 */
#include "tools/gen/pictures.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "tools/gen/writers.h"

namespace gen {

namespace {

// The 21 x 21 heights are the corners of 20 x 20 cells, each 10 units wide, so the field is 200
// units on a side. Trees keep only x, y and z.
struct Field {
  float h[21][21] = {};  // h[ix][iz] at x = 10 ix, z = 10 iz
  std::vector<Vec3> trees;
  bool loaded = false;
};

// Reads the numbers of the height file the way the battle does: N M, (N+1)(M+1) heights row by row
// (row = z), tree count, then x,y,z,w per tree. Anything unreadable leaves a flat field.
Field readField(const fs::path& p) {
  Field f;
  std::ifstream in(p, std::ios::binary);
  if (!in) return f;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  // Commas turn into spaces, so comma-separated and space-separated files both parse with >>.
  for (char& c : s)
    if (c == ',') c = ' ';
  std::istringstream is(s);
  int n = 0, m = 0;
  // Only a 20 x 20 grid is accepted. Any other size gives a flat field of zero height.
  if (!(is >> n >> m) || n != 20 || m != 20) return f;
  // The file lists heights row by row with z on the outside. They are stored transposed, as
  // h[x][z].
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j)
      if (!(is >> f.h[j][i])) return Field{};
  int t = 0;
  // The tree count is optional. At most 18 trees are read, reading stops at the first incomplete
  // record, and w is discarded.
  if (is >> t)
    for (int k = 0; k < t && k < 18; ++k) {
      float x, y, z, w;
      if (!(is >> x >> y >> z >> w)) break;
      f.trees.push_back({x, y, z});
    }
  f.loaded = true;
  return f;
}

// Bilinear lookup. Grid coordinates are clamped to 0..19.999, so ix + 1 is at most 20. Outside the
// field, the edge heights carry on. For x = 25 and z = 7: gx = 2.5 and gz = 0.7, so ix = 2, iz =
// 0, fx = 0.5 and fz = 0.7.
float heightAt(const Field& f, float x, float z) {
  float gx = std::min(std::max(x / 10, 0.0f), 19.999f), gz = std::min(std::max(z / 10, 0.0f), 19.999f);
  int ix = int(gx), iz = int(gz);
  float fx = gx - ix, fz = gz - iz;
  float a = f.h[ix][iz] + (f.h[ix + 1][iz] - f.h[ix][iz]) * fx;
  float b = f.h[ix][iz + 1] + (f.h[ix + 1][iz + 1] - f.h[ix][iz + 1]) * fx;
  return a + (b - a) * fz;
}

// A winding dirt track across the field (world units), and a smaller one crossing it.
float pathDistance(float x, float z) {
  // The main track follows z = zc(x). At x = 0, zc = 100 + 0 + 8 sin 1 ≈ 106.7.
  float zc = 100 + 26 * std::sin(x / 38.0f) + 8 * std::sin(x / 13.0f + 1);
  float slope = 26 / 38.0f * std::cos(x / 38.0f) + 8 / 13.0f * std::cos(x / 13.0f + 1);
  // Dividing the vertical gap by sqrt(1 + slope²) turns it into an approximate perpendicular
  // distance.
  float d1 = std::fabs(z - zc) / std::sqrt(1 + slope * slope);
  float xc = 70 + 18 * std::sin(z / 30.0f);
  float sl2 = 18 / 30.0f * std::cos(z / 30.0f);
  // Beyond z = 100 the crossing track's distance grows by 0.6 per unit, so it fades out. The +1.5
  // below makes it narrower than the main track.
  float d2 = (std::fabs(x - xc) / std::sqrt(1 + sl2 * sl2)) + (z < 100 ? 0 : (z - 100) * 0.6f);
  return std::min(d1, d2 + 1.5f);
}

void writeGround(const Out& out) {
  // If the file is missing or unreadable, the field is flat, without trees.
  Field f = readField(out.at("DATA/mdata.data"));
  Image img(1024, 1024);
  for (int py = 0; py < 1024; ++py)
    for (int px = 0; px < 1024; ++px) {
      // The ground samples the picture transposed: u runs along z, v along x.
      float x = 200.0f * (py + 0.5f) / 1024, z = 200.0f * (px + 0.5f) / 1024;
      float h = heightAt(f, x, z);
      // Central differences over 2 units. Halving their length gives the height change per unit.
      float hx = heightAt(f, x + 1, z) - heightAt(f, x - 1, z), hz = heightAt(f, x, z + 1) - heightAt(f, x, z - 1);
      float slope = std::sqrt(hx * hx + hz * hz) * 0.5f;
      float n1 = fbm(x / 9, z / 9, 11, 4), n2 = fbm(x / 2.2f, z / 2.2f, 12, 3), n3 = hashf(px, py, 13);
      RGBA grass = mix(rgb(62, 118, 48), rgb(104, 150, 62), n1);
      grass = mix(grass, rgb(150, 168, 84), clamp01((h - 1.6f) * 0.3f));  // sunlit hilltops
      grass = mix(grass, rgb(40, 88, 42), clamp01((1.2f - h) * 0.6f));     // damp hollows
      grass = scale(grass, 0.9f + 0.2f * n2);
      // Light from one side so the hills read on the flat picture.
      grass = scale(grass, 1.0f + std::max(-0.3f, std::min(0.3f, (-hx * 1.2f + hz * 0.6f))));
      // Bare earth starts at slope 0.09 and is complete at 0.09 + 1/6 ≈ 0.257.
      RGBA c = mix(grass, rgb(120, 108, 80), clamp01((slope - 0.09f) * 6));  // bare earth on steep parts
      // Noise moves the track edge by up to ±1.5. The track colour is full within 3 and absent
      // beyond 5.
      float pd = pathDistance(x, z) + (n1 - 0.5f) * 3;
      if (pd < 5) c = mix(c, scale(rgb(160, 130, 90), 0.88f + 0.2f * n2), smoothstep(5, 3, pd));
      for (const Vec3& t : f.trees) {
        // The shadow centre is offset (1.2, 1.0) from the tree. It darkens by up to 35% within 2.5
        // and fades out at 6. Overlapping shadows multiply.
        float dx = x - (t.x + 1.2f), dz = z - (t.z + 1.0f);
        float d = std::sqrt(dx * dx + dz * dz);
        if (d < 6) c = scale(c, 1 - 0.35f * smoothstep(6, 2.5f, d));
      }
      // hashf lies in 0..1, so about 0.15% of texels turn yellow and about 0.12% turn white.
      if (n3 > 0.9985f) c = rgb(240, 230, 120);  // flowers
      else if (n3 < 0.0012f) c = rgb(235, 235, 245);
      // Hashing px/2 and py/2 gives the grain in 2 x 2 blocks.
      c = scale(c, 0.96f + 0.08f * hashf(px / 2, py / 2, 14));
      c.a = 1;
      img.at(px, py) = pack(c);
    }
  writeJPEG(out.at("BMP/Ground3.jpg"), img, 90);
}

void writeWall(const Out& out) {
  // Soil cross-section under a grass lip; tiles horizontally (only rows 0..125 are ever shown).
  Image img(256, 256);
  // A fixed seed, so the 40 stones land in the same places on every run.
  Rng rng(5150);
  struct Stone {
    float x, y, rx, ry, shade;
  };
  std::vector<Stone> stones;
  for (int i = 0; i < 40; ++i) stones.push_back({rng.range(0, 256), rng.range(16, 250), rng.range(4, 11), rng.range(3, 7), rng.range(0.7f, 1.1f)});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // 32-pixel cells with period 8 cover 256 px, and the lip noise (16 px, period 16) does too,
      // so both wrap at the picture width.
      float n = fbm(x / 32.0f, y / 32.0f, 21, 4, 8);
      float lip = 9 + 4 * fbm(x / 16.0f, 0.5f, 22, 3, 16);
      RGBA c;
      if (y < lip) {
        c = mix(rgb(60, 120, 45), rgb(95, 150, 60), fbm(x / 8.0f, y / 4.0f, 23, 2, 32));
      } else {
        float band = std::sin((y + 10 * n) / 9.0f) * 0.5f + 0.5f;
        c = mix(rgb(105, 75, 48), rgb(135, 100, 65), band * 0.6f + n * 0.4f);
        // A rising smoothstep times a falling one is 0 at lip and at lip + 10 and peaks in
        // between. This gives a dark band under the grass of up to 0.7.
        c = mix(c, rgb(80, 58, 40), smoothstep(lip, lip + 8, float(y)) * smoothstep(lip + 10, lip, float(y)) * 0.7f);
        for (const Stone& s : stones)
          for (int wrap = -256; wrap <= 256; wrap += 256) {
            float dx = (x - s.x - wrap) / s.rx, dy = (y - s.y) / s.ry;
            float d = dx * dx + dy * dy;
            // Inside the ellipse the stone shades from light at the top (dy = -1) to dark at the
            // bottom (dy = 1).
            if (d < 1) c = scale(mix(rgb(140, 135, 125), rgb(100, 95, 90), dy * 0.5f + 0.5f), s.shade);
          }
      }
      c = scale(c, 0.93f + 0.14f * hashf(x, y, 24));
      c.a = 1;
      img.at(x, y) = pack(c);
    }
  writeJPEG(out.at("BMP/hs3.jpg"), img, 90);
}

// ---------------------------------------------------------------------------------------------
// Effect atlas: an 8 x 8 grid of 128-texel cells. Each painter gets cell coordinates u, v in -1..1
// (v downward) and returns a colour with straight alpha; cells fade to nothing well inside their border.

using Painter = std::function<RGBA(float u, float v)>;

// The colour runs from `edge` at t = 0 to `core` at t = 1. Both t and alpha are clamped to 0..1.
RGBA glowCol(RGBA core, RGBA edge, float a, float t) {
  RGBA c = mix(edge, core, clamp01(t));
  c.a = clamp01(a);
  return c;
}
// A Gaussian bump that is 1 at r = R and e⁻¹ at R ± w.
float ring(float r, float R, float w) { return std::exp(-((r - R) / w) * ((r - R) / w)); }

Painter slash(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // Crescent around a centre below the cell, brightest at its middle, tapering at both ends.
    float cx = 0, cy = 0.55f;
    float dx = u - cx, dy = v - cy, r = std::sqrt(dx * dx + dy * dy);
    // atan2(dx, -dy) is 0 straight up. `span` is 1 there and falls to 0 at ±1.25 rad, which thins
    // and fades the crescent toward its ends.
    float ang = std::atan2(dx, -dy);  // 0 straight up
    float span = clamp01(1 - std::fabs(ang) / 1.25f);
    float w = 0.03f + 0.12f * span;
    float a = ring(r, 0.95f, w) * smooth(span);
    return glowCol(core, edge, a, a * 1.3f);
  };
}
Painter crossSlash(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // The profile is Gaussian across the line (0.06) and tapers linearly to 0 at 0.85 along it.
    // The two calls swap the rotated axes to draw both diagonals.
    auto line = [](float d, float along) { return std::exp(-(d / 0.06f) * (d / 0.06f)) * clamp01(1 - std::fabs(along) / 0.85f); };
    float a1 = line((u - v) * 0.7071f, (u + v) * 0.7071f), a2 = line((u + v) * 0.7071f, (u - v) * 0.7071f);
    float a = std::max(a1, a2);
    return glowCol(core, edge, a, a * 1.4f);
  };
}
Painter claw(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    float a = 0;
    for (int i = -1; i <= 1; ++i) {
      float off = i * 0.32f;
      // Three marks 0.32 apart, each bent sideways by 0.25 v².
      float cu = u - off - 0.25f * v * v;
      float along = clamp01(1 - std::fabs(v) / 0.8f);
      a = std::max(a, std::exp(-(cu / 0.06f) * (cu / 0.06f)) * along);
    }
    return glowCol(core, edge, a, a * 1.3f);
  };
}
Painter streak(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // Narrow in u. Raising v to the fourth power keeps the middle flat and then drops it sharply
    // near |v| = 0.7.
    float a = std::exp(-(u / 0.12f) * (u / 0.12f)) * std::exp(-(v / 0.7f) * (v / 0.7f) * (v / 0.7f) * (v / 0.7f));
    return glowCol(core, edge, a, std::exp(-(u / 0.05f) * (u / 0.05f)));
  };
}
Painter spark(RGBA core, RGBA edge, int points) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v), ang = std::atan2(v, u);
    // |cos(ang * points / 2)|⁴⁰ peaks at `points` directions, every 90° for 4. The rays fade out
    // at r = 0.9.
    float rays = std::pow(std::fabs(std::cos(ang * points * 0.5f)), 40.0f) * clamp01(1 - r / 0.9f);
    float core_ = std::exp(-r * r / 0.03f);
    float glow = std::exp(-r * r / 0.12f) * 0.5f;
    float a = std::max(std::max(rays, core_), glow);
    return glowCol(core, edge, a, core_ + rays * 0.6f);
  };
}
Painter dot(RGBA core, RGBA edge, float size) {
  return [=](float u, float v) {
    float r2 = (u * u + v * v) / (size * size);
    float a = std::exp(-r2 * 3);
    return glowCol(core, edge, a, std::exp(-r2 * 8));
  };
}
Painter shard(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // `d` is a diamond norm. Inside it the shard is solid 0.95, and outside a thin halo falls off.
    // `facet` darkens the two quadrants where u and v share a sign.
    float d = std::fabs(u) / 0.32f + std::fabs(v) / 0.85f;
    float a = d < 1 ? 0.95f : std::exp(-(d - 1) * (d - 1) / 0.02f) * 0.6f;
    float facet = (u > 0) != (v > 0) ? 1.0f : 0.7f;
    RGBA c = glowCol(core, edge, a, (1 - d) * 1.5f);
    return RGBA{c.r * facet, c.g * facet, c.b * facet, c.a};
  };
}
Painter lightning(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // Zigzag down the cell.
    const float pts[][2] = {{-0.1f, -0.85f}, {0.25f, -0.4f}, {-0.15f, -0.05f}, {0.3f, 0.3f}, {-0.05f, 0.85f}};
    // `best` becomes the smallest distance to the four zigzag segments. Its start value of 9
    // exceeds any distance inside the cell.
    float best = 9;
    for (int i = 0; i < 4; ++i) {
      float ax = pts[i][0], ay = pts[i][1], bx = pts[i + 1][0], by = pts[i + 1][1];
      float t = clamp01(((u - ax) * (bx - ax) + (v - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)));
      float dx = u - (ax + t * (bx - ax)), dy = v - (ay + t * (by - ay));
      best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    float a = std::max(std::exp(-(best / 0.04f) * (best / 0.04f)), 0.5f * std::exp(-(best / 0.14f) * (best / 0.14f)));
    return glowCol(core, edge, a, std::exp(-(best / 0.035f) * (best / 0.035f)));
  };
}
Painter leaf(RGBA col, RGBA vein) {
  return [=](float u, float v) {
    // The axes are rotated 45°, giving an ellipse with half-axes 0.8 and 0.35. The vein is drawn
    // where |b_| < 0.025.
    float a_ = (u + v) * 0.7071f, b_ = (u - v) * 0.7071f;
    float d = (a_ / 0.8f) * (a_ / 0.8f) + (b_ / 0.35f) * (b_ / 0.35f);
    float a = smoothstep(1.0f, 0.85f, d);
    RGBA c = std::fabs(b_) < 0.025f ? vein : scale(col, 0.85f + 0.3f * (b_ + 0.35f));
    c.a = a;
    return c;
  };
}
Painter star5(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v), ang = std::atan2(u, -v);
    // Folds the angle into one of five sectors, so k runs from -π/5 to π/5 and is 0 at a point.
    float k = std::fmod(ang + 2 * kPi + kPi / 5, 2 * kPi / 5) - kPi / 5;
    float rad = 0.45f + 0.4f * (1 - std::fabs(k) / (kPi / 5));
    rad = 0.38f / std::cos(std::fabs(k) - 0) * 0.0f + (0.36f + (0.85f - 0.36f) * std::pow(1 - std::fabs(k) / (kPi / 5), 2.0f));
    // The radius in use goes from 0.36 midway between points to 0.85 at a point, and the edge
    // softens over 0.07.
    float a = smoothstep(rad + 0.05f, rad - 0.02f, r);
    float glow = 0.4f * std::exp(-r * r / 0.3f);
    return glowCol(core, edge, std::max(a, glow), 1 - r);
  };
}
Painter heart(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // Fills the implicit heart (x² + y² - 0.5)³ - x² y³ < 0, with v flipped so the heart stands
    // upright, and adds a soft glow.
    float x = u * 1.25f, y = -v * 1.25f + 0.25f;
    float q = x * x + y * y - 0.5f;
    float d = q * q * q - x * x * y * y * y;
    float r2 = u * u + v * v;
    float a = std::max(d < 0 ? 0.95f : 0.0f, 0.45f * std::exp(-r2 / 0.25f));
    return glowCol(core, edge, a, 1 - std::sqrt(r2));
  };
}
Painter magicCircle(RGBA core, RGBA edge, int star, uint32_t seed) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v), ang = std::atan2(v, u);
    float a = 0;
    a = std::max(a, ring(r, 0.9f, 0.025f));
    a = std::max(a, ring(r, 0.76f, 0.018f));
    a = std::max(a, ring(r, 0.3f, 0.015f));
    // Runes: short ticks between the outer rings.
    if (r > 0.78f && r < 0.88f) {
      // The ring is cut into 36 angular slots. A seeded hash gives roughly 70% of them a tick
      // filling 0.25..0.7 of the slot.
      float cell = (ang + kPi) / (2 * kPi) * 36;
      int ci = int(cell);
      float fc = cell - ci;
      if (hashf(ci, 0, seed) > 0.3f && fc > 0.25f && fc < 0.7f) a = std::max(a, 0.8f);
    }
    // Star polygon inside.
    for (int i = 0; i < star; ++i) {
      // Each point joins the point two ahead on radius 0.76. Five points give a pentagram, and six
      // give two triangles.
      float a0 = 2 * kPi * i / star - kPi / 2, a1 = 2 * kPi * ((i + (star == 6 ? 2 : 2)) % star) / star - kPi / 2;
      float ax = 0.76f * std::cos(a0), ay = 0.76f * std::sin(a0), bx = 0.76f * std::cos(a1), by = 0.76f * std::sin(a1);
      float t = clamp01(((u - ax) * (bx - ax) + (v - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)));
      float dx = u - (ax + t * (bx - ax)), dy = v - (ay + t * (by - ay));
      a = std::max(a, std::exp(-(dx * dx + dy * dy) / (0.018f * 0.018f)));
    }
    a = std::max(a, 0.18f * smoothstep(0.92f, 0.7f, r));
    return glowCol(core, edge, a, a);
  };
}
Painter ringWave(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v);
    // Inside 0.82 the alpha rises exponentially toward the rim. Outside it drops as a sharp
    // Gaussian.
    float a = r < 0.82f ? std::exp(-(0.82f - r) / 0.12f) : std::exp(-((r - 0.82f) / 0.03f) * ((r - 0.82f) / 0.03f));
    return glowCol(core, edge, a, a);
  };
}
Painter orb(RGBA core, RGBA edge, uint32_t seed, float flame) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v), ang = std::atan2(v, u);
    // The noise is sampled by angle, so the rim wobble joins up at ±π. `flame` scales how far the
    // radius wobbles.
    float n = fbm(std::cos(ang) * 2 + 3, std::sin(ang) * 2 + r * 3, seed, 3);
    float rad = 0.55f + flame * (n - 0.5f);
    float body = smoothstep(rad + 0.08f, rad - 0.1f, r);
    float glow = 0.55f * std::exp(-r * r / 0.45f);
    float a = std::max(body, glow) * smoothstep(0.98f, 0.8f, r);
    return glowCol(core, edge, a, 1 - r / rad);
  };
}
Painter pillar(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    // A vertical Gaussian band that fades out between |v| = 0.5 and 0.95.
    float a = std::exp(-(u / 0.28f) * (u / 0.28f)) * smoothstep(0.95f, 0.5f, std::fabs(v));
    return glowCol(core, edge, a, std::exp(-(u / 0.1f) * (u / 0.1f)));
  };
}
Painter cross(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    float bar1 = std::exp(-(u / 0.1f) * (u / 0.1f)) * smoothstep(0.9f, 0.8f, std::fabs(v));
    // The crossbar sits at v = -0.25, above the centre because v runs downward.
    float bar2 = std::exp(-((v + 0.25f) / 0.1f) * ((v + 0.25f) / 0.1f)) * smoothstep(0.6f, 0.5f, std::fabs(u));
    float glow = 0.35f * std::exp(-(u * u + v * v) / 0.3f);
    float a = std::max(std::max(bar1, bar2), glow);
    return glowCol(core, edge, a, std::max(bar1, bar2));
  };
}
Painter feather(RGBA core, RGBA edge) {
  return [=](float u, float v) {
    float a_ = (u - v) * 0.7071f, b_ = (u + v) * 0.7071f;
    // The half-width follows an ellipse along the diagonal, and the sine ripple cuts barbs into
    // the edges.
    float w = 0.22f * std::sqrt(clamp01(1 - (a_ / 0.85f) * (a_ / 0.85f)));
    float a = smoothstep(w + 0.02f, w - 0.02f, std::fabs(b_ + 0.03f * std::sin(a_ * 40)));
    return glowCol(core, edge, a * 0.95f, 1 - std::fabs(b_) / 0.22f);
  };
}
Painter smoke(RGBA light, RGBA dark, uint32_t seed, float opacity) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v);
    float n = fbm(u * 2.5f + 5, v * 2.5f + 5, seed, 4);
    // Noise moves the edge radius by up to ±0.3. The colour leans light where the noise is high
    // and toward the top.
    float a = smoothstep(0.85f, 0.3f, r + (0.5f - n) * 0.6f) * opacity;
    RGBA c = mix(dark, light, clamp01(n * 1.4f - v * 0.3f));
    c.a = a;
    return c;
  };
}
Painter splash(RGBA col, uint32_t seed) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v), ang = std::atan2(v, u);
    // Seven lobes plus seeded noise, and then 8 droplets at seeded angles, distances and sizes.
    float lobes = 0.38f + 0.12f * std::sin(ang * 7 + 1) + 0.1f * (vnoise(ang * 3 + 10, 0.5f, seed) - 0.5f);
    float a = smoothstep(lobes + 0.04f, lobes - 0.04f, r);
    for (int i = 0; i < 8; ++i) {
      float da = 2 * kPi * i / 8 + 0.3f * hashf(i, 1, seed), dr = 0.6f + 0.25f * hashf(i, 2, seed);
      float dx = u - dr * std::cos(da), dy = v - dr * std::sin(da), sz = 0.06f + 0.05f * hashf(i, 3, seed);
      a = std::max(a, smoothstep(sz + 0.03f, sz - 0.02f, std::sqrt(dx * dx + dy * dy)));
    }
    RGBA c = mix(col, RGBA{1, 1, 1, 1}, clamp01(0.5f - (u + v) * 0.6f) * 0.5f);  // wet highlight
    c.a = a * 0.95f;
    return c;
  };
}
Painter impact(RGBA core, RGBA edge, uint32_t seed) {
  return [=](float u, float v) {
    float r = std::sqrt(u * u + v * v), ang = std::atan2(v, u);
    // sin⁶ gives six spikes, and each angular bucket of about half a radian scales its spike
    // length by a seeded hash.
    float spikes = 0.35f + 0.5f * std::pow(std::fabs(std::sin(ang * 6 + 0.4f)), 6.0f) * (0.6f + 0.4f * hashf(int((ang + 4) * 2), 0, seed));
    float a = smoothstep(spikes + 0.05f, spikes - 0.1f, r);
    a = std::max(a, 0.4f * std::exp(-r * r / 0.2f));
    return glowCol(core, edge, a, 1 - r / spikes);
  };
}

// The column and row of one 128-texel atlas cell, its name and its painter.
struct CellDef {
  int col, row;
  const char* name;
  Painter paint;
};

}  // namespace

void writeEffectAtlas(const Out& out) {
  // Every texel starts as the key colour 0xFFFF00FF, so anything left unpainted keys out.
  Image img(1024, 1024, 0xFFFF00FFu);
  const RGBA white = rgb(255, 255, 255), pale = rgb(200, 230, 255), blue = rgb(80, 150, 255);
  const RGBA orange = rgb(255, 140, 30), red = rgb(230, 40, 20), yellow = rgb(255, 240, 120);
  const RGBA green = rgb(90, 230, 110), lgreen = rgb(210, 255, 210), purple = rgb(170, 90, 255);
  std::vector<CellDef> cells = {
      // row 0: slashes
      {0, 0, "slash", slash(white, blue)},
      {1, 0, "fire slash", slash(yellow, red)},
      {2, 0, "cross slash", crossSlash(white, pale)},
      {3, 0, "claw", claw(rgb(255, 230, 230), rgb(200, 40, 60))},
      {4, 0, "thrust streak", streak(white, pale)},
      {5, 0, "arrow streak", streak(yellow, orange)},
      // row 1: sparks and particles
      {0, 1, "spark star", spark(white, yellow, 4)},
      {1, 1, "glow dot", dot(white, pale, 0.8f)},
      {2, 1, "ember", dot(yellow, orange, 0.7f)},
      {3, 1, "ice shard", shard(rgb(230, 250, 255), rgb(110, 190, 255))},
      {4, 1, "lightning", lightning(white, rgb(255, 240, 90))},
      {5, 1, "leaf", leaf(rgb(80, 190, 70), rgb(200, 255, 180))},
      {6, 1, "heart", heart(rgb(255, 200, 230), rgb(255, 90, 160))},
      {7, 1, "star", star5(rgb(255, 255, 220), rgb(255, 210, 40))},
      // row 2: magic circles (for flat effects) and rings
      {0, 2, "blue circle", magicCircle(pale, blue, 5, 31)},
      {1, 2, "red circle", magicCircle(yellow, red, 5, 32)},
      {2, 2, "green circle", magicCircle(lgreen, green, 6, 33)},
      {3, 2, "gold circle", magicCircle(rgb(255, 250, 200), rgb(240, 190, 40), 6, 34)},
      {4, 2, "ring wave", ringWave(white, pale)},
      {5, 2, "purple circle", magicCircle(rgb(240, 210, 255), purple, 5, 35)},
      // row 3: orbs
      {0, 3, "fire orb", orb(yellow, red, 41, 0.35f)},
      {1, 3, "ice orb", orb(rgb(240, 250, 255), rgb(90, 170, 255), 42, 0.1f)},
      {2, 3, "thunder orb", orb(white, rgb(250, 230, 60), 43, 0.3f)},
      {3, 3, "dark orb", orb(rgb(200, 150, 255), rgb(60, 20, 110), 44, 0.25f)},
      {4, 3, "light orb", orb(white, rgb(255, 240, 170), 45, 0.05f)},
      {5, 3, "water orb", orb(rgb(220, 245, 255), rgb(40, 120, 230), 46, 0.12f)},
      // row 4: healing lights
      {0, 4, "heal sparkle", spark(white, green, 4)},
      {1, 4, "heal glow", dot(lgreen, green, 0.9f)},
      {2, 4, "light pillar", pillar(white, rgb(255, 245, 180))},
      {3, 4, "holy cross", cross(white, rgb(255, 220, 100))},
      {4, 4, "feather", feather(white, rgb(220, 230, 255))},
      // row 5: smoke
      {0, 5, "smoke", smoke(rgb(220, 220, 220), rgb(120, 120, 125), 51, 0.8f)},
      {1, 5, "dark smoke", smoke(rgb(110, 100, 120), rgb(40, 35, 45), 52, 0.85f)},
      {2, 5, "dust", smoke(rgb(210, 180, 130), rgb(140, 110, 80), 53, 0.75f)},
      {3, 5, "steam", smoke(rgb(255, 255, 255), rgb(200, 210, 220), 54, 0.6f)},
      // row 6: slime splashes and impacts
      {0, 6, "green splash", splash(rgb(80, 210, 90), 61)},
      {1, 6, "pink splash", splash(rgb(245, 120, 180), 62)},
      {2, 6, "blue splash", splash(rgb(70, 130, 235), 63)},
      {3, 6, "yellow splash", splash(rgb(240, 210, 50), 64)},
      {4, 6, "red splash", splash(rgb(220, 50, 45), 65)},
      {5, 6, "impact", impact(white, yellow, 66)},
      {6, 6, "explosion", orb(yellow, rgb(230, 70, 20), 67, 0.5f)},
  };
  for (const CellDef& c : cells) {
    // Transparent texels keep the painter's colour so filtering never drags in the key colour.
    for (int y = 2; y < 126; ++y)
      for (int x = 2; x < 126; ++x) {
        // Texel centres map to -1..1, so the centre of the cell (64) gives u = v = 0.
        float u = (x + 0.5f) / 64.0f - 1, v = (y + 0.5f) / 64.0f - 1;
        RGBA p = c.paint(u, v);
        // The distance to the painted border, divided by 6, fades alpha to 0 at the border. x = 2
        // gives 0 and x = 8 gives full alpha.
        float edge = std::min(std::min(x - 2, 125 - x), std::min(y - 2, 125 - y)) / 6.0f;
        p.a *= clamp01(edge);
        img.at(c.col * 128 + x, c.row * 128 + y) = pack(p);
      }
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        if (x < 2 || y < 2 || x >= 126 || y >= 126) {
          // The 2-texel border takes the painter's centre colour with alpha 0.
          RGBA p = c.paint(0, 0);
          p.a = 0;
          img.at(c.col * 128 + x, c.row * 128 + y) = pack(p);
        }
  }
  // Screen cells of row 7: a solid black block holding the fade texel (1, 1000), a solid white block for flashes.
  for (int y = 960; y < 1024; ++y)
    for (int x = 0; x < 128; ++x) img.at(x, y) = x < 64 ? 0xFF000000u : 0xFFFFFFFFu;
  // Cells that are not listed keep the key colour.
  writePNG(out.at("BMP/Effect.png"), img);
}

void writeFieldPictures(const Out& out) {
  // The ground and the wall share no state, so their order does not matter.
  writeGround(out);
  writeWall(out);
}

}  // namespace gen
