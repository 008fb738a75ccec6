#include "save/alpha_bitmap.h"

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "filter/file_layout.h"
#include "read/byte_order.h"

namespace bmpf_tool {
namespace {

using namespace bmpf;

constexpr uint32_t kPixelsAt = kFileHeaderSize + kV5HeaderSize;

constexpr uint32_t kSrgb = 0x73524742;         // colour space 'sRGB', stored as "BGRs"
constexpr uint32_t kIntentPictures = 4;        // rendering intent for photographs and pictures
constexpr uint64_t kMostFieldValue = 0x7FFFFFFF;  // the header's signed 32-bit fields

// Pixels per metre from dots per inch, rounded; 0 (unknown) for no
// resolution or one the field cannot hold.
uint32_t StoredPixelsPerMetre(int32_t dpi) {
  if (dpi <= 0) return 0;
  const uint64_t ppm = (static_cast<uint64_t>(dpi) * 10000 + 127) / 254;
  return ppm <= kMostFieldValue ? static_cast<uint32_t>(ppm) : 0;
}

// The file header and the 124-byte information header of the image, whose
// rows take `imageBytes`.
std::vector<uint8_t> EncodeHeaders(const RgbaImage& image, uint32_t imageBytes) {
  std::vector<uint8_t> head(kPixelsAt, 0);
  uint8_t* p = head.data();
  PutLe16(p, kSignatureBM);
  PutLe32(p + kFileHeaderTotalSize, kPixelsAt + imageBytes);
  PutLe32(p + kFileHeaderPixelOffset, kPixelsAt);
  uint8_t* h = p + kFileHeaderSize;
  PutLe32(h + kInfoSize, kV5HeaderSize);
  PutLe32(h + kInfoWidth, image.width);
  PutLe32(h + kInfoHeight, image.height);  // positive: bottom row first
  PutLe16(h + kInfoPlanes, 1);
  PutLe16(h + kInfoBitCount, 32);
  PutLe32(h + kInfoCompression, kCompressionBitFields);
  PutLe32(h + kInfoImageSize, imageBytes);
  PutLe32(h + kInfoXPelsPerMeter, StoredPixelsPerMetre(image.xDpi));
  PutLe32(h + kInfoYPelsPerMeter, StoredPixelsPerMetre(image.yDpi));
  PutLe32(h + kInfoRedMask, 0x00FF0000);
  PutLe32(h + kInfoGreenMask, 0x0000FF00);
  PutLe32(h + kInfoBlueMask, 0x000000FF);
  PutLe32(h + kInfoAlphaMask, 0xFF000000);
  PutLe32(h + kInfoColourSpace, kSrgb);
  PutLe32(h + kInfoIntent, kIntentPictures);
  return head;
}

// One top-first RGBA row as blue, green, red, alpha bytes.
void EncodeRow(const uint8_t* in, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
}

// Writes the headers and the rows, bottom row first; false when a write
// failed.
bool WriteRows(FILE* out, const RgbaImage& image, uint32_t imageBytes) {
  const std::vector<uint8_t> head = EncodeHeaders(image, imageBytes);
  if (fwrite(head.data(), 1, head.size(), out) != head.size()) return false;
  const size_t rowBytes = size_t{image.width} * 4;
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = image.height; y-- > 0;) {
    EncodeRow(image.pixels.data() + y * rowBytes, image.width, row.data());
    if (fwrite(row.data(), 1, rowBytes, out) != rowBytes) return false;
  }
  return fflush(out) == 0;
}

}  // namespace

std::string WriteAlphaBitmap(const std::string& path, const RgbaImage& image) {
  const uint64_t imageBytes = uint64_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0) return "a bitmap cannot hold an image of no pixels";
  if (image.pixels.size() != imageBytes) return "the image has no pixel rows";
  if (kPixelsAt + imageBytes > 0xFFFFFFFFu) {
    return "image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
           " is too large for a 32-bit bitmap file (4 GiB at most)";
  }
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return "cannot create the file";
  const bool written = WriteRows(out, image, static_cast<uint32_t>(imageBytes));
  const bool closed = fclose(out) == 0;
  return written && closed ? "" : "write failed (disk full?)";
}

}  // namespace bmpf_tool
