// Review pictures as small PNG files: reduced to a palette, written with full compression.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes an ARGB picture (alpha ignored) reduced to at most maxColors colours by median cut.
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h, size_t maxColors = 256);
