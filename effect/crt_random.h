// The C runtime's random generator exactly as the game was first built against it: one global 32-bit
// state stepped by state * 214013 + 2531011, each draw giving bits 16 to 30 (0 to 32767).
// The host C library's rand() uses another generator, so the effects draw from this one instead;
// seeded with the same number it repeats the same particles on every machine.
#pragma once
#include <cstdint>

// Restarts the sequence from `seed`.
void CrtSrand(uint32_t seed);
// The next number, 0 to 32767.
int CrtRand();
