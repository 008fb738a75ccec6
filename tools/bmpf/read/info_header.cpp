/*
 * Fills an InfoHeader from the bytes at an offset, in steps that build on each other: the stored
 * size picks the variant and tells which fields exist, then the depth and compression decide the
 * colour masks and alpha, and last comes the palette extent. TakeChannels and TakePalette rely on
 * what earlier steps left in *out, so neither can move ahead of the field reads. The member
 * functions compute from the same fields and mean something only once ReadInfoHeader has returned
 * true.
 */
#include "read/info_header.h"

#include "filter/file_layout.h"

namespace bmpf_tool {
namespace {

using namespace bmpf;

// Of a header of any size, the bytes read: the largest Windows header.
constexpr uint32_t kHeaderBytesRead = kV5HeaderSize;

HeaderVariant VariantOf(uint32_t size) {
  switch (size) {
    case kCoreHeaderSize: return HeaderVariant::kCore;
    case kInfoHeaderSize: return HeaderVariant::kInfo;
    case kV2HeaderSize: return HeaderVariant::kV2;
    case kV3HeaderSize: return HeaderVariant::kV3;
    case kV4HeaderSize: return HeaderVariant::kV4;
    case kV5HeaderSize: return HeaderVariant::kV5;
    case kOs2V2HeaderSize: return HeaderVariant::kOs2V2;
    default: return HeaderVariant::kOther;
  }
}

// Negating in unsigned arithmetic keeps the lowest value defined: -2147483648 gives 2147483648,
// which an int32_t cannot hold.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// The fields of a header of 16 bytes or more, as far as its size reaches.
void TakeFields(const uint8_t* h, uint32_t size, InfoHeader* out) {
  out->width = LoadLe32Signed(h + kInfoWidth);
  out->height = LoadLe32Signed(h + kInfoHeight);
  out->planes = LoadLe16(h + kInfoPlanes);
  out->bits = LoadLe16(h + kInfoBitCount);
  // A field past the header's stated size keeps its default 0, so bytes that follow a short header
  // are not taken for it.
  if (size >= kOtherHeaderCompressionFrom) out->compression = LoadLe32(h + kInfoCompression);
  if (size >= kInfoImageSize + 4) out->imageSize = LoadLe32(h + kInfoImageSize);
  if (size >= kOtherHeaderResolutionFrom) {
    out->xPelsPerMetre = LoadLe32Signed(h + kInfoXPelsPerMeter);
    out->yPelsPerMetre = LoadLe32Signed(h + kInfoYPelsPerMeter);
  }
  if (size >= kInfoColorsUsedFrom) out->coloursUsed = LoadLe32(h + kInfoColorsUsed);
}

// The masks of a bit-field header: inside it from 52 bytes on (alpha from
// 56), else the 12 (compression 3) or 16 (compression 6) bytes behind it.
void TakeMasks(const ByteSource& file, uint64_t at, const uint8_t* h, InfoHeader* out) {
  if (out->size >= kHeaderMasksFrom) {
    const unsigned count = out->size >= kHeaderAlphaMaskFrom ? 4 : 3;
    for (unsigned i = 0; i < count; ++i) out->masks[i] = LoadLe32(h + kInfoRedMask + 4 * i);
    return;
  }
  // Set before the read, so HeadersBytes counts the masks even when the file ends inside them.
  out->maskBytesAfter = out->compression == kCompressionAlphaBitFields ? kAlphaBitFieldMasksBytes : kBitFieldMasksBytes;
  uint8_t raw[kAlphaBitFieldMasksBytes] = {};
  if (!file.ReadAt(at + out->size, raw, out->maskBytesAfter)) {
    out->masksCutShort = true;
    return;
  }
  // Twelve bytes give three masks and leave masks[3] at 0, which TakeChannels takes as no alpha.
  for (unsigned i = 0; i < out->maskBytesAfter / 4; ++i) out->masks[i] = LoadLe32(raw + 4 * i);
}

// Masks and alpha of a 16- or 32-bit Windows bitmap.
void TakeChannels(const ByteSource& file, uint64_t at, const uint8_t* h, InfoHeader* out) {
  if (!out->Windows() || (out->bits != 16 && out->bits != 32)) return;
  if (out->BitFields()) {
    TakeMasks(file, at, h, out);
    if (out->masks[3] != 0) out->alpha = AlphaSource::kMask;
  } else if (out->compression == kCompressionNone) {
    static const uint32_t k555[4] = {0x7C00, 0x03E0, 0x001F, 0}, k888[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    for (int i = 0; i < 4; ++i) out->masks[i] = out->bits == 16 ? k555[i] : k888[i];
    if (out->bits == 32) out->alpha = AlphaSource::kFourthByte;
  }
}

// Palette entries behind the header: 2^depth up to 8 bits, fewer when the
// colours used say so (Windows) or the pixel offset points inside them
// (OS/2 1.x).
void TakePalette(uint64_t at, uint64_t pixelOffset, InfoHeader* out) {
  if (out->bits == 0 || out->bits > 8) return;
  const uint32_t n = 1u << out->bits;
  out->paletteEntries = n;
  if (out->variant == HeaderVariant::kCore) {
    out->paletteEntryBytes = kCorePaletteEntryBytes;
    // An 8-bit header at 14 has its palette from 26 to 794; a pixel offset of 74 leaves (74 - 26)
    // / 3 = 16 entries. The 0 passed for an icon page lies before the start and shortens nothing.
    const uint64_t start = at + kCoreHeaderSize, end = start + uint64_t{n} * kCorePaletteEntryBytes;
    if (pixelOffset > start && pixelOffset < end) {
      out->paletteEntries = static_cast<uint32_t>((pixelOffset - start) / kCorePaletteEntryBytes);
    }
  } else if (out->coloursUsed != 0 && out->coloursUsed < n) {
    out->paletteEntries = out->coloursUsed;
  }
}

}  // namespace

bool InfoHeader::Windows() const {
  // Goes by size, not variant: a kOther header of 60 bytes counts as Windows, one of 48 does not.
  return size == kInfoHeaderSize || (size >= kHeaderMasksFrom && size != kOs2V2HeaderSize);
}

bool InfoHeader::BitFields() const {
  return Windows() && (compression == kCompressionBitFields || compression == kCompressionAlphaBitFields);
}

bool InfoHeader::RunLength() const {
  return variant != HeaderVariant::kCore &&
         ((compression == kCompressionRle8 && bits == 8) || (compression == kCompressionRle4 && bits == 4));
}

uint32_t InfoHeader::Width() const { return Magnitude(width); }
uint32_t InfoHeader::Height() const { return Magnitude(height); }

uint64_t InfoHeader::HeadersBytes() const {
  return uint64_t{size} + maskBytesAfter + uint64_t{paletteEntries} * paletteEntryBytes;
}

// Rounds up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 units,
// 32 bytes.
uint64_t PaddedRowBytes(uint64_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

bool ReadInfoHeader(const ByteSource& file, uint64_t at, uint64_t pixelOffset, InfoHeader* out) {
  *out = InfoHeader();
  uint8_t h[kHeaderBytesRead] = {};
  // Twelve bytes are enough to go on; the buffer starts zeroed, so fields beyond the file's end
  // read as 0.
  if (file.ReadSome(at, h, sizeof h) < kCoreHeaderSize) return false;
  out->size = LoadLe32(h + kInfoSize);
  out->variant = VariantOf(out->size);
  if (out->variant == HeaderVariant::kCore) {
    // These sizes are unsigned 16-bit values, so a kCore height is never negative and TopDown is
    // false for it.
    out->width = LoadLe16(h + kCoreWidth);
    out->height = LoadLe16(h + kCoreHeight);
    out->planes = LoadLe16(h + kCorePlanes);
    out->bits = LoadLe16(h + kCoreBitCount);
  } else {
    if (out->size < kMinOtherHeaderSize) return false;
    TakeFields(h, out->size, out);
  }
  TakeChannels(file, at, h, out);
  TakePalette(at, pixelOffset, out);
  return true;
}

}  // namespace bmpf_tool
