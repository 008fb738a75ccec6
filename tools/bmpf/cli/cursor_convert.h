// bmpf convert between Windows cursors and X11 cursor files: the glue
// over cursors/x11_cursor and cursors/from_x11.
#pragma once

#include "cli/commands.h"

namespace bmpf_tool {

// True when convert's arguments ask for such a conversion: --format x11,
// or an input that is an X11 cursor file.
bool IsCursorConversion(const Args& args);

// Runs it; the exit status.
int RunCursorConversion(const Args& args);

}  // namespace bmpf_tool
