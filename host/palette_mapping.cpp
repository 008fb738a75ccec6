#include "palette_mapping.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "nearest_entry.h"

namespace imgk {
namespace {

uint8_t Clamp(float v) { return static_cast<uint8_t>(v <= 0.f ? 0 : v >= 255.f ? 255 : lrintf(v)); }

// The entry's red, green and blue.
void EntryRgb(const uint8_t* entries, uint32_t e, int* rgb) {
  rgb[0] = entries[4 * e + 2];
  rgb[1] = entries[4 * e + 1];
  rgb[2] = entries[4 * e];
}

// Every pixel its nearest entry, or with an offset of the Bayer matrix
// scaled by `spread` (0: none).
void MapNearest(const RgbaRows& rows, const NearestEntry& nearest, float spread, uint32_t n, int32_t hidden,
                uint8_t* indices) {
  std::vector<uint8_t> row(size_t{rows.width} * 4);
  for (uint32_t y = 0; y < rows.height; ++y) {
    rows.Row(y, row.data());
    uint8_t* out = indices + size_t{y} * rows.width;
    const uint8_t* px = row.data();
    for (uint32_t x = 0; x < rows.width; ++x, px += 4) {
      if (hidden != kNoHiddenEntry && px[3] == 0) {
        out[x] = static_cast<uint8_t>(hidden);
        continue;
      }
      if (spread == 0.f) {
        out[x] = nearest.Of(px[0], px[1], px[2]);
        continue;
      }
      const float d = spread * BayerOffset(x, y, n);
      out[x] = nearest.Of(Clamp(px[0] + d), Clamp(px[1] + d), Clamp(px[2] + d));
    }
  }
}

// Floyd-Steinberg error diffusion, a row left to right and the next right
// to left (so that the error does not drift one way), `level` of each
// pixel's error spread: 7/16 to the next pixel, 3/16, 5/16 and 1/16 to the
// three below it. Errors are kept per channel for the row and the next.
void MapDiffused(const RgbaRows& rows, const uint8_t* entries, const NearestEntry& nearest, float level,
                 int32_t hidden, uint8_t* indices) {
  const uint32_t w = rows.width;
  std::vector<uint8_t> row(size_t{w} * 4);
  // Per channel, with one spare pixel each side.
  std::vector<float> here(3 * (size_t{w} + 2)), below(3 * (size_t{w} + 2));
  for (uint32_t y = 0; y < rows.height; ++y) {
    rows.Row(y, row.data());
    std::fill(below.begin(), below.end(), 0.f);
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    uint8_t* out = indices + size_t{y} * w;
    for (uint32_t i = 0; i < w; ++i) {
      const uint32_t x = forward ? i : w - 1 - i;
      const uint8_t* px = row.data() + 4 * size_t{x};
      if (hidden != kNoHiddenEntry && px[3] == 0) {
        out[x] = static_cast<uint8_t>(hidden);
        continue;
      }
      float* err = here.data() + 3 * (size_t{x} + 1);
      uint8_t want[3];
      for (int k = 0; k < 3; ++k) want[k] = Clamp(px[k] + err[k]);
      const uint8_t e = nearest.Of(want[0], want[1], want[2]);
      out[x] = e;
      int got[3];
      EntryRgb(entries, e, got);
      for (int k = 0; k < 3; ++k) {
        const float left = level * static_cast<float>(want[k] - got[k]) / 16.f;
        here[3 * (x + 1 + step) + k] += 7.f * left;
        below[3 * (x + 1 - step) + k] += 3.f * left;
        below[3 * (x + 1) + k] += 5.f * left;
        below[3 * (x + 1 + step) + k] += left;
      }
    }
    here.swap(below);
  }
}

}  // namespace

float BayerOffset(uint32_t x, uint32_t y, uint32_t n) {
  // The matrix of side 2k holds the one of side k four times: 4v in the top
  // left quadrant, 4v + 2 top right, 4v + 3 bottom left, 4v + 1 bottom
  // right. So the lowest bits of x and y choose the highest digits of v.
  uint32_t v = 0, weight = n * n / 4;
  for (uint32_t side = 1; side < n; side *= 2, weight /= 4) {
    const uint32_t bx = (x / side) & 1, by = (y / side) & 1;
    v += (2 * (bx ^ by) + by) * weight;
  }
  return (static_cast<float>(v) + 0.5f) / static_cast<float>(n * n) - 0.5f;
}

float OrderedSpread(const uint8_t* entries, uint32_t count) {
  if (count < 2) return 0.f;
  std::vector<float> steps(count);
  for (uint32_t a = 0; a < count; ++a) {
    uint32_t best = 0xFFFFFFFF;
    int ca[3], cb[3], step = 0;
    EntryRgb(entries, a, ca);
    for (uint32_t b = 0; b < count; ++b) {
      EntryRgb(entries, b, cb);
      const int dr = ca[0] - cb[0], dg = ca[1] - cb[1], db = ca[2] - cb[2];
      const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
      if (d == 0 || d >= best) continue;
      best = d;
      step = std::max(abs(dr), std::max(abs(dg), abs(db)));
    }
    steps[a] = static_cast<float>(step);
  }
  std::nth_element(steps.begin(), steps.begin() + count / 2, steps.end());
  return steps[count / 2];
}

void MapOntoEntries(const RgbaRows& rows, const uint8_t* entries, uint32_t count, const HostReduction& how,
                    int32_t hidden, uint8_t* indices) {
  if (rows.width == 0) return;
  const std::unique_ptr<NearestEntry> nearest(new NearestEntry(entries, count));
  if (how.dither == HOST_DITHER_FS) {
    MapDiffused(rows, entries, *nearest, how.level, hidden, indices);
  } else if (how.dither == HOST_DITHER_ORDERED) {
    MapNearest(rows, *nearest, OrderedSpread(entries, count), how.orderedSize, hidden, indices);
  } else {
    MapNearest(rows, *nearest, 0.f, 1, hidden, indices);
  }
}

}  // namespace imgk
