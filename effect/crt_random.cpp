#include "effect/crt_random.h"

namespace {
// The runtime starts as if seeded with 1.
uint32_t g_state = 1;
}  // namespace

void CrtSrand(uint32_t seed) { g_state = seed; }

int CrtRand() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFFu);
}
