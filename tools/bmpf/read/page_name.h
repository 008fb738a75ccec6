// What the name of a page `bmpf extract` wrote tells: a cursor page is
// written as NAME-N-WxH-hotspotX,Y.png, and its hot spot is read back from
// that name when the image becomes a cursor page again.
#pragma once

#include <string>

#include "read/icon_directory.h"

namespace bmpf_tool {

// The hot spot at the end of the file name of `path` ("-hotspotX,Y" before
// the extension, X and Y 0 to 65535); false when the name carries none.
bool HotSpotFromName(const std::string& path, HotSpot* hotSpot);

}  // namespace bmpf_tool
