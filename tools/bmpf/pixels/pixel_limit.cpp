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

std::string CheckPixelLimit(uint64_t width, uint64_t height) {
  const uint64_t limit = Limit();
  // Each side is at most 2^32, so the product fits in 64 bits.
  if (limit == 0 || width * height <= limit) return "";
  return "image of " + std::to_string(width) + " x " + std::to_string(height) + " is over the limit of " +
         std::to_string(limit) + " pixels; --max-pixels raises it";
}

std::string CheckPixels(uint64_t width, uint64_t height) {
  const std::string overLimit = CheckPixelLimit(width, height);
  if (!overLimit.empty()) return overLimit;
  if (width * height > kMaxRgbaBytes / 4) {
    return "image of " + std::to_string(width) + " x " + std::to_string(height) +
           " is too large for the memory of this program";
  }
  return "";
}

}  // namespace bmpf_tool
