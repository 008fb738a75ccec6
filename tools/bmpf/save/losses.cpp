#include "save/losses.h"

#include "bmpfilter.h"
#include "icons/icon_pages.h"
#include "save/colour_count.h"

namespace bmpf_tool {
namespace {

// "more than 16 colours reduced to a palette of 16", when a palette of
// `bits` holds fewer colours than the image has.
std::string ColourLoss(int32_t bits, size_t colours) {
  const size_t room = size_t{1} << bits;
  if (bits > 8 || colours <= room) return "";
  return "more than " + std::to_string(room) + " colours reduced to a palette of " + std::to_string(room);
}

// "a 24-bit", "an 8-bit".
std::string ADepth(int32_t bits) { return (bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit"; }

std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : b.empty() ? a : a + "; " + b; }

}  // namespace

std::string BitmapLosses(int32_t format, int32_t bits, SourceImage& image) {
  const bool alpha = (format == FMT_BMP || format == FMT_BMP_RLE) && bits == 32;
  std::string lost;
  if (!alpha && image.HasTransparency()) {
    lost = format == FMT_BMP || format == FMT_BMP_RLE
               ? "transparency dropped: " + ADepth(bits) + " bitmap has no alpha; use --depth 32"
               : "transparency dropped: OS/2 bitmaps have no alpha; use --format bmp --depth 32";
  }
  // A palette of no more entries than the output's loses no colour, so its
  // pixels need no count.
  const bool fits = image.HasBitmap() && image.Bitmap().bitsPerPixel <= bits;
  const size_t room = size_t{1} << (bits > 8 ? 8 : bits);
  return Join(lost, bits <= 8 && !fits ? ColourLoss(bits, CountColours(image, room)) : "");
}

std::string IconPageLosses(int32_t bits, const RgbaImage& image, const RgbaImage& masked) {
  if (bits > 24) return "";
  std::string lost;
  if (HasPartialAlpha(image)) {
    lost = "partial transparency made all or nothing: " + ADepth(bits) + " page has only a mask; use --depth 32";
  }
  // Black under the mask takes an entry too.
  return Join(lost, bits <= 8 ? ColourLoss(bits, CountColours(masked, size_t{1} << bits)) : "");
}

}  // namespace bmpf_tool
