// The tool's one reader and writer of icon and cursor files: the directory
// (what every page is, how it is stored, its hot spot) and the pages that
// the tool writes itself (32-bit and PNG-stored pages, 256 x 256 pages),
// in the same layout as the pages the module writes and edits.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace bmpf_tool {

constexpr uint32_t kIconTypeIcon = 1, kIconTypeCursor = 2;

struct IconEntry {
  uint32_t width = 0, height = 0;  // from the directory; 0 there means 256
  uint32_t colorCount = 0;         // palette entries as the directory says, 0 for 256 or more
  uint32_t planes = 0;             // a cursor's hot spot x
  uint32_t bitCount = 0;           // a cursor's hot spot y
  uint32_t bytes = 0, offset = 0;
  bool png = false;  // the image is a PNG stream
  uint32_t pngWidth = 0, pngHeight = 0;
  uint32_t pngBitsPerPixel = 0;  // bit depth times channels
  // From the image itself: depth and palette entries of a bitmap page (its
  // information header), or of a PNG page (palette entries of an indexed PNG).
  uint32_t bitsPerPixel = 0;
  uint32_t paletteSize = 0;
};

struct IconDirectory {
  uint32_t type = 0;  // 1 icon, 2 cursor; 0 when the file is neither
  std::vector<IconEntry> entries;
};

struct HotSpot {
  uint32_t x = 0, y = 0;
};

// The directory of an icon or cursor file; no entries when it is not one.
IconDirectory ReadIconDirectory(const std::string& path);

// The entry of page `page` (from 1) of a directory that has entries: a page
// below 1 is the first, one past the end the last.
const IconEntry& EntryForPage(const IconDirectory& dir, int32_t page);

// A cursor page's hot spot: the two directory fields that an icon uses for
// planes and bit count.
HotSpot EntryHotSpot(const IconEntry& entry);

// One page the tool writes itself: its directory fields and its image bytes
// (a bitmap with its AND mask, or a PNG stream).
struct IconPage {
  uint32_t width = 0, height = 0;
  uint32_t colorCount = 0;
  uint32_t bitsPerPixel = 32;
  std::vector<uint8_t> image;
};

// Where a page goes into a file of `count` pages, as the module places it:
// the slot (from 1) and whether the old pages from that slot on move up
// (insert) or that page is replaced. pageOptions are PAGEOPT_* bits; page -1
// is none given.
struct Placement {
  uint32_t slot = 1;
  bool insert = false;
};
Placement PlacePage(uint32_t count, uint32_t pageOptions, int32_t page);

// Puts the page into the icon or cursor file at `path` as the module does:
// the new entry at the placement's slot, the image at the end of the file,
// every old image byte for byte where it was or 16 bytes further on (insert).
// A missing or empty file becomes a new file of `type` with this one page.
// A cursor page gets `hotSpot`. Returns "" on success, else what is wrong.
std::string PutIconPage(const std::string& path, uint32_t type, const IconPage& page, const Placement& where,
                        const HotSpot& hotSpot);

// Sets the hot spot of page `slot` (from 1) of the cursor file at `path`; the
// rest of the file stays as it was. "" on success, else what is wrong.
std::string SetHotSpot(const std::string& path, uint32_t slot, const HotSpot& hotSpot);

}  // namespace bmpf_tool
