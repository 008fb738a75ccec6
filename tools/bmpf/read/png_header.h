// The tool's one reader of a PNG stream's structure without its pixels:
// the signature and IHDR, then a walk over the chunks for the palette and
// the stream's end. A PNG file and a PNG-stored icon page read it alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "read/byte_source.h"

namespace bmpf_tool {

struct PngHeader {
  bool present = false;  // the signature and IHDR were read
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colourType = 0;
  uint32_t bitsPerPixel = 0;    // bit depth times channels; 0 for an unknown colour type
  uint32_t paletteEntries = 0;  // of an indexed stream: PLTE's length / 3, at most 256
  uint64_t bytes = 0;           // from the signature to the end of IEND; 0 when not found
};

// True when the bytes begin with the 8-byte PNG signature.
bool HasPngSignature(const uint8_t* bytes, size_t size);

// Reads the signature and IHDR at `at`; false when they are not there.
bool ReadPngHeader(const ByteSource& file, uint64_t at, PngHeader* out);

// Walks the chunks of the stream at `at` (its header read) up to `limit`
// bytes from it, no more than *budget chunks (counted down), for the palette
// of an indexed stream and the end of IEND. Every step moves forward by at
// least a chunk's 12 bytes of framing.
void WalkPngChunks(const ByteSource& file, uint64_t at, uint64_t limit, uint32_t* budget, PngHeader* png);

}  // namespace bmpf_tool
