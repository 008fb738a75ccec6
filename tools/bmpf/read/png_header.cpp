/*
 * Reads a PNG stream's structure in two steps: the header first, which resets the result, then the
 * chunk walk, which adds to that result and relies on the colour type already in it. Positions in
 * the walk count from the signature, so a stream embedded at any offset is handled alike.
 */
#include "read/png_header.h"

#include <string.h>

#include "read/byte_order.h"

namespace bmpf_tool {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Signature, IHDR length and type, width, height, bit depth, colour type.
constexpr size_t kHeadBytes = 8 + 8 + 4 + 4 + 1 + 1;
constexpr size_t kWidthAt = 16, kHeightAt = 20, kBitDepthAt = 24, kColourTypeAt = 25;
constexpr uint64_t kFirstChunkAt = 8 + 8 + 13 + 4;  // after the signature and IHDR
constexpr uint64_t kChunkFraming = 12;              // length, type, CRC
constexpr uint8_t kIndexed = 3;

// Channels of a colour type: grey, -, RGB, palette, grey+alpha, -, RGBA.
uint32_t Channels(uint8_t colourType) {
  static const uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
  return colourType < 7 ? channels[colourType] : 0;
}

}  // namespace

bool HasPngSignature(const uint8_t* bytes, size_t size) {
  return size >= sizeof kSignature && memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool ReadPngHeader(const ByteSource& file, uint64_t at, PngHeader* out) {
  *out = PngHeader();
  uint8_t h[kHeadBytes];
  if (file.ReadSome(at, h, sizeof h) != sizeof h || !HasPngSignature(h, sizeof h)) return false;
  out->present = true;
  out->width = Be32(h + kWidthAt);
  out->height = Be32(h + kHeightAt);
  out->bitDepth = h[kBitDepthAt];
  out->colourType = h[kColourTypeAt];
  // Eight-bit RGBA gives 8 * 4 = 32.
  out->bitsPerPixel = out->bitDepth * Channels(out->colourType);
  return true;
}

void WalkPngChunks(const ByteSource& file, uint64_t at, uint64_t limit, uint32_t* budget, PngHeader* png) {
  uint64_t pos = kFirstChunkAt;
  uint8_t chunk[8];
  bool imageData = false;  // a palette comes before the image data
  // The budget belongs to the caller, so one allowance can cover several streams. A chunk is read
  // only if its framing fits within the limit.
  while (*budget > 0 && pos + kChunkFraming <= limit && file.ReadAt(at + pos, chunk, sizeof chunk)) {
    --*budget;
    const uint32_t length = Be32(chunk);
    // The sum is 64-bit, so even a length of 0xFFFFFFFF cannot wrap and send the walk backwards.
    const uint64_t next = pos + kChunkFraming + length;
    if (memcmp(chunk + 4, "IDAT", 4) == 0) imageData = true;
    if (png->colourType == kIndexed && !imageData && memcmp(chunk + 4, "PLTE", 4) == 0) {
      // A length of 768 gives 256 entries, and anything longer is held to that.
      png->paletteEntries = length / 3 > 256 ? 256 : length / 3;
    }
    if (memcmp(chunk + 4, "IEND", 4) == 0) {
      // An end chunk that runs past the limit leaves the stream's size at 0, meaning not found.
      if (next <= limit) png->bytes = next;
      return;
    }
    pos = next;
  }
}

}  // namespace bmpf_tool
