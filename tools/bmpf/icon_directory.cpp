#include "icon_directory.h"

#include <fstream>
#include <iterator>

#include "bmpfilter.h"
#include "byte_order.h"
#include "png_read.h"

namespace bmpf_tool {
namespace {

constexpr size_t kDirectoryHeader = 6, kEntrySize = 16;
constexpr size_t kTypeAt = 2, kCountAt = 4;
// Entry fields: width, height, colour count, reserved, planes (hot spot x),
// bit count (hot spot y), bytes of the image, offset of the image.
constexpr size_t kWidthAt = 0, kHeightAt = 1, kColorCountAt = 2, kPlanesAt = 4, kBitCountAt = 6, kBytesAt = 8,
                 kOffsetAt = 12;
// Of a bitmap page's information header: bit count and colours used.
constexpr size_t kInfoBitCountAt = 14, kInfoColorsUsedAt = 32, kInfoHeaderBytes = 40;
// Signature, IHDR length and type, width, height, bit depth, colour type.
constexpr size_t kPngHeadBytes = 8 + 8 + 4 + 4 + 1 + 1;
constexpr size_t kPngFirstChunkAt = 8 + 8 + 13 + 4;  // after the signature and IHDR
constexpr uint8_t kPngIndexed = 3;

// Channels of a PNG colour type: grey, -, RGB, palette, grey+alpha, -, RGBA.
uint32_t PngChannels(uint8_t colourType) {
  static const uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
  return colourType < 7 ? channels[colourType] : 0;
}

bool ReadAt(std::ifstream& in, uint32_t offset, uint8_t* out, size_t n) {
  in.clear();
  in.seekg(offset);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
}

// Palette entries of an indexed PNG stream: its PLTE chunk's length / 3.
uint32_t PngPaletteSize(std::ifstream& in, const IconEntry& entry) {
  uint32_t at = static_cast<uint32_t>(kPngFirstChunkAt);
  uint8_t chunk[8];
  while (at + sizeof chunk <= entry.bytes && ReadAt(in, entry.offset + at, chunk, sizeof chunk)) {
    const uint32_t length = Be32(chunk);
    if (std::string(reinterpret_cast<char*>(chunk + 4), 4) == "PLTE") return length / 3;
    if (std::string(reinterpret_cast<char*>(chunk + 4), 4) == "IDAT" || length > entry.bytes) break;
    at += 12 + length;  // length, type, data, CRC
  }
  return 0;
}

// What the image of one entry says about itself: PNG or bitmap, its depth
// and palette.
void DescribeImage(std::ifstream& in, IconEntry* entry) {
  uint8_t head[kInfoHeaderBytes];
  const bool got = ReadAt(in, entry->offset, head, kPngHeadBytes);
  if (got && HasPngSignature(head, kPngHeadBytes)) {
    entry->png = true;
    entry->pngWidth = Be32(head + 16);
    entry->pngHeight = Be32(head + 20);
    entry->pngBitsPerPixel = head[24] * PngChannels(head[25]);
    entry->bitsPerPixel = entry->pngBitsPerPixel;
    if (head[25] == kPngIndexed) entry->paletteSize = PngPaletteSize(in, *entry);
  } else if (ReadAt(in, entry->offset, head, sizeof head)) {
    entry->bitsPerPixel = Le16(head + kInfoBitCountAt);
    const uint32_t used = Le32(head + kInfoColorsUsedAt);
    entry->paletteSize = used ? used : entry->bitsPerPixel <= 8 ? 1u << entry->bitsPerPixel : 0;
  }
}

// The file's bytes; none when it is missing or empty.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? "" : "write failed (disk full?)";
}

size_t EntryAt(uint32_t slot) { return kDirectoryHeader + kEntrySize * (slot - 1); }

// The number of pages when the bytes are an icon or cursor file whose
// directory lies inside them, else 0.
uint32_t CheckedPageCount(const std::vector<uint8_t>& file) {
  if (file.size() < kDirectoryHeader || Le16(file.data()) != 0) return 0;
  const uint32_t type = Le16(file.data() + kTypeAt), count = Le16(file.data() + kCountAt);
  if (type != kIconTypeIcon && type != kIconTypeCursor) return 0;
  const size_t directoryEnd = kDirectoryHeader + kEntrySize * count;
  if (file.size() < directoryEnd) return 0;
  // Every image lies behind the directory, so that an insert can move them all.
  for (uint32_t slot = 1; slot <= count; ++slot) {
    const uint32_t offset = Le32(file.data() + EntryAt(slot) + kOffsetAt);
    if (offset < directoryEnd || offset >= file.size()) return 0;
  }
  return count;
}

// The 16 bytes of the entry that describes `page`, whose image is at `offset`.
std::vector<uint8_t> EncodeEntry(uint32_t type, const IconPage& page, uint32_t offset, const HotSpot& hotSpot) {
  std::vector<uint8_t> e(kEntrySize, 0);
  e[kWidthAt] = static_cast<uint8_t>(page.width >= 256 ? 0 : page.width);
  e[kHeightAt] = static_cast<uint8_t>(page.height >= 256 ? 0 : page.height);
  e[kColorCountAt] = static_cast<uint8_t>(page.colorCount >= 256 ? 0 : page.colorCount);
  const bool cursor = type == kIconTypeCursor;
  PutLe16(e.data() + kPlanesAt, cursor ? hotSpot.x : 1);
  PutLe16(e.data() + kBitCountAt, cursor ? hotSpot.y : page.bitsPerPixel);
  PutLe32(e.data() + kBytesAt, static_cast<uint32_t>(page.image.size()));
  PutLe32(e.data() + kOffsetAt, offset);
  return e;
}

}  // namespace

IconDirectory ReadIconDirectory(const std::string& path) {
  IconDirectory dir;
  std::ifstream in(path, std::ios::binary);
  uint8_t head[kDirectoryHeader];
  if (!ReadAt(in, 0, head, sizeof head)) return dir;
  const uint32_t type = Le16(head + kTypeAt), count = Le16(head + kCountAt);
  if (Le16(head) != 0 || (type != kIconTypeIcon && type != kIconTypeCursor) || count == 0) return dir;
  dir.type = type;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t e[kEntrySize];
    if (!ReadAt(in, static_cast<uint32_t>(kDirectoryHeader + kEntrySize * i), e, sizeof e)) break;
    IconEntry entry;
    entry.width = e[kWidthAt] ? e[kWidthAt] : 256;
    entry.height = e[kHeightAt] ? e[kHeightAt] : 256;
    entry.colorCount = e[kColorCountAt];
    entry.planes = Le16(e + kPlanesAt);
    entry.bitCount = Le16(e + kBitCountAt);
    entry.bytes = Le32(e + kBytesAt);
    entry.offset = Le32(e + kOffsetAt);
    DescribeImage(in, &entry);
    dir.entries.push_back(entry);
  }
  return dir;
}

const IconEntry& EntryForPage(const IconDirectory& dir, int32_t page) {
  const size_t count = dir.entries.size();
  return dir.entries[page < 1 ? 0 : static_cast<size_t>(page) > count ? count - 1 : static_cast<size_t>(page - 1)];
}

HotSpot EntryHotSpot(const IconEntry& entry) { return HotSpot{entry.planes, entry.bitCount}; }

Placement PlacePage(uint32_t count, uint32_t pageOptions, int32_t page) {
  Placement where;
  where.insert =
      (pageOptions & PAGEOPT_INSERT) != 0 || ((pageOptions & (PAGEOPT_INSERT | PAGEOPT_REPLACE)) == 0 && page > 1);
  if (page == 0) {
    where.slot = 1;
  } else if (page >= 1 && static_cast<uint32_t>(page) <= count) {
    where.slot = static_cast<uint32_t>(page);
  } else {
    where.slot = where.insert ? count + 1 : count;
  }
  return where;
}

std::string PutIconPage(const std::string& path, uint32_t type, const IconPage& page, const Placement& where,
                        const HotSpot& hotSpot) {
  std::vector<uint8_t> file = ReadWholeFile(path);
  if (file.empty()) {
    // A new file: the header, one entry, the image.
    file.assign(kDirectoryHeader, 0);
    PutLe16(file.data() + kTypeAt, type);
    PutLe16(file.data() + kCountAt, 1);
    const std::vector<uint8_t> entry = EncodeEntry(type, page, kDirectoryHeader + kEntrySize, hotSpot);
    file.insert(file.end(), entry.begin(), entry.end());
    file.insert(file.end(), page.image.begin(), page.image.end());
    return WriteWholeFile(path, file);
  }
  const uint32_t count = CheckedPageCount(file);
  if (count == 0) return "not an icon or cursor file";
  const uint32_t fileType = Le16(file.data() + kTypeAt);  // an edit keeps the file's kind
  if (where.slot < 1 || where.slot > count + (where.insert ? 1 : 0)) return "no such page";
  if (where.insert) {
    if (count == 0xFFFF) return "the file holds as many pages as it can";
    // Every image moves 16 bytes further on, behind the grown directory.
    for (uint32_t slot = 1; slot <= count; ++slot) {
      uint8_t* offset = file.data() + EntryAt(slot) + kOffsetAt;
      PutLe32(offset, Le32(offset) + kEntrySize);
    }
    PutLe16(file.data() + kCountAt, count + 1);
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(EntryAt(where.slot)), kEntrySize, 0);
  }
  const std::vector<uint8_t> entry = EncodeEntry(fileType, page, static_cast<uint32_t>(file.size()), hotSpot);
  std::copy(entry.begin(), entry.end(), file.begin() + static_cast<std::ptrdiff_t>(EntryAt(where.slot)));
  file.insert(file.end(), page.image.begin(), page.image.end());
  return WriteWholeFile(path, file);
}

std::string SetHotSpot(const std::string& path, uint32_t slot, const HotSpot& hotSpot) {
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  uint8_t head[kDirectoryHeader];
  if (!io.read(reinterpret_cast<char*>(head), sizeof head)) return "not an icon or cursor file";
  if (Le16(head + kTypeAt) != kIconTypeCursor) return "hot spots belong to cursor files";
  if (slot < 1 || slot > Le16(head + kCountAt)) return "no such page";
  if (hotSpot.x > 0xFFFF || hotSpot.y > 0xFFFF) return "the hot spot is out of range";
  uint8_t fields[4];
  PutLe16(fields, hotSpot.x);
  PutLe16(fields + 2, hotSpot.y);
  io.seekp(static_cast<std::streamoff>(EntryAt(slot) + kPlanesAt));
  io.write(reinterpret_cast<const char*>(fields), sizeof fields);
  io.close();
  return io ? "" : "write failed (disk full?)";
}

}  // namespace bmpf_tool
