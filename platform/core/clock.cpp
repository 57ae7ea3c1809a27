/*
 * Provides a millisecond clock that reads steady real time since start-up or a virtual count kept
 * in microseconds. The virtual count moves only through ClockAdvance and ClockOnPresent.
 */
#include "platform/core/clock.h"

#include <chrono>

namespace {
bool g_virtual = false;
uint64_t g_virtualUs = 0;  // microseconds, so 60 frames make exactly one second
const auto g_start = std::chrono::steady_clock::now();
}  // namespace

DWORD timeGetTime() {
  // Truncates to whole milliseconds, so three frames of 16667 us read as 50.
  if (g_virtual) return static_cast<DWORD>(g_virtualUs / 1000);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start);
  return static_cast<DWORD>(ms.count());
}

UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }

void ClockUseVirtual(bool useVirtual, DWORD startMs) {
  g_virtual = useVirtual;
  g_virtualUs = static_cast<uint64_t>(startMs) * 1000;
}
bool ClockIsVirtual() { return g_virtual; }
void ClockAdvance(DWORD ms) { g_virtualUs += static_cast<uint64_t>(ms) * 1000; }
void ClockOnPresent() {
  if (g_virtual) g_virtualUs += 1000000 / 60 + 1;  // 16667 us: 60 frames pass one second
}
