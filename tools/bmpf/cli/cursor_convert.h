// bmpf convert between Windows cursors and X11 cursor files: the glue
// over cursors/x11_cursor and cursors/from_x11.
#pragma once

#include "cli/commands.h"

namespace bmpf_tool {

// True when convert's format (`format`, "" when none is given) and files
// ask for such a conversion: --format x11, or an input that is an X11
// cursor file.
bool IsCursorConversion(const std::string& format, const Args& files);

// Runs it on IN OUT (`x11`: to an X11 cursor); `others` says some option
// such a conversion does not take was given. The exit status.
int RunCursorConversion(const Args& files, bool x11, bool others, const Switches& switches);

}  // namespace bmpf_tool
