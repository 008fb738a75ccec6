// bmpf's file-kind words, the input's description and the scan for missing
// rows on any bytes: always words for a refusal, never a read past the
// bytes, rows behind their header and the scan's count within the rows the
// header promises.
#include "fuzz_input.h"
#include "read/file_kind.h"
#include "read/input_description.h"
#include "read/missing_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  const MemoryBytes bytes(data, size);
  static const int32_t kResults[] = {0, -1, -4, -7, -9, -10, -11};
  const int32_t result = kResults[size ? data[size - 1] % 7 : 0];
  const std::vector<uint8_t> head = bytes.Head(0, 512);
  Require(!WhyRefused(head, result).empty(), "a refusal has words");
  const InputDescription described = DescribeInput(bytes);
  Require(!BitmapFormatName(described, 6).empty(), "a format name");
  HasBitFields(described);
  UnreadableBitmap(described);
  const RowCheck quick = CheckRows(bytes, described, 1, false);
  const RowCheck walked = CheckRows(bytes, described, 1, true);
  Require(walked.missing <= walked.rows && quick.rows == walked.rows, "rows counted once, missing within them");
  Require(!quick.NoData() || walked.NoData(), "no data at a glance is no data after the walk");
  const BitmapLayout& page = described.bitmap;
  if (page.present) {
    Require(page.rowsHeld <= page.rows, "no more rows held than promised");
    Require(page.rowsAt >= page.start + page.header.size, "rows behind their header");
    Require(page.end >= page.rowsAt, "the page ends after its rows begin");
  }
  return 0;
}
