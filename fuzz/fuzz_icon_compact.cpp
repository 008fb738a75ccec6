// bmpf compact's layout on any bytes: a file it takes re-reads as the same
// pages with the same image bytes (as far as each image's own extent
// reaches), each entry counting those bytes, no larger, and compacting it
// again changes nothing. Then the entries' depths, as compact sets them: an
// icon's bitmap pages get planes 1 and their depth, nothing else changes,
// and setting them again changes nothing.
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "read/icon_directory.h"
#include "icons/icon_compact.h"
#include "icons/icon_file.h"

// Longer inputs only make longer directories and images, not new code.
BMPF_FUZZ_DEFAULT_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  const std::vector<uint8_t> file(data, data + size);
  std::vector<uint8_t> compact;
  if (!CompactIcon(file, &compact).empty()) return 0;
  Require(compact.size() <= size, "no larger than the input");
  const IconDirectory before = ReadIconDirectory(MemoryBytes(data, size));
  const IconDirectory after = ReadIconDirectory(MemoryBytes(compact.data(), compact.size()));
  Require(after.type == before.type, "the same kind of file");
  Require(after.entries.size() == before.entries.size(), "the same page count");
  Require(DirectoryFault(after, compact.size()).empty(), "a well-formed directory");
  for (size_t i = 0; i < before.entries.size(); ++i) {
    const IconEntry &b = before.entries[i], &a = after.entries[i];
    Require(a.width == b.width && a.height == b.height && a.colorCount == b.colorCount && a.planes == b.planes &&
                a.bitCount == b.bitCount,
            "the entry's fields but its offset and byte count kept");
    const uint64_t bytes = b.end - b.offset;
    Require(a.bytes == bytes && a.end - a.offset == bytes, "the entry counts the image's bytes");
    Require(memcmp(compact.data() + a.offset, data + b.offset, bytes) == 0, "the page's image bytes kept");
  }
  std::vector<uint8_t> again;
  Require(CompactIcon(compact, &again).empty() && again == compact, "compacting again changes nothing");
  std::vector<uint8_t> depths = compact;
  SetEntryDepths(&depths);
  Require(depths.size() == compact.size(), "the same length");
  const IconDirectory stamped = ReadIconDirectory(MemoryBytes(depths.data(), depths.size()));
  for (size_t i = 0; i < after.entries.size(); ++i) {
    const IconEntry &a = after.entries[i], &d = stamped.entries[i];
    const uint32_t bits = a.bitsPerPixel;
    const bool set = after.type == kIconTypeIcon && !a.png &&
                     (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    Require(set ? d.planes == 1 && d.bitCount == bits : d.planes == a.planes && d.bitCount == a.bitCount,
            "planes 1 and the depth of an icon's bitmap page, else the fields as they were");
    const size_t at = 6 + 16 * i;
    Require(memcmp(depths.data() + at, compact.data() + at, 4) == 0 &&
                memcmp(depths.data() + at + 8, compact.data() + at + 8, 8) == 0,
            "the entry's other fields kept");
  }
  const size_t directoryEnd = 6 + 16 * after.entries.size();
  Require(memcmp(depths.data(), compact.data(), 6) == 0 &&
              memcmp(depths.data() + directoryEnd, compact.data() + directoryEnd, compact.size() - directoryEnd) == 0,
          "only entries change");
  std::vector<uint8_t> twice = depths;
  SetEntryDepths(&twice);
  Require(twice == depths, "setting the depths again changes nothing");
  return 0;
}
