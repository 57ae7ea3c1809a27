#pragma once
#include "tools/gen/common.h"

namespace gen {
// BMP/Ground3.jpg (painted from DATA/mdata.data when present), BMP/hs3.jpg, BMP/Effect.png
void writeFieldPictures(const Out& out);
void writeEffectAtlas(const Out& out);
}  // namespace gen
