// A PNG-stored icon page on any bytes, through libspng under bmpf's limits:
// refused in words or decoded to exactly width x height RGBA within the
// pixel limit; the entry's byte count is checked against the file.
#include <string.h>

#include "fuzz_input.h"
#include "pixels/pixel_limit.h"
#include "read/icon_directory.h"
#include "read/png_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  // A small limit keeps each run fast; the limit's arithmetic is the same.
  SetPixelLimit(uint64_t{1} << 20);
  // The page as an icon holds it: its bytes behind a one-entry directory.
  const IconDirectory dir = [&] {
    IconDirectory d;
    IconEntry e;
    e.offset = 0;
    e.bytes = static_cast<uint32_t>(size);
    if (size >= 24 && HasPngSignature(data, size)) {
      e.png = true;
      e.pngWidth = static_cast<uint32_t>(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
      e.pngHeight = static_cast<uint32_t>(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
    }
    d.entries.push_back(e);
    return d;
  }();
  const MemoryBytes bytes(data, size);
  RgbaImage image;
  const std::string error = ReadPngPage(bytes, dir.entries[0], &image);
  if (error.empty()) {
    Require(image.width > 0 && image.height > 0, "a decoded page has pixels");
    Require(uint64_t{image.width} * image.height <= PixelLimit(), "within the pixel limit");
    Require(image.pixels.size() == size_t{image.width} * image.height * 4, "four bytes a pixel");
  } else {
    Require(image.pixels.empty(), "a refused page holds no pixels");
  }
  // A claim past the bytes is refused before anything is read.
  IconEntry longer = dir.entries[0];
  longer.bytes = 0xFFFFFFF0u;
  Require(!ReadPngPage(bytes, longer, &image).empty(), "a page longer than its file is refused");
  return 0;
}
