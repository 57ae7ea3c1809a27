#pragma once
#include <vector>

#include "tools/gen/common.h"
#include "tools/gen/units.h"

namespace gen {
// The pictures of the title, settings, loading, battle menus and panels, banners and result screens.
// Portraits are rendered from the unit models.
void writeScreens(const Out& out, const std::vector<BuiltUnit>& units);
}  // namespace gen
