// The largest page of an input, for --page largest.
#include "read/largest_page.h"

#include "read/icon_directory.h"
#include "read/input_image.h"
#include "report/messages.h"
#include "report/page_numbers.h"

namespace bmpf_tool {
namespace {

// The page's own depth: what its bitmap header or PNG stream says.
int32_t PageDepth(const Input& input, int32_t page, int32_t described) {
  const IconDirectory& dir = input.Directory();
  if (dir.entries.empty()) return described;
  // DescribeInputPage gives 0 bits for a PNG-stored page, so the depth comes from the directory
  // entry; `page` must lie between 1 and the number of entries.
  return static_cast<int32_t>(dir.entries[static_cast<size_t>(page - 1)].bitsPerPixel);
}

}  // namespace

Error LargestPage(const Input& input, const Switches& switches, int32_t* page, int32_t* pages) {
  *page = 0;
  std::string why;
  const int32_t count = CountInputPages(input, &why);
  *pages = count;
  if (count == 0) return {input.MessageName(), why};
  // A lone page is chosen without being described, so any fault in it shows only when it is
  // loaded.
  if (count == 1) {
    *page = 1;
    return {};
  }
  uint64_t bestPixels = 0;
  int32_t bestDepth = -1;
  std::string passedOver;
  for (int32_t p = 1; p <= count; ++p) {
    uint32_t width = 0, height = 0;
    int32_t bits = 0;
    const std::string error = DescribeInputPage(input, p, &width, &height, &bits);
    if (!error.empty()) {
      passedOver += (passedOver.empty() ? "" : "; ") + AboutPage(p, count, error);
      continue;
    }
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const int32_t depth = PageDepth(input, p, bits);
    // Of two 32 by 32 pages, 8 bits then 32, the second wins on depth; on a full tie the earlier
    // page stays.
    if (*page == 0 || pixels > bestPixels || (pixels == bestPixels && depth > bestDepth)) {
      *page = p;
      bestPixels = pixels;
      bestDepth = depth;
    }
  }
  // No page could be described, so the collected reasons become the error.
  if (*page == 0) return {input.MessageName(), passedOver};
  if (!passedOver.empty()) {
    ReportWarning(switches, input.MessageName(),
                  passedOver + "; converting page " + std::to_string(*page) + ", the largest that can be read");
  }
  return {};
}

}  // namespace bmpf_tool
