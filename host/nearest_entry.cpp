/*
 * Builds the candidate lists that Of scans. Squared distances are tabled per axis first, so each
 * cell only adds three numbers per entry. The lists lie end to end in candidates_, and first_
 * marks where each starts.
 */
#include "nearest_entry.h"

#include <algorithm>

namespace imgk {

NearestEntry::NearestEntry(const uint8_t* entries, uint32_t count) : first_(kCells + 1) {
  // Per axis and cell position: each entry's squared distance to the cell's
  // nearest and farthest value on that axis.
  std::vector<uint32_t> near(3 * 32 * 256), far(3 * 32 * 256);
  for (uint32_t axis = 0; axis < 3; ++axis) {
    for (uint32_t at = 0; at < 32; ++at) {
      const int lo = static_cast<int>(at) * 8, hi = lo + 7;
      for (uint32_t e = 0; e < count; ++e) {
        const int v = entries[4 * e + 2 - axis];  // red, green, blue
        // Position 2 spans 16 to 23: value 30 has gap 7 and reach 14, value 18 has gap 0 and reach
        // 5.
        const int gap = v < lo ? lo - v : v > hi ? v - hi : 0;
        const int reach = std::max(v - lo, hi - v);
        near[(axis * 32 + at) * 256 + e] = static_cast<uint32_t>(gap * gap);
        far[(axis * 32 + at) * 256 + e] = static_cast<uint32_t>(reach * reach);
      }
    }
  }
  uint32_t nearest[256];
  for (uint32_t cell = 0; cell < kCells; ++cell) {
    const size_t r = (cell >> 10) * 256, g = (32 + ((cell >> 5) & 31)) * 256, b = (64 + (cell & 31)) * 256;
    uint32_t bound = 0xFFFFFFFF;
    for (uint32_t e = 0; e < count; ++e) {
      nearest[e] = near[r + e] + near[g + e] + near[b + e];
      bound = std::min(bound, far[r + e] + far[g + e] + far[b + e]);
    }
    first_[cell] = static_cast<uint32_t>(candidates_.size());
    for (uint32_t e = 0; e < count; ++e) {
      // Equality keeps ties, and pushing in index order lets the strict comparison in Of pick the
      // lowest index.
      if (nearest[e] <= bound)
        candidates_.push_back(Candidate{entries[4 * e + 2], entries[4 * e + 1], entries[4 * e], static_cast<uint8_t>(e)});
    }
  }
  // Closes the last cell's range, which Of reads as first_[cell + 1].
  first_[kCells] = static_cast<uint32_t>(candidates_.size());
}

}  // namespace imgk
