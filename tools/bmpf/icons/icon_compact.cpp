#include "icons/icon_compact.h"

#include <algorithm>
#include <numeric>

#include "read/byte_order.h"
#include "read/icon_directory.h"
#include "read/icon_layout.h"

namespace bmpf_tool {
namespace {

using namespace icon_layout;

// A run of the file that one or more images lie in: images that overlap
// are one run, so that bytes they share are kept once.
struct Run {
  uint64_t start = 0, end = 0;
  size_t firstEntry = 0;  // the first entry whose image lies in it
  uint64_t newStart = 0;  // where it goes in the compact file
  bool cutShort = false;  // it holds a page the file's end cuts short
};

// The runs of the entries' images, in file order.
std::vector<Run> JoinImages(const IconDirectory& dir) {
  std::vector<size_t> byOffset(dir.entries.size());
  std::iota(byOffset.begin(), byOffset.end(), size_t{0});
  std::sort(byOffset.begin(), byOffset.end(),
            [&](size_t a, size_t b) { return dir.entries[a].offset < dir.entries[b].offset; });
  std::vector<Run> runs;
  for (size_t i : byOffset) {
    const IconEntry& e = dir.entries[i];
    const uint64_t start = e.offset, end = e.end;
    if (!runs.empty() && start < runs.back().end) {
      runs.back().end = std::max(runs.back().end, end);
      runs.back().firstEntry = std::min(runs.back().firstEntry, i);
      runs.back().cutShort = runs.back().cutShort || e.cutShort;
    } else {
      Run run;
      run.start = start;
      run.end = end;
      run.firstEntry = i;
      run.cutShort = e.cutShort;
      runs.push_back(run);
    }
  }
  return runs;
}

// The run (of runs in file order) that holds the image at `offset`.
const Run& RunHolding(const std::vector<Run>& runs, uint64_t offset) {
  const auto after =
      std::upper_bound(runs.begin(), runs.end(), offset, [](uint64_t at, const Run& run) { return at < run.start; });
  return *(after - 1);
}

}  // namespace

std::string CompactIcon(const std::vector<uint8_t>& file, std::vector<uint8_t>* compact) {
  const IconDirectory dir = ReadIconDirectory(MemoryBytes(file.data(), file.size()));
  if (dir.entries.empty()) return "not an icon or cursor file";
  const std::string fault = DirectoryFault(dir, file.size());
  if (!fault.empty()) return fault;
  std::vector<Run> runs = JoinImages(dir);
  // The runs go in the order the entries first point at them; the one that
  // the file's end cuts short stays last, so that the end still cuts it
  // there and no other page's bytes become its missing rows.
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return runs[a].cutShort != runs[b].cutShort ? runs[b].cutShort : runs[a].firstEntry < runs[b].firstEntry;
  });
  const size_t directoryEnd = kDirectoryHeader + kEntrySize * dir.entries.size();
  std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(directoryEnd));
  for (size_t r : order) {
    runs[r].newStart = out.size();
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(runs[r].start),
               file.begin() + static_cast<std::ptrdiff_t>(runs[r].end));
  }
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const Run& run = RunHolding(runs, dir.entries[i].offset);
    const IconEntry& e = dir.entries[i];
    const uint64_t offset = run.newStart + (e.offset - run.start);
    uint8_t* entry = out.data() + kDirectoryHeader + kEntrySize * i;
    PutLe32(entry + kOffsetAt, static_cast<uint32_t>(offset));
    PutLe32(entry + kBytesAt, static_cast<uint32_t>(e.end - e.offset));
  }
  compact->swap(out);
  return "";
}

}  // namespace bmpf_tool
