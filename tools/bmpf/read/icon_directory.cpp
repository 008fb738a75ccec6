#include "read/icon_directory.h"

#include <string.h>

#include "read/byte_order.h"
#include "read/icon_layout.h"
#include "read/png_read.h"

namespace bmpf_tool {
namespace {

using namespace icon_layout;
// Of a bitmap page's information header: bit count and colours used.
constexpr size_t kInfoBitCountAt = 14, kInfoColorsUsedAt = 32, kInfoHeaderBytes = 40;
// Signature, IHDR length and type, width, height, bit depth, colour type.
constexpr size_t kPngHeadBytes = 8 + 8 + 4 + 4 + 1 + 1;
constexpr uint64_t kPngFirstChunkAt = 8 + 8 + 13 + 4;  // after the signature and IHDR
constexpr uint8_t kPngIndexed = 3;
// Chunks looked at for a PNG page's palette, over the whole directory: the
// palette comes before the image data, after a few chunks at most, and
// entries that point into one long chain of chunks must not cost the square
// of their count.
constexpr uint32_t kChunkBudget = 1u << 20;

// Channels of a PNG colour type: grey, -, RGB, palette, grey+alpha, -, RGBA.
uint32_t PngChannels(uint8_t colourType) {
  static const uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
  return colourType < 7 ? channels[colourType] : 0;
}

// Palette entries of an indexed PNG stream: its PLTE chunk's length / 3.
// Every step moves forward by at least a chunk's 12 bytes of framing.
uint32_t PngPaletteSize(const ByteSource& file, const IconEntry& entry, uint32_t* budget) {
  const uint64_t end = file.Holds(entry.offset, entry.bytes) ? entry.bytes : file.Size() - entry.offset;
  uint64_t at = kPngFirstChunkAt;
  uint8_t chunk[8];
  while (*budget > 0 && at + sizeof chunk <= end && file.ReadAt(entry.offset + at, chunk, sizeof chunk)) {
    --*budget;
    const uint32_t length = Be32(chunk);
    if (memcmp(chunk + 4, "PLTE", 4) == 0) return length / 3 > 256 ? 256 : length / 3;
    if (memcmp(chunk + 4, "IDAT", 4) == 0) break;
    at += 12 + uint64_t{length};  // length, type, data, CRC
  }
  return 0;
}

// What the image of one entry says about itself: PNG or bitmap, its depth
// and palette.
void DescribeImage(const ByteSource& file, IconEntry* entry, uint32_t* budget) {
  uint8_t head[kInfoHeaderBytes];
  const size_t got = file.ReadSome(entry->offset, head, sizeof head);
  if (got >= kPngHeadBytes && HasPngSignature(head, got)) {
    entry->png = true;
    entry->pngWidth = Be32(head + 16);
    entry->pngHeight = Be32(head + 20);
    entry->pngBitsPerPixel = head[24] * PngChannels(head[25]);
    entry->bitsPerPixel = entry->pngBitsPerPixel;
    if (head[25] == kPngIndexed) entry->paletteSize = PngPaletteSize(file, *entry, budget);
  } else if (got == kInfoHeaderBytes) {
    entry->bitsPerPixel = Le16(head + kInfoBitCountAt);
    const uint32_t used = Le32(head + kInfoColorsUsedAt);
    entry->paletteSize = used ? used : entry->bitsPerPixel <= 8 ? 1u << entry->bitsPerPixel : 0;
  }
}

IconEntry ParseEntry(const uint8_t* e) {
  IconEntry entry;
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
  uint8_t head[kDirectoryHeader];
  if (!file.ReadAt(0, head, sizeof head)) return dir;
  const uint32_t type = Le16(head + kTypeAt), count = Le16(head + kCountAt);
  if (Le16(head) != 0 || (type != kIconTypeIcon && type != kIconTypeCursor) || count == 0) return dir;
  dir.type = type;
  dir.listed = count;
  // The entries inside the file, in one read.
  const uint64_t present = (file.Size() - kDirectoryHeader) / kEntrySize;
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
    if (e.bytes == 0 || e.offset < end || uint64_t{e.offset} + e.bytes > size) {
      return "page " + std::to_string(i + 1) + " lies outside the file";
    }
  }
  return "";
}

const IconEntry& EntryForPage(const IconDirectory& dir, int32_t page) {
  const size_t count = dir.entries.size();
  return dir.entries[page < 1 ? 0 : static_cast<size_t>(page) > count ? count - 1 : static_cast<size_t>(page - 1)];
}

HotSpot EntryHotSpot(const IconEntry& entry) { return HotSpot{entry.planes, entry.bitCount}; }

}  // namespace bmpf_tool
