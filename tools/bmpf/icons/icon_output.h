// Putting one image into an icon or cursor file as a page: through the
// module for the pages it writes (1, 4, 8, 24 bits up to 255 x 255), by the
// tool's own writer for the rest (32-bit, PNG-stored, 256 x 256), and the
// cursor's hot spot in either case.
#pragma once

#include <stdint.h>

#include <string>

#include "icons/icon_file.h"
#include "pixels/rgba_image.h"
#include "save/reduction.h"

namespace bmpf_tool {

// How PNG storage is chosen.
enum class PngStorage { kBySize, kAlways, kNever };

struct IconPageOptions {
  int32_t depth = 0;                     // 0: the fixed palette's depth, else 32 with partial alpha, else the
                                         // smallest palette, else 24
  uint32_t alphaThreshold = 128;         // pages of 1 to 24 bits: alpha below it is transparent
  PngStorage png = PngStorage::kBySize;  // kBySize: PNG for pages with a side of 256
  bool hotSpotGiven = false;
  HotSpot hotSpot;  // a cursor page's, when given
  bool inheritedGiven = false;
  HotSpot inherited;  // the source cursor page's, used when none is given
  Reduction reduction;  // pages of 1, 4 and 8 bits: the dither and palette
  bool strict = false;  // --strict: a page that would lose colours or transparency is refused
};

// What a page became.
struct WrittenPage {
  uint32_t width = 0, height = 0;
  int32_t depth = 0;
  bool png = false;
  bool cursor = false;
  HotSpot hotSpot;
  std::string lost;  // what the page's storage could not keep, for a warning
};

// Largest side of a page.
constexpr uint32_t kMaxIconSide = 256;

// "" when an image of width x height may be an icon or cursor page, else
// why not: checked from a page's header before it is loaded, and again
// before it is written.
std::string CheckIconPageSize(uint32_t width, uint32_t height);

// Puts `image` into the icon (FMT_ICO) or cursor (FMT_CUR) file at `path`:
// pageOptions 0 writes a new file of this one page; PAGEOPT_INSERT or
// PAGEOPT_REPLACE put it into the existing file at `page` (-1: none given),
// placed as the module places pages. A cursor page's hot spot is the one
// given, else the source cursor's, else the replaced page's, else 0, 0.
// What a page of 1 to 24 bits loses of the image (partial transparency,
// colours) is in written->lost; with --strict such a page is refused.
// "" on success, else what is wrong.
std::string WriteIconPage(const std::string& path, int32_t format, const RgbaImage& image,
                          const IconPageOptions& options, uint32_t pageOptions, int32_t page, WrittenPage* written);

// Encodes `image` as one page of a new icon (FMT_ICO) or cursor (FMT_CUR)
// file, stored, checked and described as WriteIconPage stores it, for
// WriteIconFile to lay out with the others. The module's pages are written
// through the file `scratch` (left holding that page). "" on success,
// else what is wrong.
std::string EncodeNewIconPage(const std::string& scratch, int32_t format, const RgbaImage& image,
                              const IconPageOptions& options, NewIconPage* encoded, WrittenPage* written);

// The hot spot of page `page` (from 1; past the last: the last) of a cursor
// file's directory; false for any other file.
bool CursorHotSpot(const IconDirectory& dir, int32_t page, HotSpot* hotSpot);

}  // namespace bmpf_tool
