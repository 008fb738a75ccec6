// Small builders for bitmap, bitmap array, icon and cursor files.
#pragma once

#include "byte_builder.h"

namespace bmpf_test {

// Fields of an information header, in the header's order, so that
// InfoFields{size, width, height, bits, compression, ...} names them; those
// beyond `size` are not written.
struct InfoFields {
  uint32_t size = 40;
  int32_t width = 4;
  int32_t height = 4;
  uint16_t bitsPerPixel = 8;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t colorsUsed = 0;
};

// An information header of any size but 12: the 40-byte layout as far as the
// size reaches, zero-padded beyond it.
inline Bytes InfoHeader(const InfoFields& f) {
  Bytes full;
  full.U32(f.size).I32(f.width).I32(f.height).U16(1).U16(f.bitsPerPixel).U32(f.compression).U32(f.imageSize);
  full.I32(f.xPelsPerMeter).I32(f.yPelsPerMeter).U32(f.colorsUsed).U32(0);
  return full.Resize(f.size);
}

// The 12-byte OS/2 1.x header.
inline Bytes CoreHeader(uint16_t width, uint16_t height, uint16_t bitsPerPixel) {
  return Bytes().U32(12).U16(width).U16(height).U16(1).U16(bitsPerPixel);
}

// The 14-byte "BM" file header.
inline Bytes FileHeader(uint32_t fileSize, uint32_t pixelOffset) {
  return Bytes().U8('B').U8('M').U32(fileSize).U16(0).U16(0).U32(pixelOffset);
}

// A bitmap file: file header, the given header, then `rest` (palette, pixels).
inline Bytes BitmapFile(const Bytes& header, const Bytes& rest, uint32_t pixelOffset = 0) {
  const uint32_t offset = pixelOffset ? pixelOffset : static_cast<uint32_t>(14 + header.size());
  return FileHeader(static_cast<uint32_t>(14 + header.size() + rest.size()), offset).Append(header).Append(rest);
}

// A bitmap file whose pixels follow a palette; the pixel offset points past it.
inline Bytes BitmapFile(const Bytes& header, const Bytes& palette, const Bytes& pixels) {
  return BitmapFile(header, Bytes().Append(palette).Append(pixels),
                    static_cast<uint32_t>(14 + header.size() + palette.size()));
}

// An OS/2 bitmap array whose first element is `element` (a "BM" file); the
// element's pixel offset is moved to count from the start of the array.
inline Bytes BitmapArray(const Bytes& element) {
  Bytes array = Bytes().U8('B').U8('A').U32(14).U32(0).U16(0).U16(0).Append(element);
  const uint32_t offset = static_cast<uint32_t>(element[10] | element[11] << 8 | element[12] << 16 | element[13] << 24);
  return array.PutU32(14 + 10, offset + 14);
}

// One image of an icon or cursor file.
struct IconImage {
  Bytes header;  // normally a 40-byte header with doubled height
  Bytes body;    // palette, colour rows, mask rows
  uint8_t width = 0, height = 0;
  uint16_t planesOrHotX = 1, bitCountOrHotY = 0;
};

// An icon (type 1) or cursor (type 2) file with its directory.
inline Bytes IconFile(uint16_t type, const std::vector<IconImage>& images) {
  Bytes file;
  file.U16(0).U16(type).U16(static_cast<uint32_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const IconImage& im : images) {
    const uint32_t bytes = static_cast<uint32_t>(im.header.size() + im.body.size());
    file.U8(im.width).U8(im.height).U8(0).U8(0).U16(im.planesOrHotX).U16(im.bitCountOrHotY).U32(bytes).U32(offset);
    offset += bytes;
  }
  for (const IconImage& im : images) file.Append(im.header).Append(im.body);
  return file;
}

// An icon image of the given size and depth with a zero palette, pixels and mask.
inline IconImage PlainIconImage(int32_t width, int32_t height, uint16_t bitsPerPixel) {
  IconImage im;
  im.header = InfoHeader(InfoFields{40, width, 2 * height, bitsPerPixel});
  const size_t palette = bitsPerPixel <= 8 ? 4u << bitsPerPixel : 0;
  const size_t colourRow = ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
  const size_t maskRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
  im.body.Zeros(palette + (colourRow + maskRow) * static_cast<size_t>(height));
  im.width = static_cast<uint8_t>(width);
  im.height = static_cast<uint8_t>(height);
  im.bitCountOrHotY = bitsPerPixel;
  return im;
}

}  // namespace bmpf_test
