#include "batch/batch_pages.h"

#include "files/spooled_input.h"
#include "read/icon_directory.h"
#include "read/input_image.h"
#include "read/page_name.h"
#include "report/messages.h"
#include "report/page_numbers.h"

namespace bmpf_tool {
namespace {

// The page's own depth: what its bitmap header or PNG stream says.
int32_t PageDepth(const Input& input, int32_t page, int32_t described) {
  const IconDirectory& dir = input.Directory();
  if (dir.entries.empty()) return described;
  return static_cast<int32_t>(dir.entries[static_cast<size_t>(page - 1)].bitsPerPixel);
}

}  // namespace

Error LargestPage(const Input& input, int32_t count, const Switches& switches, int32_t* page) {
  *page = 0;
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
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const int32_t depth = PageDepth(input, p, bits);
    if (*page == 0 || pixels > bestPixels || (pixels == bestPixels && depth > bestDepth)) {
      *page = p;
      bestPixels = pixels;
      bestDepth = depth;
    }
  }
  if (*page == 0) return {input.MessageName(), passedOver};
  if (!passedOver.empty()) {
    ReportWarning(switches, input.MessageName(),
                  passedOver + "; converting page " + std::to_string(*page) + ", the largest that can be read");
  }
  return {};
}

Error ChooseBatchPage(BatchPages mode, int32_t asked, BatchInputs* inputs, const std::string& name,
                      const Switches& switches, int32_t* page, int32_t* pages, bool* lacking) {
  *lacking = false;
  std::string why;
  const std::shared_ptr<const Input> input = inputs->Get(name, &why);
  const int32_t count = input ? CountInputPages(*input, &why) : 0;
  *pages = count;
  if (count == 0) return {InputName(name), why};
  if (mode != BatchPages::kNumber) return LargestPage(*input, count, switches, page);
  if (asked > count) {
    *lacking = true;
    return {InputName(name), "has " + std::to_string(count) + (count == 1 ? " page" : " pages") + "; skipped (--page " +
                                 std::to_string(asked) + ")"};
  }
  *page = asked;
  return {};
}

std::vector<PageOutput> NamePageOutputs(BatchInputs* inputs, const std::string& name, const std::string& bare,
                                        const std::string& extension) {
  std::vector<PageOutput> pages(1);
  std::string why;
  const std::shared_ptr<const Input> opened = inputs->Get(name, &why);
  const int32_t count = opened ? CountInputPages(*opened, &why) : 0;
  if (count == 0) {
    pages[0].refusal = why;
    return pages;
  }
  const Input& input = *opened;
  const IconDirectory& dir = input.Directory();
  pages.resize(static_cast<size_t>(count));
  for (int32_t p = 1; p <= count; ++p) {
    PageOutput& out = pages[static_cast<size_t>(p - 1)];
    out.page = p;
    uint32_t width = 0, height = 0;
    int32_t bits = 0;
    const std::string error = DescribeInputPage(input, p, &width, &height, &bits);
    if (!error.empty()) {
      out.refusal = AboutPage(p, count, error);
      continue;
    }
    const bool cursor = dir.type == kIconTypeCursor && !dir.entries.empty();
    const HotSpot hotSpot = cursor ? EntryHotSpot(dir.entries[static_cast<size_t>(p - 1)]) : HotSpot();
    out.output = PageName(bare, p, width, height, cursor ? &hotSpot : nullptr) + extension;
  }
  return pages;
}

}  // namespace bmpf_tool
