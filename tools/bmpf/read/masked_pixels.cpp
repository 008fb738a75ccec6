#include "read/masked_pixels.h"

#include <stdio.h>

#include <vector>

#include "filter/file_layout.h"
#include "pixels/pixel_limit.h"
#include "read/byte_order.h"

namespace bmpf_tool {
namespace {

// Pixel bytes read at a time.
constexpr size_t kChunk = size_t{1} << 16;

const char* const kChannelNames[4] = {"red", "green", "blue", "alpha"};

// The bit position of a mask's lowest set bit, and how many bits it has.
struct Field {
  uint32_t shift = 0, bits = 0;
};

Field FieldOf(uint32_t mask) {
  Field f;
  if (mask == 0) return f;
  while (((mask >> f.shift) & 1u) == 0) ++f.shift;
  while (f.shift + f.bits < 32 && ((mask >> (f.shift + f.bits)) & 1u)) ++f.bits;
  return f;
}

// True when the mask is one run of set bits (or 0).
bool Contiguous(uint32_t mask) {
  const Field f = FieldOf(mask);
  return f.bits == 32 || (mask >> f.shift) == (1u << f.bits) - 1;
}

// The masks in words, as wide as the pixel: "red 0x0F00, green 0x00F0,
// blue 0x000F, alpha 0xF000".
std::string MaskWords(const uint32_t masks[4], bool withAlpha, uint32_t bits) {
  std::string words;
  for (int i = 0; i < (withAlpha ? 4 : 3); ++i) {
    char one[40];
    snprintf(one, sizeof one, "%s%s 0x%0*X", i ? ", " : "", kChannelNames[i], static_cast<int>(bits / 4), masks[i]);
    words += one;
  }
  return words;
}

// "" when the masks can be read, else what is wrong with them.
std::string MaskFault(const uint32_t masks[4], uint32_t bits) {
  if ((masks[0] | masks[1] | masks[2]) == 0) return "no colour mask is set";
  const uint32_t pixel = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  for (int i = 0; i < 4; ++i) {
    if (!Contiguous(masks[i])) return std::string(kChannelNames[i]) + " is not one run of bits";
    if (masks[i] & ~pixel)
      return std::string(kChannelNames[i]) + " reaches past the " + std::to_string(bits) + " bits of a pixel";
    for (int j = i + 1; j < 4; ++j) {
      if (masks[i] & masks[j]) return std::string(kChannelNames[i]) + " and " + kChannelNames[j] + " share bits";
    }
  }
  return "";
}

// Scales a channel of `bits` bits to 8 over the full range, rounding.
uint8_t Scale(uint64_t v, uint32_t bits) {
  const uint64_t max = (uint64_t{1} << bits) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// One channel's mask, shift and, for fields of up to 16 bits, its 8-bit
// values looked up (wider ones are scaled as they come).
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask), field_(FieldOf(mask)) {
    if (field_.bits == 0 || field_.bits > 16) return;
    table_.resize(size_t{1} << field_.bits);
    for (size_t v = 0; v < table_.size(); ++v) table_[v] = Scale(v, field_.bits);
  }
  bool Present() const { return mask_ != 0; }
  // The raw value of the channel in a pixel.
  uint32_t Raw(uint32_t pixel) const { return (pixel & mask_) >> field_.shift; }
  // Its value on 8 bits; 0 for a channel the masks leave out.
  uint8_t Value(uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const uint32_t v = Raw(pixel);
    return table_.empty() ? Scale(v, field_.bits) : table_[v];
  }

 private:
  uint32_t mask_;
  Field field_;
  std::vector<uint8_t> table_;
};

// Stored rows the file holds whole, padding included: a row it holds only
// part of is missing, as the warning about missing rows counts it.
uint32_t WholeRows(const ByteSource& file, const MaskedLayout& l) {
  const uint64_t held = l.pixelStart < file.Size() ? (file.Size() - l.pixelStart) / l.stride : 0;
  return held < l.height ? static_cast<uint32_t>(held) : l.height;
}

// Calls visit(y, x, pixel) for every pixel of the rows the file holds whole,
// y counted from the top row, stored row by stored row, until visit answers
// false.
template <typename Visit>
void ForEachPixel(const ByteSource& file, const MaskedLayout& l, Visit visit) {
  const uint32_t bytesPerPixel = l.bits / 8;
  const uint64_t perChunk = kChunk / bytesPerPixel;
  std::vector<uint8_t> chunk(static_cast<size_t>(l.width < perChunk ? l.width : perChunk) * bytesPerPixel);
  const uint32_t rows = WholeRows(file, l);
  for (uint32_t stored = 0; stored < rows; ++stored) {
    const uint32_t y = l.topDown ? stored : l.height - 1 - stored;
    const uint64_t rowAt = l.pixelStart + uint64_t{stored} * l.stride;
    for (uint32_t x0 = 0; x0 < l.width;) {
      const uint64_t want = l.width - x0 < perChunk ? l.width - x0 : perChunk;
      const size_t got = file.ReadSome(rowAt + uint64_t{x0} * bytesPerPixel, chunk.data(), want * bytesPerPixel);
      const uint32_t whole = static_cast<uint32_t>(got / bytesPerPixel);
      for (uint32_t i = 0; i < whole; ++i) {
        const uint8_t* p = chunk.data() + size_t{i} * bytesPerPixel;
        if (!visit(y, x0 + i, bytesPerPixel == 4 ? Le32(p) : Le16(p))) return;
      }
      if (whole < want) return;  // the file ended early after all: no later pixel is in it
      x0 += whole;
    }
  }
}

// Follows the alpha of the pixels visited: in use once one mask value is not
// 0, or one fourth byte differs from the first.
class AlphaTracker {
 public:
  explicit AlphaTracker(AlphaSource source) : source_(source) {}
  // Notes one pixel's alpha; true once the alpha is known to be in use.
  bool Note(uint32_t raw) {
    if (source_ == AlphaSource::kMask) {
      used_ = used_ || raw != 0;
    } else if (source_ == AlphaSource::kFourthByte) {
      if (!seen_) first_ = raw, seen_ = true;
      used_ = used_ || raw != first_;
    }
    return used_;
  }
  AlphaUse Use() const {
    if (used_) return AlphaUse::kUsed;
    return source_ == AlphaSource::kMask ? AlphaUse::kUnused : AlphaUse::kNone;
  }

 private:
  AlphaSource source_;
  bool used_ = false, seen_ = false;
  uint32_t first_ = 0;
};

// The channel that holds the alpha: the alpha mask, or the fourth byte.
uint32_t AlphaMask(const MaskedLayout& l) {
  return l.alpha == AlphaSource::kFourthByte ? 0xFF000000u : l.alpha == AlphaSource::kMask ? l.masks[3] : 0;
}

// Makes every pixel opaque.
void MakeOpaque(RgbaImage* image) {
  for (size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
}

}  // namespace

std::string ReadMaskedLayout(const InputDescription& input, MaskedLayout* layout) {
  *layout = MaskedLayout();
  const BitmapLayout& b = input.bitmap;
  const InfoHeader& h = b.header;
  if (input.kind != InputKind::kBitmap || input.fileHeader.array || !b.present || !h.Windows()) return "";
  if ((h.bits != 16 && h.bits != 32) || h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return "";
  if (h.compression != bmpf::kCompressionNone && !h.BitFields()) return "";
  MaskedLayout l;
  l.present = true;
  l.width = h.Width();
  l.height = h.Height();
  l.topDown = h.TopDown();
  l.bits = h.bits;
  l.compression = h.compression;
  l.stride = b.rowBytes;
  l.pixelStart = b.rowsAt;
  for (int i = 0; i < 4; ++i) l.masks[i] = h.masks[i];
  l.alpha = h.alpha;
  if (h.BitFields()) {
    if (h.masksCutShort) return "the bit-field masks are cut short";
    const std::string fault = MaskFault(l.masks, h.bits);
    const bool withAlpha = h.size >= bmpf::kHeaderAlphaMaskFrom || h.compression == bmpf::kCompressionAlphaBitFields;
    if (!fault.empty())
      return "bit-field masks bmpf cannot read (" + MaskWords(l.masks, withAlpha, h.bits) + "): " + fault;
  }
  *layout = l;
  return "";
}

std::string DecodeMaskedPixels(const ByteSource& file, const MaskedLayout& l, RgbaImage* image, AlphaUse* use) {
  const std::string tooLarge = CheckPixels(l.width, l.height);
  if (!tooLarge.empty()) return tooLarge;
  if (l.pixelStart >= file.Size() || file.Size() - l.pixelStart < l.stride) return "the file has no pixel data";
  image->width = l.width;
  image->height = l.height;
  image->pixels.assign(size_t{l.width} * l.height * 4, 0);
  const Channel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]), alpha(AlphaMask(l));
  AlphaTracker tracker(l.alpha);
  uint8_t* const pixels = image->pixels.data();
  ForEachPixel(file, l, [&](uint32_t y, uint32_t x, uint32_t pixel) {
    uint8_t* out = pixels + (size_t{y} * l.width + x) * 4;
    out[0] = red.Value(pixel);
    out[1] = green.Value(pixel);
    out[2] = blue.Value(pixel);
    if (alpha.Present()) {
      out[3] = alpha.Value(pixel);
      tracker.Note(alpha.Raw(pixel));
    }
    return true;
  });
  *use = tracker.Use();
  if (*use != AlphaUse::kUsed) MakeOpaque(image);
  return "";
}

AlphaUse TakeAlpha(const ByteSource& file, const MaskedLayout& l, RgbaImage* image) {
  const Channel alpha(AlphaMask(l));
  AlphaTracker tracker(l.alpha);
  for (size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 0;
  if (alpha.Present() && image->width == l.width && image->height == l.height) {
    uint8_t* const pixels = image->pixels.data();
    ForEachPixel(file, l, [&](uint32_t y, uint32_t x, uint32_t pixel) {
      pixels[(size_t{y} * l.width + x) * 4 + 3] = alpha.Value(pixel);
      tracker.Note(alpha.Raw(pixel));
      return true;
    });
  }
  const AlphaUse use = tracker.Use();
  if (use != AlphaUse::kUsed) MakeOpaque(image);
  return use;
}

AlphaUse ScanAlpha(const ByteSource& file, const MaskedLayout& l) {
  const Channel alpha(AlphaMask(l));
  AlphaTracker tracker(l.alpha);
  if (alpha.Present())
    ForEachPixel(file, l, [&](uint32_t, uint32_t, uint32_t pixel) { return !tracker.Note(alpha.Raw(pixel)); });
  return tracker.Use();
}

}  // namespace bmpf_tool
