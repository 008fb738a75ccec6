/*
 * Finds a palette by trying sources in order of cost: a PNG's own palette without loading the
 * image, then the palette of the loaded bitmap, then the colours counted from its pixels as RGBA.
 * A source that yields nothing passes on to the next, while an error ends the search.
 */
#include "read/palette_file.h"

#include <unordered_set>

#include "read/input_image.h"
#include "read/png_read.h"
#include "read/source_image.h"

namespace bmpf_tool {
namespace {

constexpr uint32_t kMostEntries = 256;

// The distinct colours of the pixels that are not fully transparent, in
// the order they first appear; false past kMostEntries.
bool DistinctColours(const RgbaImage& image, std::vector<uint8_t>* entries) {
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const uint8_t* px = image.pixels.data() + i;
    if (px[3] == 0) continue;
    const uint32_t rgb = uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
    if (!seen.insert(rgb).second) continue;
    // Tested after the insert, so 256 colours pass and the 257th fails; the entries gathered by
    // then are left for the caller to clear.
    if (seen.size() > kMostEntries) return false;
    entries->insert(entries->end(), {px[2], px[1], px[0], 0});
  }
  return true;
}

}  // namespace

std::string ReadPaletteFile(const std::string& name, const Switches& switches, std::vector<uint8_t>* entries) {
  entries->clear();
  Input input;
  std::string error = input.Open(name);
  if (error.empty() && input.IsPng()) {
    error = ReadPngPalette(input.Path(), entries);
    // Only a PNG read without error but with no palette goes on to be loaded.
    if (!error.empty() || !entries->empty()) return error;
  }
  SourceImage image;
  if (error.empty()) error = LoadInputSource(input, 1, switches, &image);
  if (!error.empty()) return error;
  if (image.HasBitmap() && image.Bitmap().bitsPerPixel <= 8) {
    int32_t count = 0;
    const uint8_t* own = HostPaletteEntries(image.Bitmap().paletteHandle, &count);
    if (own && count > 0) {
      // Entries beyond what the depth can index are dropped: a 4-bit bitmap keeps at most 16,
      // which is 64 bytes.
      const int32_t most = 1 << image.Bitmap().bitsPerPixel;
      entries->assign(own, own + 4 * (count < most ? count : most));
      for (size_t i = 3; i < entries->size(); i += 4) (*entries)[i] = 0;
      return "";
    }
  }
  error = image.ToRgba();
  if (!error.empty()) return error;
  if (!DistinctColours(image.Rgba(), entries)) {
    entries->clear();
    return "it has no palette and more than 256 colours";
  }
  if (entries->empty()) return "it has no palette and no pixel that is not transparent";
  return "";
}

}  // namespace bmpf_tool
