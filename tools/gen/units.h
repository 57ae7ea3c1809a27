// Skinned, animated unit models: four heroes and five slime colours.
#pragma once
#include <string>
#include <vector>

#include "tools/gen/common.h"
#include "tools/gen/xmodel.h"

namespace gen {

struct UnitReport {
  std::string file;         // relative to data/
  std::string trackA, trackB;
  int posA = 0, posB = 0, maxBones = 0;
  Vec3 bindA, bindB;        // bind-pose positions of the tracked frames
  std::vector<std::string> setNames;
  std::vector<int> setTicks;
};

// Writes every unit model and its texture; returns what the checks and the documentation need.
// `keep`, when given, receives the models as built (for previews and checks).
std::vector<UnitReport> writeUnits(const Out& out, std::vector<SkinModel>* keep = nullptr);

}  // namespace gen
