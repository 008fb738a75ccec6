/*
 * Settles which page of an input is converted, or names an output for each of its pages. Both
 * functions get the input from the shared BatchInputs and count its pages, numbered from 1; a
 * count of 0 means failure, with the reason in why.
 */
#include "batch/batch_pages.h"

#include "files/spooled_input.h"
#include "read/icon_directory.h"
#include "read/input_image.h"
#include "read/largest_page.h"
#include "read/page_name.h"
#include "report/page_numbers.h"

namespace bmpf_tool {
Error ChooseBatchPage(BatchPages mode, int32_t asked, BatchInputs* inputs, const std::string& name,
                      const Switches& switches, int32_t* page, int32_t* pages, bool* lacking) {
  *lacking = false;
  std::string why;
  const std::shared_ptr<const Input> input = inputs->Get(name, &why);
  // An input that did not open falls through in either mode, and the count of 0 below returns its
  // reason.
  if (input && mode != BatchPages::kNumber) return LargestPage(*input, switches, page, pages);
  const int32_t count = input ? CountInputPages(*input, &why) : 0;
  *pages = count;
  if (count == 0) return {InputName(name), why};
  if (asked > count) {
    *lacking = true;
    // Both lacking and an error are set, so the caller can report a skip: page 5 asked of 3 pages
    // gives "has 3 pages; skipped (--page 5)".
    return {InputName(name), "has " + std::to_string(count) + (count == 1 ? " page" : " pages") + "; skipped (--page " +
                                 std::to_string(asked) + ")"};
  }
  *page = asked;
  return {};
}

std::vector<PageOutput> NamePageOutputs(BatchInputs* inputs, const std::string& name, const std::string& bare,
                                        const std::string& extension) {
  // One entry exists from the start, so that an unreadable input still yields an item to carry its
  // refusal.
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
      // A refused page keeps its slot and number, and the pages after it are still named.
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
