// Palette reduction: exact mapping when the colours fit, else libimagequant
// (or, where it is not built in, the nearest entry of the default palette).
#include "quantize.h"

#include <string.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(BMPF_HAVE_IMAGEQUANT)
#include "imagequant_library.h"
#endif

#include "imgkernel_host.h"

namespace imgk {
namespace {

uint32_t Rgb(const uint8_t* px) { return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2]; }

void PutEntry(uint8_t* entries, uint32_t i, uint32_t rgb) {
  entries[4 * i] = static_cast<uint8_t>(rgb);
  entries[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
  entries[4 * i + 2] = static_cast<uint8_t>(rgb >> 16);
  entries[4 * i + 3] = 0;
}

// The image's distinct colours in ascending order, or false when there are
// more than `colors` of them.
bool DistinctColours(const uint8_t* rgba, size_t pixels, uint32_t colors, std::vector<uint32_t>* out) {
  std::unordered_set<uint32_t> seen;
  uint32_t last = 0xFFFFFFFF;
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t c = Rgb(rgba + 4 * i);
    if (c == last) continue;
    last = c;
    if (seen.insert(c).second && seen.size() > colors) return false;
  }
  out->assign(seen.begin(), seen.end());
  std::sort(out->begin(), out->end());
  return true;
}

#if defined(BMPF_HAVE_IMAGEQUANT)
// Maps colours to their nearest palette entry: the least squared distance in
// red, green and blue, the lowest index among equals. The colour cube is cut
// into cells 8 values wide; each cell lists the entries that can be nearest
// to some colour in it (those whose nearest point of the cell is no farther
// than every entry's farthest), so a colour is compared with a few entries.
class NearestEntry {
 public:
  NearestEntry(const uint8_t* entries, uint32_t count) {
    // Per axis and cell position: each entry's squared distance to the
    // cell's nearest and farthest value on that axis.
    std::vector<uint32_t> near(3 * 32 * 256), far(3 * 32 * 256);
    for (uint32_t axis = 0; axis < 3; ++axis) {
      for (uint32_t at = 0; at < 32; ++at) {
        const int lo = static_cast<int>(at) * 8, hi = lo + 7;
        for (uint32_t e = 0; e < count; ++e) {
          const int v = entries[4 * e + 2 - axis];  // red, green, blue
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
        if (nearest[e] <= bound)
          candidates_.push_back(
              Candidate{entries[4 * e + 2], entries[4 * e + 1], entries[4 * e], static_cast<uint8_t>(e)});
      }
    }
    first_[kCells] = static_cast<uint32_t>(candidates_.size());
  }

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
  uint32_t first_[kCells + 1];
};

constexpr int kQuantizeSpeed = 10;                // libimagequant's 1 (slowest) to 10
constexpr uint64_t kSampleFromPixels = 1u << 20;  // images this large quantize a sample

// The palette of a large image comes from every second pixel of every second
// row: a quarter of the pixels, from which a photograph's palette comes out
// much the same at a fraction of the histogram's cost. Every pixel is mapped.
bool QuantizeFromSample(const Imagequant& liq, liq_attr* attr, liq_image* image, const uint8_t* rgba, uint32_t width,
                        uint32_t height, liq_result** result) {
  if (uint64_t{width} * height < kSampleFromPixels) return liq.imageQuantize(image, attr, result) == LIQ_OK;
  const uint32_t w = width / 2, h = height / 2;
  std::vector<uint8_t> sample(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* in = rgba + size_t{2 * y} * width * 4;
    uint8_t* out = sample.data() + size_t{y} * w * 4;
    for (uint32_t x = 0; x < w; ++x) memcpy(out + 4 * x, in + 8 * x, 4);
  }
  liq_image* small = liq.imageCreateRgba(attr, sample.data(), static_cast<int>(w), static_cast<int>(h), 0);
  if (!small) return false;
  const bool ok = liq.imageQuantize(small, attr, result) == LIQ_OK;
  liq.imageDestroy(small);
  return ok;
}

// Where a palette of `count` entries (of `colors` room) gets black for the
// hidden pixels: libimagequant's fully transparent entry, else one more entry,
// else the last. The entry is made black; returns its index.
uint32_t PlaceHiddenBlack(const liq_palette* palette, uint32_t colors, uint8_t* entries, uint32_t* count) {
  uint32_t at = *count < colors ? *count : colors - 1;
  for (uint32_t i = 0; i < *count; ++i) {
    if (palette->entries[i].a == 0) {
      at = i;
      break;
    }
  }
  PutEntry(entries, at, 0);
  if (at == *count) ++*count;
  return at;
}

bool Quantize(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors, bool keepHidden, uint8_t* indices,
              uint8_t* entries) {
  const Imagequant* const liq = OpenImagequant();
  if (!liq) return false;
  // Palette entries of these files carry no alpha: quantize the opaque
  // colours. Hidden pixels stay fully transparent when they are kept apart,
  // so that they take one entry of their own and pull no colour their way.
  const size_t bytes = size_t{width} * height * 4;
  for (size_t i = 3; i < bytes; i += 4) rgba[i] = keepHidden && rgba[i] == 0 ? 0 : 255;
  liq_attr* attr = liq->attrCreate();
  if (!attr) return false;
  bool ok = false;
  liq_image* image = nullptr;
  liq_result* result = nullptr;
  // libimagequant's fastest setting chooses the palette; each pixel is then
  // mapped to its nearest entry, without dithering: a third of ImageMagick's
  // time on a photograph at a lower mean error against the source
  // (dithering spreads error to hide banding, and costs most of the time).
  if (liq->setSpeed(attr, kQuantizeSpeed) == LIQ_OK && liq->setMaxColors(attr, static_cast<int>(colors)) == LIQ_OK &&
      (image = liq->imageCreateRgba(attr, rgba, static_cast<int>(width), static_cast<int>(height), 0)) &&
      QuantizeFromSample(*liq, attr, image, rgba, width, height, &result)) {
    const liq_palette* palette = liq->getPalette(result);
    uint32_t count = palette->count < colors ? palette->count : colors;
    for (uint32_t i = 0; i < count; ++i) {
      const liq_color& c = palette->entries[i];
      PutEntry(entries, i, (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
    }
    const uint32_t black = keepHidden ? PlaceHiddenBlack(palette, colors, entries, &count) : 0;
    const NearestEntry nearest(entries, count);
    const size_t pixels = size_t{width} * height;
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* px = rgba + 4 * i;
      indices[i] = keepHidden && px[3] == 0 ? static_cast<uint8_t>(black) : nearest.Of(px[0], px[1], px[2]);
    }
    ok = true;
  }
  if (result) liq->resultDestroy(result);
  if (image) liq->imageDestroy(image);
  liq->attrDestroy(attr);
  return ok;
}
#else
// The default palettes begin with black, where hidden pixels go.
bool Quantize(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors, bool keepHidden, uint8_t* indices,
              uint8_t* entries) {
  if (KernelPaletteDefault(entries, colors == 2 ? 1 : colors == 16 ? 4 : 8) != 1) return false;
  const size_t pixels = size_t{width} * height;
  std::unordered_map<uint32_t, uint8_t> nearest;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* px = rgba + 4 * i;
    if (keepHidden && px[3] == 0) {
      indices[i] = 0;
      continue;
    }
    auto found = nearest.find(Rgb(px));
    if (found == nearest.end()) {
      uint32_t best = 0, bestDistance = 0xFFFFFFFF;
      for (uint32_t e = 0; e < colors; ++e) {
        const int dr = px[0] - entries[4 * e + 2], dg = px[1] - entries[4 * e + 1], db = px[2] - entries[4 * e];
        const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (d < bestDistance) bestDistance = d, best = e;
      }
      found = nearest.emplace(Rgb(px), static_cast<uint8_t>(best)).first;
    }
    indices[i] = found->second;
  }
  return true;
}
#endif

// Squared distance of two colours in red, green and blue.
uint32_t Distance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>(a >> 16) - static_cast<int>(b >> 16);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// The colour that, beside black, leaves the least squared error over the
// shown colours (with their pixel counts): each colour goes to the nearer
// of black and the candidate, and the candidate moves to the mean of its
// own, until no colour changes side. Starts from the mean of them all.
uint32_t BestBesideBlack(const std::unordered_map<uint32_t, uint64_t>& shown) {
  uint64_t sum[3] = {}, n = 0;
  for (const auto& c : shown) {
    for (int k = 0; k < 3; ++k) sum[k] += ((c.first >> (16 - 8 * k)) & 0xFF) * c.second;
    n += c.second;
  }
  uint32_t best = 0;
  for (int round = 0; round < 64 && n > 0; ++round) {
    const uint32_t next = static_cast<uint32_t>((sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n);
    if (next == best && round > 0) break;
    best = next;
    sum[0] = sum[1] = sum[2] = n = 0;
    for (const auto& c : shown) {
      if (Distance(c.first, best) >= Distance(c.first, 0)) continue;
      for (int k = 0; k < 3; ++k) sum[k] += ((c.first >> (16 - 8 * k)) & 0xFF) * c.second;
      n += c.second;
    }
  }
  return best;
}

// Two entries for a page with hidden pixels whose shown colours do not fit
// beside black: black and white for a grey picture, else black and the
// colour BestBesideBlack finds. Each shown pixel takes the nearer entry.
void ReduceToBlackAndOne(const uint8_t* rgba, size_t pixels, uint8_t* indices, uint8_t* entries) {
  std::unordered_map<uint32_t, uint64_t> shown;
  bool grey = true;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* px = rgba + 4 * i;
    if (px[3] == 0) continue;
    ++shown[Rgb(px)];
    grey = grey && px[0] == px[1] && px[1] == px[2];
  }
  const uint32_t other = grey ? 0xFFFFFF : BestBesideBlack(shown);
  PutEntry(entries, 0, 0);
  PutEntry(entries, 1, other);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* px = rgba + 4 * i;
    indices[i] = px[3] != 0 && Distance(Rgb(px), other) < Distance(Rgb(px), 0) ? 1 : 0;
  }
}

// Makes the hidden pixels (alpha 0) black; true when there are any.
bool BlackenHidden(uint8_t* rgba, size_t pixels) {
  bool hidden = false;
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* px = rgba + 4 * i;
    if (px[3] != 0) continue;
    px[0] = px[1] = px[2] = 0;
    hidden = true;
  }
  return hidden;
}

// Maps every pixel to its entry when the image's distinct colours fit the
// palette (entries in ascending order of colour); false when they do not.
bool MapExactly(const uint8_t* rgba, size_t pixels, uint32_t colors, uint8_t* indices, uint8_t* entries) {
  std::vector<uint32_t> distinct;
  if (!DistinctColours(rgba, pixels, colors, &distinct)) return false;
  std::unordered_map<uint32_t, uint8_t> index;
  for (uint32_t i = 0; i < distinct.size(); ++i) {
    PutEntry(entries, i, distinct[i]);
    index.emplace(distinct[i], static_cast<uint8_t>(i));
  }
  uint32_t last = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t c = Rgb(rgba + 4 * i);
    if (c != last) {
      last = c;
      lastIndex = index.at(c);
    }
    indices[i] = lastIndex;
  }
  return true;
}

}  // namespace

bool ReduceToPalette(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors, uint8_t* indices,
                     uint8_t* entries) {
  memset(entries, 0, 4 * size_t{colors});
  const size_t pixels = size_t{width} * height;
  return MapExactly(rgba, pixels, colors, indices, entries) ||
         Quantize(rgba, width, height, colors, false, indices, entries);
}

bool ReduceShowingHiddenBlack(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors, uint8_t* indices,
                              uint8_t* entries) {
  const size_t pixels = size_t{width} * height;
  if (!BlackenHidden(rgba, pixels)) return ReduceToPalette(rgba, width, height, colors, indices, entries);
  memset(entries, 0, 4 * size_t{colors});
  if (MapExactly(rgba, pixels, colors, indices, entries)) return true;
  if (colors == 2) {
    ReduceToBlackAndOne(rgba, pixels, indices, entries);
    return true;
  }
  return Quantize(rgba, width, height, colors, true, indices, entries);
}

}  // namespace imgk

extern "C" IMGK_API int32_t HostReduceToPalette(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors,
                                                uint8_t* indices, uint8_t* entries) {
  if (colors != 2 && colors != 16 && colors != 256) return 0;
  try {  // no exception leaves the stand-in: no memory is a failed reduction
    return imgk::ReduceToPalette(rgba, width, height, colors, indices, entries) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
