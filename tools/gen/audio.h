#pragma once
#include <string>
#include <vector>

#include "tools/gen/common.h"

namespace gen {
// The fixed sounds, the action sounds of the effect cues and the two music tracks.
// Returns the paths written, relative to data/.
std::vector<std::string> writeSounds(const Out& out);
std::vector<std::string> writeMusic(const Out& out);
}  // namespace gen
