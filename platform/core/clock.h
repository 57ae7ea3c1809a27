// The millisecond clock. Normally real time; tests switch it to a virtual clock that moves only when
// they say so (or by one 60 Hz frame at every Present), so that seeded runs repeat exactly.
#pragma once
#include <cstdint>

#include "platform/core/status.h"

DWORD timeGetTime();
UINT timeBeginPeriod(UINT periodMs);
UINT timeEndPeriod(UINT periodMs);

// Switches between real time and the virtual clock; the virtual clock starts at `startMs`.
void ClockUseVirtual(bool useVirtual, DWORD startMs = 0);
bool ClockIsVirtual();
void ClockAdvance(DWORD ms);
// Called by the device at every Present: the virtual clock moves one 60 Hz frame (16 or 17 ms, 1000 per 60).
void ClockOnPresent();
