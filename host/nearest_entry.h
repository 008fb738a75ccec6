// The nearest palette entry of a colour, found among a few candidates.
#pragma once

#include <stdint.h>

#include <vector>

namespace imgk {

// Maps colours to their nearest palette entry: the least squared distance in
// red, green and blue, the lowest index among equals. The colour cube is cut
// into cells 8 values wide; each cell lists the entries that can be nearest
// to some colour in it (those whose nearest point of the cell is no farther
// than every entry's farthest), so a colour is compared with a few entries.
class NearestEntry {
 public:
  // `count` (1 to 256) entries of blue, green, red, reserved.
  NearestEntry(const uint8_t* entries, uint32_t count);
  NearestEntry(const NearestEntry&) = delete;
  NearestEntry& operator=(const NearestEntry&) = delete;

  uint8_t Of(uint8_t r, uint8_t g, uint8_t b) const {
    const uint32_t cell = (uint32_t{r} >> 3) << 10 | (uint32_t{g} >> 3) << 5 | b >> 3;
    uint32_t best = 0xFFFFFFFF;
    uint8_t index = 0;
    for (uint32_t k = first_[cell]; k < first_[cell + 1]; ++k) {
      const Candidate& c = candidates_[k];
      const int dr = r - c.r, dg = g - c.g, db = b - c.b;
      const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
      if (d < best) best = d, index = c.index;
    }
    return index;
  }

 private:
  static constexpr uint32_t kCells = 32 * 32 * 32;
  struct Candidate {
    uint8_t r, g, b, index;
  };
  std::vector<Candidate> candidates_;
  std::vector<uint32_t> first_;  // kCells + 1: where each cell's candidates begin
};

}  // namespace imgk
