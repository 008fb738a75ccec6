// The names of pages written as files of their own (`bmpf extract`, a batch
// of every page), and what such a name tells: a cursor page is written as
// NAME-N-WxH-hotspotX,Y.png, and its hot spot is read back from that name
// when the image becomes a cursor page again.
#pragma once

#include <stdint.h>

#include <string>

#include "read/icon_directory.h"

namespace bmpf_tool {

// The hot spot at the end of the file name of `path` ("-hotspotX,Y" before
// the extension, X and Y 0 to 65535); false when the name carries none.
// The name of page `page` of `stem`, without an extension:
// "STEM-N-WxH", and "-hotspotX,Y" after it for a cursor page (hotSpot given).
std::string PageName(const std::string& stem, int32_t page, uint32_t width, uint32_t height, const HotSpot* hotSpot);

bool HotSpotFromName(const std::string& path, HotSpot* hotSpot);

}  // namespace bmpf_tool
