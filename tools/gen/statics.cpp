// Static field models: ground pointer, target sign, selection ring, tree, forest backdrop, move ring.
// Each is a single top-level mesh (no frames) with normals and a material list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/gen/statics.h"
#include "tools/gen/writers.h"
#include "tools/gen/xmodel.h"

namespace gen {

namespace {

XMaterial lit(RGBA d, float emissive) {
  XMaterial m;
  m.diffuse = d;
  m.emissive = {d.r * emissive, d.g * emissive, d.b * emissive, 1};
  m.power = 10;
  return m;
}

// Flat-shaded pieces carry no texture: any uv will do.
Paint flat(int mat) { return Paint{mat, [](const Vec3&, const Vec3&) { return Vec2(0.5f, 0.5f); }, nullptr}; }

void writePoint(const Out& out) {
  MeshData m;
  m.mats = {lit(rgb(255, 210, 40), 0.35f), lit(rgb(255, 140, 30), 0.35f)};
  // A downward arrow resting on its tip at the origin.
  addLathe(m, Vec3(0, 0, 0), Vec3(0, 0.85f, 0), {{0, 0}, {0.55f, 1}}, 8, flat(0), false);
  addLathe(m, Vec3(0, 0.85f, 0), Vec3(0, 0.75f, 0), {{0.22f, 0}, {0.22f, 1}}, 8, flat(1), false);
  writeStaticX(out.at("XFILE/Point.x"), m, "Pointer");
}

void writeCursor(const Out& out) {
  MeshData m;
  // White, so that the red, green and translucent tints set at draw time show as they are.
  m.mats = {lit(rgb(255, 255, 255), 0.12f)};
  addLathe(m, Vec3(0, 0, 0), Vec3(0, 1.2f, 0), {{0, 0}, {0.45f, 0.45f}, {0, 1}}, 4, flat(0), false);
  writeStaticX(out.at("XFILE/Cursor.x"), m, "TargetSign");
}

void writeSelect(const Out& out) {
  MeshData m;
  m.mats = {lit(rgb(255, 255, 255), 0.25f)};
  addRing(m, 2.0f, 2.5f, 0.05f, 0.12f, 48, {0}, nullptr);
  writeStaticX(out.at("XFILE/select.x"), m, "SelectRing");
}

void writeMove(const Out& out) {
  MeshData m;
  // Alternating segments make the spin visible.
  m.mats = {lit(rgb(80, 200, 255), 0.45f), lit(rgb(220, 245, 255), 0.45f)};
  addRing(m, 0.9f, 1.0f, -0.05f, 0.05f, 32, {0, 0, 1, 1}, nullptr);
  writeStaticX(out.at("XFILE/move.x"), m, "MoveRing");
}

void writeTree(const Out& out) {
  MeshData m;
  m.mats = {lit(rgb(120, 80, 45), 0.3f), lit(rgb(45, 125, 50), 0.3f), lit(rgb(70, 155, 60), 0.3f)};
  // The trunk reaches below the ground so rays cast near the feet of units on any slope meet it.
  addLathe(m, Vec3(0, -2, 0), Vec3(0, 7.5f, 0), {{1.0f, 0}, {0.75f, 1}}, 8, flat(0), false);
  addLathe(m, Vec3(0, 3.0f, 0), Vec3(0, 4.5f, 0), {{3.6f, 0}, {0, 1}}, 9, flat(1), false);
  addLathe(m, Vec3(0, 5.5f, 0), Vec3(0, 4.0f, 0), {{2.9f, 0}, {0, 1}}, 9, flat(2), false);
  addLathe(m, Vec3(0, 8.0f, 0), Vec3(0, 3.5f, 0), {{2.0f, 0}, {0, 1}}, 9, flat(1), false);
  writeStaticX(out.at("XFILE/Tree.x"), m, "Tree");
}

// The backdrop is drawn unlit at scale 50 around the field (model x, z in [-2, 2]); its texture carries
// colour strips with painted shading, and a sky strip graded by height.
constexpr int kMoriStrips = 8;
enum { kFloor, kLeafA, kLeafB, kLeafC, kTrunk, kHill, kSky, kFar };

UvFn moriUv(int strip) {
  return [strip](const Vec3&, const Vec3& n) {
    Vec3 l(0.35f, 0.85f, 0.45f);
    float d = (n.x * l.x + n.y * l.y + n.z * l.z) / std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    return Vec2(0.06f + 0.88f * clamp01(0.5f + 0.5f * d), (float(strip) + 0.5f) / kMoriStrips);
  };
}

void writeMori(const Out& out) {
  // Texture
  Image tex(256, 256);
  const RGBA cols[kMoriStrips] = {rgb(60, 105, 45),  rgb(35, 90, 40),  rgb(50, 110, 45), rgb(28, 75, 38),
                                  rgb(95, 65, 40),   rgb(70, 110, 90), rgb(0, 0, 0),     rgb(120, 150, 150)};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      int s = y / (256 / kMoriStrips);
      float u = (x + 0.5f) / 256;
      RGBA c;
      if (s == kSky)
        c = mix(rgb(60, 120, 215), rgb(205, 228, 250), u);  // zenith .. horizon
      else
        c = scale(cols[s], (0.45f + 0.6f * u) * (0.95f + 0.1f * hashf(x / 2, y / 2, 77)));
      c.a = 1;
      tex.at(x, y) = pack(c);
    }
  writePNG(out.at("XFILE/mori.png"), tex);

  MeshData m;
  XMaterial mat;
  mat.texture = "XFILE/mori.png";
  m.mats = {mat};
  auto P = [](int strip) { return Paint{0, moriUv(strip), nullptr}; };
  // Floor around the field, below the bottom of the field's walls. The field's ground and walls, drawn
  // later, hide the floor under it from every camera, so it has a square hole there (inset a little from
  // the walls, for rays that pass just under them): the pixels stay the same and the software rasteriser
  // shades far fewer. Corners of the hole fall on rim angles (multiples of 15 degrees).
  {
    constexpr int kSides = 24;
    constexpr float kRim = 9.5f, kHole = 1.9f;
    const Vec3 up(0, 1, 0);
    const auto uv = moriUv(kFloor);
    std::vector<int> rim, hole;
    for (int j = 0; j < kSides; ++j) {
      const float th = 2 * kPi * float(j) / float(kSides);
      const float c = std::cos(th), s = std::sin(th);
      const float toSquare = kHole / std::max(std::fabs(c), std::fabs(s));
      const Vec3 r(kRim * c, -0.07f, kRim * s), h(toSquare * c, -0.07f, toSquare * s);
      rim.push_back(m.vert(r, up, uv(r, up)));
      hole.push_back(m.vert(h, up, uv(h, up)));
    }
    for (int j = 0; j < kSides; ++j) {
      const int k = (j + 1) % kSides;
      m.tri(rim[size_t(j)], rim[size_t(k)], hole[size_t(k)], 0, up);
      m.tri(rim[size_t(j)], hole[size_t(k)], hole[size_t(j)], 0, up);
    }
  }
  // Ring of conifers.
  Rng rng(4242);
  for (int i = 0; i < 170; ++i) {
    float a = rng.range(0, 2 * kPi), r = rng.range(3.1f, 7.0f);
    if (i < 60) r = rng.range(3.1f, 4.2f);  // a denser front row
    float h = rng.range(0.6f, 1.5f), w = h * rng.range(0.28f, 0.36f);
    Vec3 b(r * std::cos(a), -0.07f, r * std::sin(a));
    int leaf = kLeafA + rng.irange(0, 2);
    addLathe(m, b, Vec3(0, h * 0.25f, 0), {{w * 0.15f, 0}, {w * 0.15f, 1}}, 5, P(kTrunk), false);
    addLathe(m, b + Vec3(0, h * 0.2f, 0), Vec3(0, h * 0.8f, 0), {{w, 0}, {0, 1}}, 7, P(leaf), false);
  }
  // Distant hills: an inward-facing jagged band.
  {
    const int N = 48;
    Rng hr(99);
    std::vector<float> hh(N);
    for (auto& v : hh) v = hr.range(0.9f, 2.6f);
    for (int j = 0; j < N; ++j) {
      float a0 = 2 * kPi * j / N, a1 = 2 * kPi * (j + 1) / N;
      Vec3 i0(7.2f * std::cos(a0), -0.07f, 7.2f * std::sin(a0)), i1(7.2f * std::cos(a1), -0.07f, 7.2f * std::sin(a1));
      Vec3 o0(9.2f * std::cos(a0), hh[j], 9.2f * std::sin(a0)), o1(9.2f * std::cos(a1), hh[(j + 1) % N], 9.2f * std::sin(a1));
      Vec3 in = -(Vec3(std::cos(a0 + kPi / N), 0, std::sin(a0 + kPi / N)));
      Vec3 n = Vec3(in.x * 0.8f, 0.6f, in.z * 0.8f);
      auto uv = moriUv(kHill);
      int a = m.vert(i0, n, uv(i0, n)), b = m.vert(i1, n, uv(i1, n)), c = m.vert(o1, n, uv(o1, n)),
          d = m.vert(o0, n, uv(o0, n));
      m.tri(a, b, c, 0, n);
      m.tri(a, c, d, 0, n);
    }
  }
  // Sky dome seen from inside, graded from the horizon up.
  {
    MeshData dome;
    dome.mats = m.mats;
    addEllipsoid(dome, Vec3(0, -0.07f, 0), Vec3(12, 9, 12), 24, 8, Paint{0, nullptr, nullptr}, 0.0f, 1.0f);
    int base = int(m.v.size());
    for (auto v : dome.v) {
      float elev = clamp01((v.p.y + 0.07f) / 9.0f);
      m.vert(v.p, -v.n, Vec2(0.06f + 0.88f * (1 - elev), (float(kSky) + 0.5f) / kMoriStrips));
    }
    for (auto t : dome.f) {
      // The dome's bottom cap would lie on the floor: leave it out.
      bool low = true;
      for (int k = 0; k < 3; ++k) low = low && dome.v[size_t(t[k])].p.y < -0.069f;
      if (!low) m.tri(base + t[0], base + t[1], base + t[2], 0, -(dome.v[size_t(t[0])].n));
    }
  }
  writeStaticX(out.at("XFILE/mori.x"), m, "Forest");
}

}  // namespace

void writeStatics(const Out& out) {
  writePoint(out);
  writeCursor(out);
  writeSelect(out);
  writeTree(out);
  writeMori(out);
  writeMove(out);
}

}  // namespace gen
