// Whole cursor themes between Windows and X11: a Windows theme folder (its
// install.inf scheme, else the usual file names) becomes an X11 theme
// folder (cursors/ with each role's X11 name and its aliases as links, and
// index.theme), and an X11 theme folder becomes a Windows one with an
// install.inf. Each cursor converts as `bmpf convert` converts it.
#pragma once

#include <string>
#include <vector>

#include "report/switches.h"

namespace bmpf_tool {

// What one role became: "left_ptr <- Normal Select.ani (12 images)".
struct ThemeLine {
  std::string text;
  bool ok = true;
};

// Converts the theme folder `in` into the new or existing folder `out`,
// the direction by what `in` holds (a cursors/ folder or index.theme: X11).
// *lines says what each role became; "" or why the theme cannot be read.
std::string ConvertTheme(const std::string& in, const std::string& out, const Switches& switches,
                         std::vector<ThemeLine>* lines);

}  // namespace bmpf_tool
