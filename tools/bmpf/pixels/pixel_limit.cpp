#include "pixels/pixel_limit.h"

#include <atomic>

namespace bmpf_tool {
namespace {

std::atomic<uint64_t>& Limit() {
  static std::atomic<uint64_t> limit{kDefaultPixelLimit};
  return limit;
}

// Four bytes a pixel must stay below half the 32-bit address space.
constexpr uint64_t kMaxRgbaBytes = uint64_t{1} << 31;

}  // namespace

void SetPixelLimit(uint64_t limit) { Limit() = limit; }
uint64_t PixelLimit() { return Limit(); }

std::string CheckPixels(uint64_t width, uint64_t height) {
  const uint64_t limit = Limit();
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  // Each side is at most 2^32, so the product fits in 64 bits.
  const uint64_t pixels = width * height;
  if (limit != 0 && pixels > limit) {
    return "image of " + size + " is over the limit of " + std::to_string(limit) + " pixels; --max-pixels raises it";
  }
  if (pixels > kMaxRgbaBytes / 4) return "image of " + size + " is too large for the memory of this program";
  return "";
}

}  // namespace bmpf_tool
