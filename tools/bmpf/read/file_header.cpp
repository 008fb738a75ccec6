/*
 * Finds a bitmap's file header at the start of the input, or just behind an array header, and
 * works out from it where the information header begins.
 */
#include "read/file_header.h"

#include "filter/file_layout.h"

namespace bmpf_tool {

using namespace bmpf;

bool ReadFileHeader(const ByteSource& file, FileHeader* out) {
  *out = FileHeader();
  uint8_t h[kArrayHeaderSize + kFileHeaderSize];
  // May come back short: without an array header, kFileHeaderSize bytes are enough.
  const size_t got = file.ReadSome(0, h, sizeof h);
  if (got < 2) return false;
  const uint8_t* header = h;
  if (LoadLe16(h) == kSignatureBA) {
    out->array = true;
    header += kArrayHeaderSize;
  }
  const size_t headerAt = static_cast<size_t>(header - h);
  if (got < headerAt + kFileHeaderSize || LoadLe16(header) != kSignatureBM) return false;
  out->infoAt = headerAt + kFileHeaderSize;
  out->totalSize = LoadLe32(header + kFileHeaderTotalSize);
  out->pixelOffset = LoadLe32(header + kFileHeaderPixelOffset);
  return true;
}

}  // namespace bmpf_tool
