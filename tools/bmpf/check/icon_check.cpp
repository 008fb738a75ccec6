#include "check/icon_check.h"

#include <algorithm>
#include <utility>

#include "read/icon_layout.h"
#include "read/info_header.h"

namespace bmpf_tool {
namespace {

constexpr uint32_t kPngBelow = 256;  // older loaders read PNG pages only at this size
const std::vector<uint32_t> kIconSizes = {16, 32, 48, 256};

std::string Side(const IconEntry& e) { return std::to_string(e.width) + " x " + std::to_string(e.height); }

// The depth a page is chosen by: its entry's bit count, else (0, or a
// cursor's entry, where that field is the hot spot) the image's own.
uint32_t EntryDepth(const IconEntry& e, bool cursor) {
  if (e.bitCount != 0 && !cursor) return e.bitCount;
  return e.png ? e.pngBitsPerPixel : e.bitsPerPixel;
}

void Add(CheckReport* r, const char* kind, int32_t page, const std::string& words) {
  r->problems.push_back(CheckProblem{kind, page, words});
}

// The sizes asked for that no square page has.
void CheckSizes(const IconDirectory& dir, const CheckOptions& o, CheckReport* r) {
  const bool cursor = dir.type == kIconTypeCursor;
  const std::vector<uint32_t>& want = o.sizesGiven ? o.sizes : cursor ? std::vector<uint32_t>{} : kIconSizes;
  std::string missing;
  for (const uint32_t side : want) {
    const bool has = std::any_of(dir.entries.begin(), dir.entries.end(),
                                 [&](const IconEntry& e) { return e.width == side && e.height == side; });
    if (!has) missing += (missing.empty() ? "" : ", ") + std::to_string(side);
  }
  if (!missing.empty())
    Add(r, "missing-size", 0, "no page of " + missing + " px (stretched from another size where shown)");
  if (dir.entries.size() == 1) {
    Add(r, "single-page", 0, "only one page (" + Side(dir.entries[0]) + "): every other size is stretched from it");
  }
}

// How each page is stored: a 256 page as a bitmap, PNG pages below 256.
void CheckStorage(const IconDirectory& dir, CheckReport* r) {
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    const int32_t page = static_cast<int32_t>(i + 1);
    if (!e.png && e.width == 256 && e.height == 256) {
      Add(r, "large-bitmap", page,
          "256 x 256 stored as a bitmap (" + std::to_string(e.end - e.offset) +
              " bytes); stored as PNG it would take a fraction of that");
    }
    if (e.png && std::max(e.pngWidth, e.pngHeight) < kPngBelow) {
      Add(r, "small-png", page,
          Side(e) + " stored as PNG, which Windows XP and other older loaders refuse below 256 x 256");
    }
  }
}

// The image's own size, depth and palette against what its entry says.
void CheckEntry(const ByteSource& file, const IconEntry& e, int32_t page, bool cursor, CheckReport* r) {
  uint32_t width = 0, height = 0;
  if (e.png) {
    width = e.pngWidth;
    height = e.pngHeight;
  } else {
    InfoHeader h;
    if (!ReadInfoHeader(file, e.offset, 0, &h)) return;
    width = h.Width();
    height = h.Height() / 2;  // the colour rows; the mask's follow
  }
  const auto stored = [](uint32_t side) { return side >= 256 ? 256 : side; };
  if (stored(width) != e.width || stored(height) != e.height) {
    Add(r, "entry-size", page,
        "the entry says " + Side(e) + " but the image is " + std::to_string(width) + " x " + std::to_string(height));
  }
  // A cursor's entry holds its hot spot where an icon's holds the depth.
  if (!cursor && e.bitCount != 0 && e.bitsPerPixel != 0 && e.bitCount != e.bitsPerPixel) {
    Add(r, "entry-depth", page,
        "the entry says " + std::to_string(e.bitCount) + " bits but the image has " + std::to_string(e.bitsPerPixel) +
            " (browsers choose among pages by the entry)");
  }
  const uint32_t palette = e.paletteSize >= 256 ? 0 : e.paletteSize;
  if (!e.png && e.bitsPerPixel <= 8 && e.colorCount != 0 && e.colorCount != palette) {
    Add(r, "entry-colours", page,
        "the entry says " + std::to_string(e.colorCount) + " colours but the palette holds " +
            std::to_string(e.paletteSize));
  }
}

// Hot spots outside their page.
void CheckHotSpot(const IconEntry& e, int32_t page, CheckReport* r) {
  const HotSpot h = EntryHotSpot(e);
  if (h.x >= e.width || h.y >= e.height) {
    Add(r, "hot-spot", page,
        "hot spot " + std::to_string(h.x) + "," + std::to_string(h.y) + " lies outside the " + Side(e) + " page");
  }
}

// Bytes no page uses: between the directory and the pages, between pages,
// behind the last, and inside an entry's count past its image's end; and
// pages that run into each other.
void CheckBytes(const IconDirectory& dir, uint64_t size, CheckReport* r) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // [start, end) of each image
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    spans.emplace_back(std::min<uint64_t>(e.offset, size), std::min<uint64_t>(e.end, size));
  }
  std::vector<size_t> order(spans.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a] < spans[b]; });
  uint64_t reached = icon_layout::kDirectoryHeader + icon_layout::kEntrySize * uint64_t{dir.listed};
  uint64_t dead = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const auto& s = spans[order[k]];
    if (s.first > reached) dead += s.first - reached;
    // Pages may share one image whole (writers store a picture once); one
    // that runs into another's bytes is damaged.
    if (s.first < reached && k > 0 && s != spans[order[k - 1]]) {
      Add(r, "shared-bytes", static_cast<int32_t>(order[k] + 1),
          "runs into the bytes of page " + std::to_string(order[k - 1] + 1));
    }
    reached = std::max(reached, s.second);
  }
  if (size > reached) dead += size - reached;
  if (dead) {
    Add(r, "dead-bytes", 0,
        std::to_string(dead) + " of the file's " + std::to_string(size) + " bytes belong to no page");
  }
}

}  // namespace

int32_t ChromiumPage(const IconDirectory& dir) {
  int32_t best = 0;
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    if (best == 0) {
      best = 1;
      continue;
    }
    const IconEntry& b = dir.entries[static_cast<size_t>(best - 1)];
    const uint64_t area = uint64_t{e.width} * e.height, bestArea = uint64_t{b.width} * b.height;
    const bool cursor = dir.type == kIconTypeCursor;
    if (area > bestArea || (area == bestArea && EntryDepth(e, cursor) > EntryDepth(b, cursor))) {
      best = static_cast<int32_t>(i + 1);
    }
  }
  return best;
}

std::string CheckIconFile(const Input& input, const CheckOptions& options, CheckReport* report) {
  const IconDirectory& dir = input.Directory();
  if (dir.entries.empty()) return "not an icon or cursor file";
  const uint64_t size = input.Bytes().Size();
  // A damaged directory says nothing true of its pages: that is all there is to say.
  const std::string fault = DirectoryFault(dir, size);
  if (!fault.empty()) {
    Add(report, "damaged", 0, "a damaged file: " + fault);
    return "";
  }
  CheckSizes(dir, options, report);
  CheckStorage(dir, report);
  const bool cursor = dir.type == kIconTypeCursor;
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const int32_t page = static_cast<int32_t>(i + 1);
    CheckEntry(input.Bytes(), dir.entries[i], page, cursor, report);
    if (cursor) CheckHotSpot(dir.entries[i], page, report);
  }
  CheckBytes(dir, size, report);
  if (options.budget && size > options.budget) {
    Add(report, "over-budget", 0,
        std::to_string(size) + " bytes, over the budget of " + std::to_string(options.budget));
  }
  report->chromiumPage = ChromiumPage(dir);
  const IconEntry& shown = dir.entries[static_cast<size_t>(report->chromiumPage - 1)];
  report->chromiumWords = "Chromium shows page " + std::to_string(report->chromiumPage) + " (" + Side(shown) + ", " +
                          std::to_string(EntryDepth(shown, cursor)) + " bits)";
  return "";
}

}  // namespace bmpf_tool
