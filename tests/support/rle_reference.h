// The fewest bytes of run-length packets a row of palette indices can take,
// found the plain way: every packet that may end at each pixel is tried. A
// check of faster parses, and the lower bound benchmarks give sizes against.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <vector>

namespace bmpf_test {

struct RlePackets {
  int32_t bits = 8;           // 8: one index a byte; 4: two, and encoded runs of two alternating indices
  bool evenAbsolute = false;  // absolute runs of even pixel counts only
  uint32_t mostAbsolute = 254;
};

// Bytes of the packets of the row, its end-of-line code not counted.
inline uint64_t FewestRleBytes(const uint8_t* p, uint32_t width, const RlePackets& set) {
  const uint32_t lag = set.bits == 4 ? 2 : 1;
  std::vector<uint64_t> cost(size_t{width} + 1, 0);
  for (uint32_t i = 1; i <= width; ++i) {
    uint64_t best = UINT64_MAX;
    // Encoded runs [j, i): every pixel equals the one `lag` before it.
    for (uint32_t j = i; j-- > 0 && i - j <= 255;) {
      if (j + lag < i && p[j] != p[j + lag]) break;
      best = std::min(best, cost[j] + 2);
    }
    for (uint32_t n = 3; n <= set.mostAbsolute && n <= i; ++n) {
      if (set.evenAbsolute && n % 2) continue;
      const uint32_t dataBytes = set.bits == 4 ? (n + 1) / 2 : n;
      best = std::min(best, cost[i - n] + 2 + dataBytes + dataBytes % 2);
    }
    cost[i] = best;
  }
  return cost[width];
}

}  // namespace bmpf_test
