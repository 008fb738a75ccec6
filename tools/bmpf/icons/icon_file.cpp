/*
 * Builds and edits icon and cursor files as bytes: a header, 16-byte entries, then the images the
 * entries point at. Placing a page loads the whole file, changes it in memory and writes it all
 * back, while hot spots and depths are overwritten in place, four bytes per entry. New and edited
 * files share one entry encoder, and slots count from 1 throughout. A cursor keeps its hot spot in
 * the two fields where an icon keeps planes and bit count, so the file's type decides what goes
 * there.
 */
#include "icons/icon_file.h"

#include <fstream>
#include <iterator>

#include "filter/page_placement.h"
#include "read/byte_order.h"
#include "read/icon_layout.h"

namespace bmpf_tool {
namespace {

using namespace icon_layout;

// The file's bytes; none when it is missing or empty.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk shows in the stream's state before it is
  // tested.
  out.close();
  return out ? "" : "write failed (disk full?)";
}

// Slot 1 starts at byte 6 and slot 3 at byte 38. Slot 0 would wrap around, so callers have to rule
// it out first.
size_t EntryAt(uint32_t slot) { return kDirectoryHeader + kEntrySize * (slot - 1); }

// The number of pages when the bytes are an icon or cursor file that can be
// edited as the module edits one: every image lies behind the directory, so
// that an insert can move them all. Else 0.
uint32_t EditablePageCount(const std::vector<uint8_t>& file) {
  const IconDirectory dir = ReadIconDirectory(MemoryBytes(file.data(), file.size()));
  // The header's count has to match the entries read, since an insert rewrites the offset of each
  // listed entry.
  if (dir.entries.empty() || dir.entries.size() != dir.listed) return 0;
  const uint64_t directoryEnd = kDirectoryHeader + kEntrySize * uint64_t{dir.listed};
  for (const IconEntry& e : dir.entries) {
    if (e.offset < directoryEnd || e.offset >= file.size()) return 0;
  }
  return dir.listed;
}

// The 16 bytes of the entry that describes `page`, whose image is at `offset`.
std::vector<uint8_t> EncodeEntry(uint32_t type, const IconPage& page, uint32_t offset, const HotSpot& hotSpot) {
  std::vector<uint8_t> e(kEntrySize, 0);
  // The size fields are one byte wide, so 48 is stored as 48 and 256 as 0. The colour count
  // follows the same rule.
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

// An entry whose planes and bit count are to be set, and the page's depth.
struct EntryDepth {
  // The entry's first byte; the writers add kPlanesAt to reach the two fields.
  size_t at = 0;  // of the entry in the file
  uint32_t bits = 0;
};

// The entries of an icon (not a cursor) directory whose bitmap page of 1,
// 4, 8, 16, 24 or 32 bits is not described as planes 1 and its own bit count.
std::vector<EntryDepth> EntriesToCorrect(const IconDirectory& dir) {
  std::vector<EntryDepth> wrong;
  if (dir.type != kIconTypeIcon) return wrong;
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    const uint32_t bits = e.bitsPerPixel;
    if (e.png || !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) continue;
    // An 8-bit page whose entry says 0 and 0 is listed with 8 bits; one that already says 1 and 8
    // is passed over. The index counts from 0 and the slot from 1.
    if (e.planes != 1 || e.bitCount != bits) wrong.push_back(EntryDepth{EntryAt(static_cast<uint32_t>(i + 1)), bits});
  }
  return wrong;
}

// The planes and bit count fields of an entry: 1 and `bits`.
void EncodeDepth(uint32_t bits, uint8_t* fields) {
  // The bit count lies right behind the planes, so one four-byte write covers both.
  PutLe16(fields, 1);
  PutLe16(fields + 2, bits);
}

}  // namespace

std::string SetEntryDepths(const std::string& path) {
  const std::vector<EntryDepth> wrong = EntriesToCorrect(ReadIconDirectory(path));
  // A file that needs no change is never opened for writing. A file that is not an icon ends here
  // too, with success.
  if (wrong.empty()) return "";
  // Opening for both reading and writing keeps the existing bytes, where writing alone would empty
  // the file.
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const EntryDepth& e : wrong) {
    uint8_t fields[4];
    EncodeDepth(e.bits, fields);
    io.seekp(static_cast<std::streamoff>(e.at + kPlanesAt));
    io.write(reinterpret_cast<const char*>(fields), sizeof fields);
  }
  io.close();
  return io ? "" : "write failed (disk full?)";
}

void SetEntryDepths(std::vector<uint8_t>* file) {
  // The list is complete before the first byte changes, and the vector keeps its size.
  for (const EntryDepth& e : EntriesToCorrect(ReadIconDirectory(MemoryBytes(file->data(), file->size())))) {
    EncodeDepth(e.bits, file->data() + e.at + kPlanesAt);
  }
}

std::string WriteIconFile(const std::string& path, uint32_t type, const std::vector<NewIconPage>& pages) {
  // The header's page count is a 16-bit field.
  if (pages.size() > 0xFFFF) return "an icon or cursor file holds at most 65535 pages";
  std::vector<uint8_t> directory(kDirectoryHeader, 0);
  PutLe16(directory.data() + kTypeAt, type);
  PutLe16(directory.data() + kCountAt, static_cast<uint32_t>(pages.size()));
  // The first image lies right behind the directory: with two pages it starts at 6 + 2 * 16 = 38,
  // and if it has 1000 bytes the second starts at 1038.
  uint64_t offset = kDirectoryHeader + kEntrySize * pages.size();
  for (const NewIconPage& p : pages) {
    // Offsets are 32-bit fields; the sum is taken in 64 bits so that it cannot wrap past this
    // check.
    if (offset + p.page.image.size() > 0xFFFFFFFFu) return "the pages do not fit in an icon or cursor file";
    const std::vector<uint8_t> entry = EncodeEntry(type, p.page, static_cast<uint32_t>(offset), p.hotSpot);
    directory.insert(directory.end(), entry.begin(), entry.end());
    offset += p.page.image.size();
  }
  // The file is opened only after all checks, so refused pages leave an existing file as it was.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(directory.data()), static_cast<std::streamsize>(directory.size()));
  for (const NewIconPage& p : pages) {
    out.write(reinterpret_cast<const char*>(p.page.image.data()), static_cast<std::streamsize>(p.page.image.size()));
  }
  out.close();
  return out ? "" : "write failed (disk full?)";
}

std::string TakeOnlyPage(const std::string& path, IconPage* page) {
  const std::vector<uint8_t> file = ReadWholeFile(path);
  // The size test comes first because the count and the entry are read straight from the buffer.
  if (file.size() < kDirectoryHeader + kEntrySize || Le16(file.data() + kCountAt) != 1) {
    return "the module wrote no page";
  }
  const uint8_t* entry = file.data() + kDirectoryHeader;
  const uint32_t bytes = Le32(entry + kBytesAt), offset = Le32(entry + kOffsetAt);
  // Comparing the offset first keeps the subtraction from going below zero, and no sum can wrap.
  // In a 100-byte file, offset 90 with 20 bytes is refused, as only 10 are left.
  if (offset > file.size() || bytes > file.size() - offset) return "the module wrote a page past its file's end";
  page->colorCount = entry[kColorCountAt];
  page->image.assign(file.begin() + offset, file.begin() + offset + bytes);
  return "";
}

Placement PlacePage(uint32_t count, uint32_t pageOptions, int32_t page) {
  // Whether the page is inserted is settled first, because PlacementSlot needs to know it.
  Placement where;
  where.insert = bmpf::PageInserts(pageOptions, page);
  where.slot = bmpf::PlacementSlot(page, count, where.insert);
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
  const uint32_t count = EditablePageCount(file);
  if (count == 0) return "not an icon or cursor file";
  const uint32_t fileType = Le16(file.data() + kTypeAt);  // an edit keeps the file's kind
  // An insert may also name the slot behind the last page, which appends: with 3 pages, slot 4 is
  // valid for an insert but not for a replacement.
  if (where.slot < 1 || where.slot > count + (where.insert ? 1 : 0)) return "no such page";
  if (where.insert) {
    if (count == 0xFFFF) return "the file holds as many pages as it can";
    // Every image moves 16 bytes further on, behind the grown directory.
    for (uint32_t slot = 1; slot <= count; ++slot) {
      // The offsets are raised while the entries still stand at their old places; opening the gap
      // first would make EntryAt miss those that moved.
      uint8_t* offset = file.data() + EntryAt(slot) + kOffsetAt;
      PutLe32(offset, Le32(offset) + kEntrySize);
    }
    PutLe16(file.data() + kCountAt, count + 1);
    // The zero bytes hold the new entry's place until it is copied in below.
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(EntryAt(where.slot)), kEntrySize, 0);
  }
  // The size is taken after the gap is opened and before the image is appended, so it is exactly
  // where the new image will start.
  const std::vector<uint8_t> entry = EncodeEntry(fileType, page, static_cast<uint32_t>(file.size()), hotSpot);
  std::copy(entry.begin(), entry.end(), file.begin() + static_cast<std::ptrdiff_t>(EntryAt(where.slot)));
  // After a replacement the old image's bytes stay in the file; CompactIcon drops those that no
  // entry points at.
  file.insert(file.end(), page.image.begin(), page.image.end());
  return WriteWholeFile(path, file);
}

std::string SetHotSpot(const std::string& path, uint32_t slot, const HotSpot& hotSpot) {
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  uint8_t head[kDirectoryHeader];
  // A missing file and one shorter than the header both fail here.
  if (!io.read(reinterpret_cast<char*>(head), sizeof head)) return "not an icon or cursor file";
  if (Le16(head + kTypeAt) != kIconTypeCursor) return "hot spots belong to cursor files";
  if (slot < 1 || slot > Le16(head + kCountAt)) return "no such page";
  if (hotSpot.x > 0xFFFF || hotSpot.y > 0xFFFF) return "the hot spot is out of range";
  uint8_t fields[4];
  PutLe16(fields, hotSpot.x);
  PutLe16(fields + 2, hotSpot.y);
  // The seek also lets the stream switch from reading to writing, which a file stream requires.
  io.seekp(static_cast<std::streamoff>(EntryAt(slot) + kPlanesAt));
  io.write(reinterpret_cast<const char*>(fields), sizeof fields);
  io.close();
  return io ? "" : "write failed (disk full?)";
}

}  // namespace bmpf_tool
