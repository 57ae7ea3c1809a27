// Shared helpers of the content generator: pictures in memory, a seeded random source, noise and easing.
// Everything here is deterministic: the same build writes the same bytes on every run.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace gen {

namespace fs = std::filesystem;

// 32-bit ARGB picture, row-major from the top-left.
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  Image() = default;
  Image(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
  uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

struct RGBA {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1
};

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline uint32_t pack(const RGBA& c) {
  auto b8 = [](float f) { return uint32_t(clamp01(f) * 255.0f + 0.5f); };
  return (b8(c.a) << 24) | (b8(c.r) << 16) | (b8(c.g) << 8) | b8(c.b);
}
inline RGBA unpack(uint32_t p) {
  return {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f, (p >> 24) / 255.0f};
}
inline RGBA rgb(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
inline RGBA mix(const RGBA& a, const RGBA& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline RGBA scale(const RGBA& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// Small counter-based random source (splitmix64), so each asset owns its own stream.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float uni() { return float(next() >> 40) / float(1 << 24); }             // [0, 1)
  float range(float a, float b) { return a + (b - a) * uni(); }
  int irange(int a, int b) { return a + int(next() % uint64_t(b - a + 1)); }  // inclusive
};

inline uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
inline float hashf(int x, int y, uint32_t seed) { return (hash3(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

inline float smooth(float t) { return t * t * (3 - 2 * t); }
inline float smoothstep(float a, float b, float x) { return smooth(clamp01((x - a) / (b - a))); }

// Value noise on a lattice of `cell` pixels; wraps every `period` lattice cells when period > 0.
inline float vnoise(float x, float y, uint32_t seed, int period = 0) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = smooth(x - xi), fy = smooth(y - yi);
  auto w = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
  float a = hashf(w(xi), w(yi), seed), b = hashf(w(xi + 1), w(yi), seed);
  float c = hashf(w(xi), w(yi + 1), seed), d = hashf(w(xi + 1), w(yi + 1), seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Fractal sum of value noise, 0..1. `period` (in lattice cells of the first octave) makes it tile.
inline float fbm(float x, float y, uint32_t seed, int octaves, int period = 0) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * vnoise(x, y, seed + 17u * o, period);
    norm += amp;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
    amp *= 0.5f;
  }
  return sum / norm;
}

constexpr float kPi = 3.14159265358979f;

// Output paths.
struct Out {
  fs::path root;  // the game's working directory (data/)
  fs::path at(const std::string& rel) const { return root / rel; }
};

void writeFile(const fs::path& p, const std::string& bytes);

}  // namespace gen
