// The tool's one reader of icon and cursor directories: what every page is,
// how it is stored, its hot spot.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/byte_source.h"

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
  // Of a bitmap page of a 40-byte header and uncompressed rows (rowsCounted),
  // the colour rows it promises, and the colour and mask rows the file
  // holds whole, as its layout (read/bitmap_layout.h) gives them. Kept this
  // small because a directory may list 65,535 pages.
  bool rowsCounted = false;
  uint32_t rows = 0, rowsHeld = 0, maskRowsHeld = 0;
  // Where the page's bytes end as the image itself gives them: a bitmap
  // page's mask (no further than the file's end, cutShort when it reaches
  // past it), a PNG stream's IEND; else as the entry's byte count says.
  uint64_t end = 0;
  bool cutShort = false;
};

struct IconDirectory {
  uint32_t type = 0;    // 1 icon, 2 cursor; 0 when the file is neither
  uint32_t listed = 0;  // pages the header counts; entries holds those inside the file
  std::vector<IconEntry> entries;
};

struct HotSpot {
  uint32_t x = 0, y = 0;
};

// The directory of an icon or cursor file, read once: the header, every
// entry inside the file, and the head of each entry's image (the bitmap's
// information header, or the PNG's IHDR and palette). No entries when the
// input is not an icon or cursor. Time and memory grow with the entries,
// never with what a field claims.
IconDirectory ReadIconDirectory(const ByteSource& file);
IconDirectory ReadIconDirectory(const std::string& path);

// "" when the file holds every entry its header lists, else the words
// saying it is a broken icon or cursor whose page list is cut short.
std::string CutShortWords(const IconDirectory& dir);

// "" when the directory and every page it lists lie inside a file of `size`
// bytes, each image behind the directory and holding some bytes as the
// image itself gives its extent; else what is wrong, in words.
std::string DirectoryFault(const IconDirectory& dir, uint64_t size);

// True when a PNG-stored page runs past the end of the file: its entry
// claims bytes the file lacks, or no end of its stream was found inside it.
bool PngPageCutShort(const IconEntry& entry, uint64_t size);

// The entry of page `page` (from 1) of a directory that has entries: a page
// below 1 is the first, one past the end the last.
const IconEntry& EntryForPage(const IconDirectory& dir, int32_t page);

// A cursor page's hot spot: the two directory fields that an icon uses for
// planes and bit count.
HotSpot EntryHotSpot(const IconEntry& entry);

}  // namespace bmpf_tool
