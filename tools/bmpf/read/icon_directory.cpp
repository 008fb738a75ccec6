/*
 * Turns the page list of an icon or cursor file into entries that hold both what the list states
 * and what each image's own header shows. ReadIconDirectory parses the entries the file holds, and
 * DescribeImage adds depth, palette and extent from the bytes each one points to. DirectoryFault,
 * CutShortWords and PngPageCutShort then judge those results without reading the file again.
 */
#include "read/icon_directory.h"

#include <algorithm>

#include "filter/file_layout.h"

#include "read/bitmap_layout.h"
#include "read/byte_order.h"
#include "read/icon_layout.h"
#include "read/png_header.h"

namespace bmpf_tool {
namespace {

using namespace icon_layout;
// Chunks looked at for PNG pages' palettes and ends, over the whole
// directory: entries that point into one long chain of chunks must not cost
// the square of their count.
constexpr uint32_t kChunkBudget = 1u << 20;
constexpr uint8_t kPngIndexed = 3;

// What the image of one entry says about itself: PNG or bitmap, its depth,
// palette and extent.
void DescribeImage(const ByteSource& file, IconEntry* entry, uint32_t* budget) {
  const uint64_t left = entry->offset < file.Size() ? file.Size() - entry->offset : 0;
  // The image's head, read once: a PNG header or an information header.
  uint8_t headBytes[bmpf::kV5HeaderSize];
  const MemoryBytes head(headBytes, file.ReadSome(entry->offset, headBytes, sizeof headBytes));
  PngHeader png;
  InfoHeader header;
  if (ReadPngHeader(head, 0, &png)) {
    entry->png = true;
    entry->pngWidth = png.width;
    entry->pngHeight = png.height;
    entry->pngBitsPerPixel = png.bitsPerPixel;
    entry->bitsPerPixel = png.bitsPerPixel;
    // Must come before the two lines below, which use the palette count and length it leaves in
    // png. A length of 0 leaves the end to the fallback at the bottom.
    WalkPngChunks(file, entry->offset, left, budget, &png);
    if (png.colourType == kPngIndexed) entry->paletteSize = png.paletteEntries;
    if (png.bytes) entry->end = entry->offset + png.bytes;
  } else if (left >= bmpf::kInfoHeaderSize && ReadInfoHeader(head, 0, 0, &header)) {
    entry->bitsPerPixel = header.bits;
    const uint32_t used = header.coloursUsed;
    // With no count stated, a depth of up to 8 bits means a full palette: 4 bits give 16 colours,
    // 24 bits none.
    entry->paletteSize = used ? used : header.bits <= 8 ? 1u << header.bits : 0;
    const BitmapLayout layout = LayOutIconPage(file.Size(), entry->offset, header);
    if (layout.present) {
      // The end is held to the file's size and the loss kept in cutShort: a layout ending at 1200
      // in a file of 1000 bytes gives end 1000 and cutShort true. DirectoryFault therefore does
      // not reject a bitmap page for missing rows.
      entry->end = std::min<uint64_t>(layout.end, file.Size());
      entry->cutShort = layout.end > file.Size();
      entry->rowsCounted = layout.maskRowBytes != 0;
      entry->rows = layout.rows;
      entry->rowsHeld = layout.rowsHeld;
      entry->maskRowsHeld = layout.maskRowsHeld;
    }
  }
  // No extent came from the image itself, so the list's own figures serve. The sum is made in 64
  // bits, as two 32-bit values could wrap.
  if (entry->end == 0) entry->end = uint64_t{entry->offset} + entry->bytes;
}

IconEntry ParseEntry(const uint8_t* e) {
  IconEntry entry;
  // A stored 0 stands for 256, which does not fit in the byte.
  entry.width = e[kWidthAt] ? e[kWidthAt] : 256;
  entry.height = e[kHeightAt] ? e[kHeightAt] : 256;
  entry.colorCount = e[kColorCountAt];
  entry.planes = Le16(e + kPlanesAt);
  entry.bitCount = Le16(e + kBitCountAt);
  entry.bytes = Le32(e + kBytesAt);
  entry.offset = Le32(e + kOffsetAt);
  return entry;
}

}  // namespace

IconDirectory ReadIconDirectory(const ByteSource& file) {
  IconDirectory dir;
  uint8_t head[bmpf::kIconDirSize];
  bmpf::IconDirectory header;
  if (!file.ReadAt(0, head, sizeof head) || !bmpf::ParseIconDirectory(head, &header)) return dir;
  const uint32_t count = header.count;
  dir.type = header.type;
  dir.listed = count;
  // The entries inside the file, in one read.
  const uint64_t present = (file.Size() - kDirectoryHeader) / kEntrySize;
  // Reads the smaller of the listed count and what fits, so a false count cannot enlarge the
  // table. With a 6-byte header and 16-byte entries, a 60-byte file listing 5 pages yields 3, and
  // the gap to dir.listed marks the list as cut short.
  const std::vector<uint8_t> table = file.Head(kDirectoryHeader, kEntrySize * (present < count ? present : count));
  uint32_t budget = kChunkBudget;
  dir.entries.reserve(table.size() / kEntrySize);
  for (size_t at = 0; at + kEntrySize <= table.size(); at += kEntrySize) {
    IconEntry entry = ParseEntry(table.data() + at);
    DescribeImage(file, &entry, &budget);
    dir.entries.push_back(entry);
  }
  return dir;
}

IconDirectory ReadIconDirectory(const std::string& path) { return ReadIconDirectory(FileBytes(path)); }

std::string CutShortWords(const IconDirectory& dir) {
  if (dir.entries.size() == dir.listed) return "";
  return std::string(dir.type == kIconTypeCursor ? "a broken cursor" : "a broken icon") +
         ": its page list is cut short (" + std::to_string(dir.listed) + " pages listed, " +
         std::to_string(dir.entries.size()) + " in the file)";
}

std::string DirectoryFault(const IconDirectory& dir, uint64_t size) {
  const uint64_t end = kDirectoryHeader + kEntrySize * uint64_t{dir.listed};
  if (end > size || dir.entries.size() != dir.listed) return "its page list is cut short";
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    // A page may not begin inside the page list, run past the file or be empty.
    if (e.offset < end || e.end > size || e.end <= e.offset || PngPageCutShort(e, size)) {
      return "page " + std::to_string(i + 1) + " lies outside the file";
    }
  }
  return "";
}

bool PngPageCutShort(const IconEntry& entry, uint64_t size) {
  // A PNG page must fit both by its own end and by the bytes its entry states: at offset 900 with
  // 150 bytes stated, it is cut short in a file of 1000 even if its own end is 980.
  return entry.png && (entry.end > size || uint64_t{entry.offset} + entry.bytes > size);
}

const IconEntry& EntryForPage(const IconDirectory& dir, int32_t page) {
  const size_t count = dir.entries.size();
  // Pages count from 1 and are clamped: of 3 entries, page 0 gives the first and page 9 the third.
  // The directory must not be empty, and the reference lasts only as long as its entries.
  return dir.entries[page < 1 ? 0 : static_cast<size_t>(page) > count ? count - 1 : static_cast<size_t>(page - 1)];
}

// Cursor entries keep the hot spot in the two fields where icons keep planes and bit count; the
// caller must know the type.
HotSpot EntryHotSpot(const IconEntry& entry) { return HotSpot{entry.planes, entry.bitCount}; }

}  // namespace bmpf_tool
