// The layout of an icon or cursor directory in the short names the tool's
// directory reader and icon writers use, each the module's own field.
#pragma once

#include <stddef.h>

#include "filter/file_layout.h"

namespace bmpf_tool {
namespace icon_layout {

// The header: reserved 0, type, count.
constexpr size_t kDirectoryHeader = bmpf::kIconDirSize, kEntrySize = bmpf::kIconEntrySize;
constexpr size_t kTypeAt = bmpf::kIconDirType, kCountAt = bmpf::kIconDirCount;
// Entry fields: width, height, colour count, reserved, planes (hot spot x),
// bit count (hot spot y), bytes of the image, offset of the image.
constexpr size_t kWidthAt = bmpf::kIconEntryWidth, kHeightAt = bmpf::kIconEntryHeight,
                 kColorCountAt = bmpf::kIconEntryColorCount, kPlanesAt = bmpf::kIconEntryPlanes,
                 kBitCountAt = bmpf::kIconEntryBitCount, kBytesAt = bmpf::kIconEntryBytes,
                 kOffsetAt = bmpf::kIconEntryImageOffset;

}  // namespace icon_layout
}  // namespace bmpf_tool
