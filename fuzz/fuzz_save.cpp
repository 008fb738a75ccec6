// fltSave of an icon or cursor into any bytes: a documented result, the file
// closed, the save callbacks ended, nothing allocated left behind; a file the
// module can edit gains or keeps its pages, anything else becomes a new file
// of one page; a refusal changes nothing.
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "host_load.h"
#include "host_save.h"

namespace {

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The number of images of an icon or cursor file the module edits in place,
// or 0 for any other file.
uint32_t EditableCount(const std::vector<uint8_t>& b) {
  if (b.size() < 6 || Le16(b, 0) != 0 || (Le16(b, 2) != 1 && Le16(b, 2) != 2) || Le16(b, 4) == 0) return 0;
  const uint32_t count = Le16(b, 4), end = 6 + 16 * count;
  if (b.size() < end) return 0;
  for (uint32_t p = 1; p <= count; ++p) {
    const uint32_t at = Le32(b, 16 * p - 10 + 12);
    if (at < end || at >= b.size()) return 0;
  }
  return count;
}

}  // namespace

// Saving a page into a file moves the file's tail in 1 KiB pieces from the
// back, and the stand-in reads 64 KiB ahead for each piece: a 450 KiB seed
// cost milliseconds a run. Files past 64 KiB only run the same loops longer.
BMPF_FUZZ_DEFAULT_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  if (size < 1) return 0;
  const uint8_t options = data[size - 1];
  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(data, size - 1);
  const std::vector<uint8_t> before = file.Contents();
  const uint32_t oldCount = EditableCount(before);

  static const int32_t kDepths[4] = {1, 4, 8, 24};
  const int32_t format = options & 1 ? FMT_CUR : FMT_ICO;
  const int32_t depth = kDepths[(options >> 1) & 3];

  // A 7 x 5 picture of six colours with a transparent corner; of two at
  // depth 1, which with black under the mask then takes black and one
  // colour, not the quantizer (that builds a 32768-cell table per save,
  // most of a run's time here).
  const int colours = depth == 1 ? 2 : 6;
  uint8_t rgba[7 * 5 * 4];
  for (int i = 0; i < 35; ++i) {
    rgba[4 * i] = static_cast<uint8_t>((i % colours) * 40);
    rgba[4 * i + 1] = static_cast<uint8_t>(200 - (i % colours) * 30);
    rgba[4 * i + 2] = 90;
    rgba[4 * i + 3] = i < 3 ? 0 : 255;
  }
  BitmapRecord source;
  Require(HostBitmapFromRgba(&source, rgba, 7, 5) == 1, "a source bitmap");
  const uint32_t pageOptions = ((options >> 3) & 3) << 10;            // none, replace, insert, both
  const int32_t page = static_cast<int32_t>((options >> 5) & 7) - 1;  // -1 to 6

  HostCounters was;
  HostGetCounters(&was);
  const int32_t result = HostSaveFile(file.path(), &source, format, depth, pageOptions, page);
  HostCounters is;
  HostGetCounters(&is);
  KernelBitmapFree(&source);
  Require(result == 1 || result == -1 || result == -4 || result == -5 || result == -310, "a documented result");
  Require(is.openFiles == was.openFiles && is.liveBlocks == was.liveBlocks && HostLiveSaves() == 0,
          "file closed, blocks freed, save ended");
  const std::vector<uint8_t> after = file.Contents();
  if (result == -310) Require(after == before && oldCount == 65535, "only a full directory is refused, unchanged");
  if (result != 1) return 0;

  const uint32_t count = EditableCount(after);
  Require(count != 0, "an icon or cursor file the module can edit again");
  const bool insert = (pageOptions & 0x800) || (pageOptions == 0 && page > 1);
  Require(count == (oldCount == 0 ? 1 : insert ? oldCount + 1 : oldCount), "pages added or kept");
  Require(Le16(after, 2) == (oldCount ? Le16(before, 2) : (format == FMT_CUR ? 2u : 1u)), "the file type");
  // The page that now describes the new image.
  uint32_t placed = 1;
  if (oldCount != 0 && page != 0) {
    placed = page >= 1 && static_cast<uint32_t>(page) <= oldCount ? static_cast<uint32_t>(page)
             : insert                                             ? oldCount + 1
                                                                  : oldCount;
  }
  Require(Le32(after, 16 * placed - 10 + 12) + 40 <= after.size(), "the new image inside the file");
  BitmapRecord loaded;
  FileInfoRecord info;
  Require(HostLoadFile(file.path(), static_cast<int32_t>(placed), &loaded, &info) == 1, "the new page loads");
  Require(loaded.width == 7 && loaded.height == 5 && loaded.bitsPerPixel == depth, "the new page's size and depth");
  KernelBitmapFree(&loaded);
  return 0;
}
