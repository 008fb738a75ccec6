// bmpf's icon directory reader on any bytes: entries only from inside the
// input, each page's rows checked against it, placement inside the
// directory; never a read past the bytes, never time beyond their count.
#include "fuzz_input.h"
#include "read/input_description.h"
#include "read/missing_rows.h"
#include "icons/icon_file.h"

// Longer inputs only make longer directories and images, not new code.
BMPF_FUZZ_DEFAULT_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  const MemoryBytes bytes(data, size);
  const InputDescription described = DescribeInput(bytes);
  const IconDirectory& dir = described.directory;
  Require(dir.entries.size() <= dir.listed, "no more entries than the header lists");
  Require(6 + 16 * uint64_t{dir.entries.size()} <= size || dir.entries.empty(), "entries inside the input");
  const bool wellFormed = DirectoryFault(dir, size).empty();
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    if (wellFormed) Require(e.offset < e.end && e.end <= size, "a well-formed page lies inside the file");
    Require(e.paletteSize <= 256 || !e.png, "a PNG palette of at most 256 entries");
    if (e.rowsCounted) {
      Require(e.rowsHeld <= e.rows && e.maskRowsHeld <= e.rows, "no more rows held than promised");
      Require(e.end >= e.offset && e.end <= size, "a bitmap page's extent inside the file");
    }
    const RowCheck rows = CheckRows(bytes, described, static_cast<int32_t>(i + 1), true);
    Require(rows.missing <= rows.rows, "no more rows missing than promised");
  }
  if (!dir.entries.empty()) {
    const uint32_t count = static_cast<uint32_t>(dir.entries.size());
    const uint8_t pick = size ? data[size - 1] : 0;
    const uint32_t options = (pick & 3u) << 10;  // none, replace, insert, both
    const int32_t page = static_cast<int32_t>(pick >> 2) - 8;
    const Placement where = PlacePage(count, options, page);
    Require(where.slot >= 1 && where.slot <= count + (where.insert ? 1 : 0), "a slot the file has or appends");
    Require(&EntryForPage(dir, page) >= &dir.entries.front() && &EntryForPage(dir, page) <= &dir.entries.back(),
            "an entry of the directory");
  }
  return 0;
}
