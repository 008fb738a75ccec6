// The layout of an icon or cursor directory, for its one reader and the
// tool's writer of icon pages.
#pragma once

#include <stddef.h>

namespace bmpf_tool {
namespace icon_layout {

// The header: reserved 0, type, count.
constexpr size_t kDirectoryHeader = 6, kEntrySize = 16;
constexpr size_t kTypeAt = 2, kCountAt = 4;
// Entry fields: width, height, colour count, reserved, planes (hot spot x),
// bit count (hot spot y), bytes of the image, offset of the image.
constexpr size_t kWidthAt = 0, kHeightAt = 1, kColorCountAt = 2, kPlanesAt = 4, kBitCountAt = 6, kBytesAt = 8,
                 kOffsetAt = 12;

}  // namespace icon_layout
}  // namespace bmpf_tool
