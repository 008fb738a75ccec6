/*
 * Writes the file name of an extracted page and parses a cursor's hot spot back out of such a
 * name. Both directions spell the tag and its comma separately, so a change to one needs the same
 * change in the other.
 */
#include "read/page_name.h"

namespace bmpf_tool {
namespace {

// Reads the whole of `text` as a number of 0 to 65535, digits only.
bool ReadCoordinate(const std::string& text, uint32_t* value) {
  // Five digits keep n at 99999 or less, so the sum cannot overflow before the range check: 65535
  // passes, 65536 fails.
  if (text.empty() || text.size() > 5) return false;
  uint32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = n;
  return n <= 0xFFFF;
}

}  // namespace

std::string PageName(const std::string& stem, int32_t page, uint32_t width, uint32_t height, const HotSpot* hotSpot) {
  std::string name = stem + "-" + std::to_string(page) + "-" + std::to_string(width) + "x" + std::to_string(height);
  if (hotSpot) name += "-hotspot" + std::to_string(hotSpot->x) + "," + std::to_string(hotSpot->y);
  return name;
}

bool HotSpotFromName(const std::string& path, HotSpot* hotSpot) {
  static const std::string kTag = "-hotspot";
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  // The last tag counts, so a stem that already holds one does no harm:
  // "a-hotspot1,2-3-16x16-hotspot4,5" gives 4,5.
  const size_t tag = name.rfind(kTag);
  if (tag == std::string::npos) return false;
  const std::string coordinates = name.substr(tag + kTag.size());
  const size_t comma = coordinates.find(',');
  if (comma == std::string::npos) return false;
  HotSpot h;
  if (!ReadCoordinate(coordinates.substr(0, comma), &h.x) || !ReadCoordinate(coordinates.substr(comma + 1), &h.y)) {
    return false;
  }
  *hotSpot = h;
  return true;
}

}  // namespace bmpf_tool
