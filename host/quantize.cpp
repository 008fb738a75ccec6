// Palette reduction: exact mapping when the colours fit, else libimagequant
// (or, where it is not built in, the default palette), or a fixed palette;
// each pixel its nearest entry, or dithered.
#include "quantize.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(BMPF_HAVE_IMAGEQUANT)
#include "imagequant_library.h"
#endif

#include "imgkernel_host.h"
#include "palette_mapping.h"

namespace imgk {
namespace {

uint32_t Rgb(const uint8_t* px) { return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2]; }

void PutEntry(uint8_t* entries, uint32_t i, uint32_t rgb) {
  entries[4 * i] = static_cast<uint8_t>(rgb);
  entries[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
  entries[4 * i + 2] = static_cast<uint8_t>(rgb >> 16);
  entries[4 * i + 3] = 0;
}

// Scratch for one row of `width` RGBA pixels.
std::vector<uint8_t> RowScratch(uint32_t width) {
  if (width > SIZE_MAX / 4) throw std::bad_alloc();
  return std::vector<uint8_t>(size_t{width} * 4);
}

// Hands each row in turn, top first, to `f(y, rgba)` while it answers true;
// true when every row was seen.
template <class Visit>
bool ForEachRow(const RgbaRows& rows, Visit f) {
  if (rows.width == 0) return true;
  std::vector<uint8_t> row = RowScratch(rows.width);
  for (uint32_t y = 0; y < rows.height; ++y) {
    rows.Row(y, row.data());
    if (!f(y, static_cast<const uint8_t*>(row.data()))) return false;
  }
  return true;
}

// What a reduction makes of another image's rows on their way: hidden
// pixels (alpha 0) made black, and alpha kept, made opaque, or made opaque
// except where it is 0.
enum class Alpha { kAsIs, kOpaque, kOpaqueUnlessHidden };

class AdjustedRows : public RgbaRows {
 public:
  AdjustedRows(const RgbaRows& base, bool blackenHidden, Alpha alpha)
      : RgbaRows(base.width, base.height), base_(base), blacken_(blackenHidden), alpha_(alpha) {}
  void Row(uint32_t y, uint8_t* out) const override {
    base_.Row(y, out);
    if (!blacken_ && alpha_ == Alpha::kAsIs) return;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      if (blacken_ && out[3] == 0) out[0] = out[1] = out[2] = 0;
      if (alpha_ != Alpha::kAsIs) out[3] = alpha_ == Alpha::kOpaqueUnlessHidden && out[3] == 0 ? 0 : 255;
    }
  }

 private:
  const RgbaRows& base_;
  const bool blacken_;
  const Alpha alpha_;
};

// The image's distinct colours in ascending order, or false when there are
// more than `colors` of them.
bool DistinctColours(const RgbaRows& rows, uint32_t colors, std::vector<uint32_t>* out) {
  std::unordered_set<uint32_t> seen;
  uint32_t last = 0xFFFFFFFF;
  const bool fit = ForEachRow(rows, [&](uint32_t, const uint8_t* row) {
    for (uint32_t x = 0; x < rows.width; ++x) {
      const uint32_t c = Rgb(row + 4 * x);
      if (c == last) continue;
      last = c;
      if (seen.insert(c).second && seen.size() > colors) return false;
    }
    return true;
  });
  if (!fit) return false;
  out->assign(seen.begin(), seen.end());
  std::sort(out->begin(), out->end());
  return true;
}

#if defined(BMPF_HAVE_IMAGEQUANT)
constexpr int kQuantizeSpeed = 10;                // libimagequant's 1 (slowest) to 10
constexpr uint64_t kSampleFromPixels = 1u << 20;  // images this large quantize a sample

// libimagequant's row callback: the rows are an RgbaRows, whose RGBA rows
// are laid out as the library's colours.
void LiqRow(liq_color rowOut[], int row, int /*width*/, void* rows) {
  static_cast<const RgbaRows*>(rows)->Row(static_cast<uint32_t>(row), reinterpret_cast<uint8_t*>(rowOut));
}

// Every second pixel of every second row of an image. The library may ask
// for rows from several threads: the one full row they come from is shared,
// and taken in turn.
class EverySecondRows : public RgbaRows {
 public:
  explicit EverySecondRows(const RgbaRows& base)
      : RgbaRows(base.width / 2, base.height / 2), base_(base), full_(RowScratch(base.width)) {}
  void Row(uint32_t y, uint8_t* out) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    base_.Row(2 * y, full_.data());
    for (uint32_t x = 0; x < width; ++x) memcpy(out + 4 * x, full_.data() + 8 * x, 4);
  }

 private:
  const RgbaRows& base_;
  mutable std::mutex mutex_;
  mutable std::vector<uint8_t> full_;
};

// The palette of a large image comes from every second pixel of every second
// row: a quarter of the pixels, from which a photograph's palette comes out
// much the same at a fraction of the histogram's cost. Every pixel is mapped.
// The library reads the rows through a callback: no copy of them is made.
bool QuantizeFromSample(const Imagequant& liq, liq_attr* attr, const RgbaRows& rows, liq_result** result) {
  std::unique_ptr<EverySecondRows> sample;
  if (uint64_t{rows.width} * rows.height >= kSampleFromPixels) sample.reset(new EverySecondRows(rows));
  const RgbaRows& from = sample ? *sample : rows;
  liq_image* image = liq.imageCreateCustom(attr, LiqRow, const_cast<RgbaRows*>(&from), static_cast<int>(from.width),
                                           static_cast<int>(from.height), 0);
  if (!image) return false;
  const bool ok = liq.imageQuantize(image, attr, result) == LIQ_OK;
  liq.imageDestroy(image);
  return ok;
}

// Copies the library's palette, at most `colors` entries; returns how many.
uint32_t CopyPalette(const liq_palette* palette, uint32_t colors, uint8_t* entries) {
  const uint32_t count = palette->count < colors ? palette->count : colors;
  for (uint32_t i = 0; i < count; ++i) {
    const liq_color& c = palette->entries[i];
    PutEntry(entries, i, (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
  }
  return count;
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

// libimagequant's own Floyd-Steinberg remapping of every pixel onto the
// palette it chose, which it refines on the way; then the palette is taken.
// Hidden pixels take the fully transparent entry, made black. False when
// the library could not remap (or when black had to take a used entry):
// then the caller maps the pixels itself.
bool RemapDiffused(const Imagequant& liq, liq_attr* attr, liq_result* result, const RgbaRows& prepared,
                   uint32_t colors, bool keepHidden, float level, uint8_t* indices, uint8_t* entries) {
  liq_image* image = liq.imageCreateCustom(attr, LiqRow, const_cast<RgbaRows*>(&prepared),
                                           static_cast<int>(prepared.width), static_cast<int>(prepared.height), 0);
  if (!image) return false;
  const bool remapped =
      liq.setDitheringLevel(result, level) == LIQ_OK &&
      liq.writeRemappedImage(result, image, indices, size_t{prepared.width} * prepared.height) == LIQ_OK;
  liq.imageDestroy(image);
  if (!remapped) return false;
  const liq_palette* palette = liq.getPalette(result);
  uint32_t count = CopyPalette(palette, colors, entries);
  if (!keepHidden) return true;
  const uint32_t before = count;
  const uint32_t black = PlaceHiddenBlack(palette, colors, entries, &count);
  if (black < before && palette->entries[black].a != 0) return false;
  ForEachRow(prepared, [&](uint32_t y, const uint8_t* px) {
    uint8_t* out = indices + size_t{y} * prepared.width;
    for (uint32_t x = 0; x < prepared.width; ++x, px += 4)
      if (px[3] == 0) out[x] = static_cast<uint8_t>(black);
    return true;
  });
  return true;
}

bool Quantize(const RgbaRows& rows, uint32_t colors, bool keepHidden, const HostReduction& how, uint8_t* indices,
              uint8_t* entries) {
  const Imagequant* const liq = OpenImagequant();
  if (!liq) return false;
  // Palette entries of these files carry no alpha: quantize the opaque
  // colours. Hidden pixels stay fully transparent when they are kept apart,
  // so that they take one entry of their own and pull no colour their way.
  const AdjustedRows prepared(rows, false, keepHidden ? Alpha::kOpaqueUnlessHidden : Alpha::kOpaque);
  liq_attr* attr = liq->attrCreate();
  if (!attr) return false;
  bool ok = false;
  liq_result* result = nullptr;
  try {
    // libimagequant's fastest setting chooses the palette. Undithered, each
    // pixel is then its nearest entry: a third of ImageMagick's time on a
    // photograph at a lower mean error against the source (dithering
    // spreads error to hide banding, and costs most of the time).
    if (liq->setSpeed(attr, kQuantizeSpeed) == LIQ_OK &&
        liq->setMaxColors(attr, static_cast<int>(colors)) == LIQ_OK &&
        QuantizeFromSample(*liq, attr, prepared, &result)) {
      ok = how.dither == HOST_DITHER_FS &&
           RemapDiffused(*liq, attr, result, prepared, colors, keepHidden, how.level, indices, entries);
      if (!ok) {
        const liq_palette* palette = liq->getPalette(result);
        uint32_t count = CopyPalette(palette, colors, entries);
        const uint32_t black = keepHidden ? PlaceHiddenBlack(palette, colors, entries, &count) : 0;
        MapOntoEntries(prepared, entries, count, how,
                       keepHidden ? static_cast<int32_t>(black) : kNoHiddenEntry, indices);
        ok = true;
      }
    }
  } catch (...) {
    if (result) liq->resultDestroy(result);
    liq->attrDestroy(attr);
    throw;
  }
  if (result) liq->resultDestroy(result);
  liq->attrDestroy(attr);
  return ok;
}
#else
// The default palettes begin with black, where hidden pixels go.
bool Quantize(const RgbaRows& rows, uint32_t colors, bool keepHidden, const HostReduction& how, uint8_t* indices,
              uint8_t* entries) {
  if (KernelPaletteDefault(entries, colors == 2 ? 1 : colors == 16 ? 4 : 8) != 1) return false;
  MapOntoEntries(rows, entries, colors, how, keepHidden ? 0 : kNoHiddenEntry, indices);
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
// colour BestBesideBlack finds. Each shown pixel takes the nearer entry, or
// is dithered between them as `how` says.
void ReduceToBlackAndOne(const RgbaRows& rows, const HostReduction& how, uint8_t* indices, uint8_t* entries) {
  std::unordered_map<uint32_t, uint64_t> shown;
  bool grey = true;
  ForEachRow(rows, [&](uint32_t, const uint8_t* px) {
    for (uint32_t x = 0; x < rows.width; ++x, px += 4) {
      if (px[3] == 0) continue;
      ++shown[Rgb(px)];
      grey = grey && px[0] == px[1] && px[1] == px[2];
    }
    return true;
  });
  const uint32_t other = grey ? 0xFFFFFF : BestBesideBlack(shown);
  PutEntry(entries, 0, 0);
  PutEntry(entries, 1, other);
  MapOntoEntries(rows, entries, 2, how, 0, indices);
}

// True when every colour of the rows (of their shown pixels, with
// `skipHidden`) is one of the `count` entries.
bool OnlyEntryColours(const RgbaRows& rows, const uint8_t* entries, uint32_t count, bool skipHidden) {
  std::unordered_set<uint32_t> palette;
  for (uint32_t e = 0; e < count; ++e)
    palette.insert(uint32_t{entries[4 * e + 2]} << 16 | uint32_t{entries[4 * e + 1]} << 8 | entries[4 * e]);
  return ForEachRow(rows, [&](uint32_t, const uint8_t* px) {
    for (uint32_t x = 0; x < rows.width; ++x, px += 4) {
      if (!(skipHidden && px[3] == 0) && !palette.count(Rgb(px))) return false;
    }
    return true;
  });
}

// Maps onto the fixed palette `how` gives, its entries in their order; with
// `keepHidden`, hidden pixels take its black entry, added after the others
// when it has none (and then for them alone: shown pixels take only the
// palette's own entries). Colours that are all entries map exactly, undithered.
// False when the palette does not fit `colors` entries, or when pixels are
// hidden and it has neither black nor room for it.
bool MapOntoFixed(const RgbaRows& rows, uint32_t colors, bool keepHidden, const HostReduction& how, uint8_t* indices,
                  uint8_t* entries) {
  uint32_t count = how.entryCount;
  if (count == 0 || count > colors) return false;
  for (uint32_t e = 0; e < count; ++e)
    PutEntry(entries, e, uint32_t{how.entries[4 * e + 2]} << 16 | uint32_t{how.entries[4 * e + 1]} << 8 |
                             how.entries[4 * e]);
  int32_t hidden = kNoHiddenEntry;
  const uint32_t given = count;  // shown pixels take only these
  if (keepHidden) {
    for (uint32_t e = 0; e < count && hidden == kNoHiddenEntry; ++e) {
      if (entries[4 * e] == 0 && entries[4 * e + 1] == 0 && entries[4 * e + 2] == 0) hidden = static_cast<int32_t>(e);
    }
    if (hidden == kNoHiddenEntry) {
      if (count == colors) return false;
      PutEntry(entries, count, 0);
      hidden = static_cast<int32_t>(count++);
    }
  }
  HostReduction mapping = how;
  if (OnlyEntryColours(rows, entries, given, keepHidden)) mapping.dither = HOST_DITHER_NONE;
  MapOntoEntries(rows, entries, given, mapping, hidden, indices);
  return true;
}

// True when some pixel is hidden (alpha 0).
bool AnyHidden(const RgbaRows& rows) {
  return !ForEachRow(rows, [&](uint32_t, const uint8_t* px) {
    for (uint32_t x = 0; x < rows.width; ++x, px += 4) {
      if (px[3] == 0) return false;
    }
    return true;
  });
}

// Maps every pixel to its entry when the image's distinct colours fit the
// palette (entries in ascending order of colour); false when they do not.
bool MapExactly(const RgbaRows& rows, uint32_t colors, uint8_t* indices, uint8_t* entries) {
  std::vector<uint32_t> distinct;
  if (!DistinctColours(rows, colors, &distinct)) return false;
  std::unordered_map<uint32_t, uint8_t> index;
  for (uint32_t i = 0; i < distinct.size(); ++i) {
    PutEntry(entries, i, distinct[i]);
    index.emplace(distinct[i], static_cast<uint8_t>(i));
  }
  uint32_t last = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  ForEachRow(rows, [&](uint32_t y, const uint8_t* px) {
    uint8_t* out = indices + size_t{y} * rows.width;
    for (uint32_t x = 0; x < rows.width; ++x, px += 4) {
      const uint32_t c = Rgb(px);
      if (c != last) {
        last = c;
        lastIndex = index.at(c);
      }
      out[x] = lastIndex;
    }
    return true;
  });
  return true;
}

// Rows of RGBA the caller holds, top row first.
class HeldRgbaRows : public RgbaRows {
 public:
  HeldRgbaRows(const uint8_t* rgba, uint32_t w, uint32_t h) : RgbaRows(w, h), rgba_(rgba) {}
  void Row(uint32_t y, uint8_t* out) const override { memcpy(out, rgba_ + size_t{y} * width * 4, size_t{width} * 4); }

 private:
  const uint8_t* rgba_;
};

}  // namespace

bool ValidReduction(const HostReduction& how) {
  if (how.entries && (how.entryCount < 1 || how.entryCount > 256)) return false;
  if (how.dither == HOST_DITHER_NONE) return true;
  if (how.dither == HOST_DITHER_FS) return how.level >= 0.f && how.level <= 1.f;
  return how.dither == HOST_DITHER_ORDERED && (how.orderedSize == 2 || how.orderedSize == 4 || how.orderedSize == 8);
}

bool ReduceToPalette(const RgbaRows& rows, uint32_t colors, const HostReduction& how, uint8_t* indices,
                     uint8_t* entries) {
  memset(entries, 0, 4 * size_t{colors});
  if (how.entries) return MapOntoFixed(rows, colors, false, how, indices, entries);
  return MapExactly(rows, colors, indices, entries) || Quantize(rows, colors, false, how, indices, entries);
}

bool ReduceShowingHiddenBlack(const RgbaRows& rows, uint32_t colors, const HostReduction& how, uint8_t* indices,
                              uint8_t* entries) {
  if (!AnyHidden(rows)) return ReduceToPalette(rows, colors, how, indices, entries);
  const AdjustedRows blackened(rows, true, Alpha::kAsIs);
  memset(entries, 0, 4 * size_t{colors});
  if (how.entries) return MapOntoFixed(blackened, colors, true, how, indices, entries);
  if (MapExactly(blackened, colors, indices, entries)) return true;
  if (colors == 2) {
    ReduceToBlackAndOne(blackened, how, indices, entries);
    return true;
  }
  return Quantize(blackened, colors, true, how, indices, entries);
}

}  // namespace imgk

extern "C" IMGK_API int32_t HostReduceToPalette(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors,
                                                const HostReduction* how, uint8_t* indices, uint8_t* entries) {
  if (colors != 2 && colors != 16 && colors != 256) return 0;
  if (how && !imgk::ValidReduction(*how)) return 0;
  try {  // no exception leaves the stand-in: no memory is a failed reduction
    const imgk::HeldRgbaRows rows(rgba, width, height);
    return imgk::ReduceToPalette(rows, colors, how ? *how : imgk::kUndithered, indices, entries) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
