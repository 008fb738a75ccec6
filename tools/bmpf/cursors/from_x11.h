// Windows cursors from X11 cursor images: a cursor (.cur) of one page per
// nominal size, or an animated cursor (.ani) of one frame per image of the
// animation, each frame a page per size, rates from the delays.
#pragma once

#include <string>
#include <vector>

#include "cursors/x11_cursor.h"

namespace bmpf_tool {

// The images grouped as frames: frames[i] holds the i-th image of every
// nominal size (a size with fewer images gives its last); "" or why the
// images cannot be cursor pages.
std::string GroupX11Frames(const std::vector<X11Image>& images, std::vector<std::vector<const X11Image*>>* frames);

// Writes the cursor of the first frame (`animated` false) or the animated
// cursor of every frame to `path`; `strict`: a page that loses colours is
// an error. "" or why not.
std::string WriteFromX11(const std::string& path, const std::vector<X11Image>& images, bool animated, bool strict);

// A delay in ms as jiffies (1/60 s), rounded to the nearest.
uint32_t DelayJiffies(uint32_t ms);

}  // namespace bmpf_tool
