// Writes the bundled sample files: one of each kind the module reads, small
// pictures with gradients, stripes and transparent icon corners.
#include <stdio.h>

#include <string>

#include "support/bitmap_files.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

// Builds pixel, palette and icon bytes in memory, then writes one file per picture into the
// directory given on the command line. The pixel builders return bare rows, and main pairs them
// with a header and, where needed, a palette. Nothing here checks that the parts agree, so width,
// height, depth and compression in a header must match the builder's output.
constexpr int32_t kDpi72 = 2835;

InfoFields Header(int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0) {
  return InfoFields{40, w, h, bits, compression, 0, kDpi72, kDpi72};
}

// Bytes per row, rounded up to a multiple of four. A 48-pixel mask row at 1 bit gives (48 + 31) /
// 32 = 2 words, so 8 bytes.
size_t Stride(int32_t w, int bits) { return ((static_cast<size_t>(w) * bits + 31) / 32) * 4; }

// A 256-entry palette running through hues, then greys.
Bytes RainbowPalette(int entries) {
  Bytes p;
  for (int i = 0; i < entries; ++i) {
    // Spreads shorter palettes over the same range: 16 entries step t by 16 up to 240, and 2
    // entries give 0 and 128.
    const int t = i * 256 / entries;
    p.U8(static_cast<uint8_t>(255 - t)).U8(static_cast<uint8_t>((t * 2) & 255)).U8(static_cast<uint8_t>(t)).U8(0);
  }
  return p;
}

// Rows of a 24-bit gradient, bottom row first.
Bytes Gradient24(int32_t w, int32_t h) {
  Bytes px;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) px.U8(x * 255 / w).U8(y * 255 / h).U8(128);
    px.Zeros(Stride(w, 24) - 3 * static_cast<size_t>(w));
  }
  return px;
}

// Rows of 8-bit indices forming diagonal stripes.
Bytes Stripes8(int32_t w, int32_t h) {
  Bytes px;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) px.U8(static_cast<uint8_t>((x + y) * 4));
    px.Zeros(Stride(w, 8) - static_cast<size_t>(w));
  }
  return px;
}

// RLE8 rows: eight runs of 8 pixels each, a stripe pattern, then end of bitmap.
Bytes BandsRle8(int32_t h) {
  Bytes px;
  for (int32_t y = 0; y < h; ++y) {
    // Eight runs of 8 fill exactly 64 pixels, so the header must be 64 wide.
    for (int band = 0; band < 8; ++band) px.U8(8).U8(static_cast<uint8_t>((band * 32 + y * 3) & 255));
    px.U8(0).U8(0);
  }
  return px.U8(0).U8(1);
}

// RLE4 rows: four runs of 16 pixels alternating two colours, an absolute run
// of 4 pixels, then end of bitmap.
Bytes BandsRle4(int32_t h) {
  Bytes px;
  for (int32_t y = 0; y < h; ++y) {
    for (int band = 0; band < 4; ++band) {
      const uint8_t a = static_cast<uint8_t>((band + y / 8) & 15), b = static_cast<uint8_t>((band * 3 + 1) & 15);
      // Each run covers 15 pixels, so four runs plus the 4 literal pixels below make the 64-pixel
      // width.
      px.U8(15).U8(static_cast<uint8_t>(a << 4 | b));
    }
    // Four literal pixels take two bytes, already an even count, so no padding byte follows.
    px.U8(0).U8(4).U8(0x12).U8(0x34);
    px.U8(0).U8(0);
  }
  return px.U8(0).U8(1);
}

// An icon image: a colour gradient at the depth with a round opaque area.
IconImage RoundIcon(int32_t size, uint16_t bits) {
  IconImage im;
  // The height is doubled because an icon's header counts the colour rows and the mask rows
  // together.
  im.header = InfoHeader(InfoFields{40, size, 2 * size, bits});
  if (bits <= 8) im.body.Append(RainbowPalette(1 << bits));
  const size_t stride = Stride(size, bits), maskStride = Stride(size, 1);
  for (int32_t y = 0; y < size; ++y) {
    Bytes row;
    for (int32_t x = 0; x < size; ++x) {
      const int v = (x + y) * 255 / (2 * size);
      if (bits == 24) row.U8(v).U8(255 - v).U8(200);
      if (bits == 8) row.U8(v);
      // Two pixels share a byte, so only even x emits one. With v = 63 the high nibble is 3 and
      // the low one its inverse, 12, giving 0x3C.
      if (bits == 4 && x % 2 == 0) row.U8(((v >> 4) << 4) | ((v >> 4) ^ 0xF));
      if (bits == 1 && x % 8 == 0) row.U8(0xAA >> (y % 2));
    }
    im.body.Append(row.Resize(stride));
  }
  const int32_t c = size / 2;
  for (int32_t y = 0; y < size; ++y) {
    Bytes row;
    for (int32_t x0 = 0; x0 < size; x0 += 8) {
      uint8_t bitsByte = 0;
      for (int32_t x = x0; x < x0 + 8; ++x) {
        // A set mask bit means transparent. For size 16, c is 8: corner (0, 0) gives 128 > 64 and
        // is masked, while (8, 0) gives exactly 64 and stays opaque.
        const bool outside = (x - c) * (x - c) + (y - c) * (y - c) > c * c;
        if (outside || x >= size) bitsByte |= static_cast<uint8_t>(0x80 >> (x - x0));
      }
      row.U8(bitsByte);
    }
    im.body.Append(row.Resize(maskStride));
  }
  im.width = static_cast<uint8_t>(size);
  im.height = static_cast<uint8_t>(size);
  im.bitCountOrHotY = bits;
  return im;
}

// Closing is checked too, since buffered data may only fail to reach the disk then. A failure ends
// the program, leaving earlier files in place.
void Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
    exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_samples DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Write(dir, "gradient-24.bmp", BitmapFile(InfoHeader(Header(96, 64, 24)), Gradient24(96, 64)));
  Write(dir, "stripes-8.bmp", BitmapFile(InfoHeader(Header(64, 48, 8)), RainbowPalette(256), Stripes8(64, 48)));
  // A negative height marks rows as stored top first, so the same pixel bytes show flipped
  // vertically.
  Write(dir, "stripes-topdown-8.bmp",
        BitmapFile(InfoHeader(Header(64, -48, 8)), RainbowPalette(256), Stripes8(64, 48)));
  Write(dir, "bands-rle8.bmp", BitmapFile(InfoHeader(Header(64, 40, 8, 1)), RainbowPalette(256), BandsRle8(40)));
  Write(dir, "bands-rle4.bmp", BitmapFile(InfoHeader(Header(64, 40, 4, 2)), RainbowPalette(16), BandsRle4(40)));
  Bytes os2Palette;
  // Palette entries after a core header have three bytes, without the fourth that RainbowPalette
  // adds.
  for (int i = 0; i < 256; ++i) os2Palette.U8(i).U8(255 - i).U8(i / 2);
  Write(dir, "os2-8.bmp", BitmapFile(CoreHeader(64, 48, 8), os2Palette, Stripes8(64, 48)));
  InfoFields v5 = Header(96, 64, 24);
  v5.size = 124;
  Write(dir, "gradient-v5-24.bmp", BitmapFile(InfoHeader(v5), Gradient24(96, 64)));
  Write(dir, "array-8.bmp",
        BitmapArray(BitmapFile(InfoHeader(Header(64, 48, 8)), RainbowPalette(256), Stripes8(64, 48))));
  Write(dir, "app.ico", IconFile(1, {RoundIcon(16, 8), RoundIcon(32, 4), RoundIcon(48, 24)}));
  IconImage pointer = RoundIcon(32, 1);
  // In a cursor's directory entry these two fields hold the hotspot, so the bit count set by
  // RoundIcon is replaced.
  pointer.planesOrHotX = 3;
  pointer.bitCountOrHotY = 5;
  Write(dir, "pointer.cur", IconFile(2, {pointer}));
  return 0;
}
