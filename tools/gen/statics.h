#pragma once
#include "tools/gen/common.h"

namespace gen {
// XFILE/Point.x, Cursor.x, select.x, Tree.x, mori.x (+ its texture), move.x
void writeStatics(const Out& out);
}  // namespace gen
