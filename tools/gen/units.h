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
struct BuiltUnit {
  std::string key;  // file stem
  SkinModel model;
  Image texture;
};

// `keep`, when given, receives the models as built (the portraits are rendered from them).
std::vector<UnitReport> writeUnits(const Out& out, std::vector<BuiltUnit>* keep = nullptr);

// A picture of a unit model in a pose, seen from the front turned by `yawDeg`, orthographic:
// `focus` (model space) lands in the picture's centre and `unitsTall` model units fill its height.
// Transparent where the model is not. Rendered at 3x and filtered down.
Image renderPortrait(const BuiltUnit& u, int w, int h, const Vec3& focus, float unitsTall, float yawDeg, int set,
                     float phase);

}  // namespace gen
