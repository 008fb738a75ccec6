#include "save/alpha_bitmap.h"

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "read/byte_order.h"

namespace bmpf_tool {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kV5HeaderBytes = 124;
constexpr uint32_t kPixelsAt = kFileHeaderBytes + kV5HeaderBytes;

// Where the fields lie in the 124-byte header.
constexpr uint32_t kWidthAt = 4, kHeightAt = 8, kPlanesAt = 12, kBitCountAt = 14, kCompressionAt = 16;
constexpr uint32_t kImageSizeAt = 20, kXPelsAt = 24, kYPelsAt = 28;
constexpr uint32_t kRedMaskAt = 40, kGreenMaskAt = 44, kBlueMaskAt = 48, kAlphaMaskAt = 52;
constexpr uint32_t kColourSpaceAt = 56, kIntentAt = 108;

constexpr uint32_t kBitFields = 3;             // compression: pixels by the masks
constexpr uint32_t kSrgb = 0x73524742;         // colour space 'sRGB', stored as "BGRs"
constexpr uint32_t kIntentPictures = 4;        // rendering intent for photographs and pictures
constexpr uint64_t kMostFieldValue = 0x7FFFFFFF;  // the header's signed 32-bit fields

// Pixels per metre from dots per inch, rounded; 0 (unknown) for no
// resolution or one the field cannot hold.
uint32_t PixelsPerMetre(int32_t dpi) {
  if (dpi <= 0) return 0;
  const uint64_t ppm = (static_cast<uint64_t>(dpi) * 10000 + 127) / 254;
  return ppm <= kMostFieldValue ? static_cast<uint32_t>(ppm) : 0;
}

// The file header and the 124-byte information header of the image, whose
// rows take `imageBytes`.
std::vector<uint8_t> EncodeHeaders(const RgbaImage& image, uint32_t imageBytes) {
  std::vector<uint8_t> head(kPixelsAt, 0);
  uint8_t* p = head.data();
  p[0] = 'B';
  p[1] = 'M';
  PutLe32(p + 2, kPixelsAt + imageBytes);
  PutLe32(p + 10, kPixelsAt);
  uint8_t* h = p + kFileHeaderBytes;
  PutLe32(h, kV5HeaderBytes);
  PutLe32(h + kWidthAt, image.width);
  PutLe32(h + kHeightAt, image.height);  // positive: bottom row first
  PutLe16(h + kPlanesAt, 1);
  PutLe16(h + kBitCountAt, 32);
  PutLe32(h + kCompressionAt, kBitFields);
  PutLe32(h + kImageSizeAt, imageBytes);
  PutLe32(h + kXPelsAt, PixelsPerMetre(image.xDpi));
  PutLe32(h + kYPelsAt, PixelsPerMetre(image.yDpi));
  PutLe32(h + kRedMaskAt, 0x00FF0000);
  PutLe32(h + kGreenMaskAt, 0x0000FF00);
  PutLe32(h + kBlueMaskAt, 0x000000FF);
  PutLe32(h + kAlphaMaskAt, 0xFF000000);
  PutLe32(h + kColourSpaceAt, kSrgb);
  PutLe32(h + kIntentAt, kIntentPictures);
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
