// Bitmap files for the benchmarks, made in memory: stored 24-bit and 8-bit
// rows, 16- and 32-bit rows with bit-field masks, and RLE8 / RLE4 data of a photograph-like and a screenshot-like
// picture, encoded here.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace bmpf_bench {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

// File header, 40-byte header and palette; pixels appended by the caller.
inline Bytes Headers(uint32_t w, uint32_t h, uint32_t bpp, uint32_t compression, uint32_t paletteEntries) {
  Bytes b;
  const uint32_t offset = 14 + 40 + 4 * paletteEntries;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, h);
  Put16(b, 1);
  Put16(b, bpp);
  Put32(b, compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 255 / (paletteEntries - 1));
    b.push_back(v);
    b.push_back(v);
    b.push_back(static_cast<uint8_t>(255 - v));
    b.push_back(0);
  }
  return b;
}

// A deterministic noise source.
struct Noise {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
};

// Index of a pixel of a photograph-like picture: smooth gradients with
// noise, so runs are short. `levels` is 256 or 16.
inline uint8_t PhotoPixel(uint32_t x, uint32_t y, uint32_t levels, Noise& n) {
  const uint32_t base = (x / 7 + y / 5 + ((x * y) >> 12)) % 200;
  return static_cast<uint8_t>(((base + n.Next() % 3) * levels / 256) % levels);
}

// A screenshot-like picture: flat panels, a few lines of "text".
inline uint8_t ScreenPixel(uint32_t x, uint32_t y, uint32_t levels) {
  const uint32_t panel = (x / 400 + y / 300) % 4;
  if (y % 40 < 12 && x % 9 < 5 && (x / 9 + y / 40) % 3 != 0) return static_cast<uint8_t>(levels - 1);
  return static_cast<uint8_t>((panel * 3 + 1) % levels);
}

inline Bytes Stored24(uint32_t w, uint32_t h) {
  Bytes b = Headers(w, h, 24, 0, 0);
  const uint32_t stride = (w * 3 + 3) & ~3u;
  b.reserve(b.size() + static_cast<size_t>(stride) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      b.push_back(static_cast<uint8_t>(x));
      b.push_back(static_cast<uint8_t>(y));
      b.push_back(static_cast<uint8_t>(x + y));
    }
    for (uint32_t p = w * 3; p < stride; ++p) b.push_back(0);
  }
  return b;
}

// 16-bit 5-6-5 or 32-bit 8-8-8 pixels with their bit-field masks after the
// 40-byte header (compression 3), a smooth picture.
inline Bytes BitFields(uint32_t w, uint32_t h, uint32_t bpp) {
  Bytes b = Headers(w, h, bpp, 3, 0);
  const uint32_t offset = 14 + 40 + 12;
  b[10] = static_cast<uint8_t>(offset);  // the pixel offset, past the masks
  if (bpp == 16) {
    Put32(b, 0xF800);
    Put32(b, 0x07E0);
    Put32(b, 0x001F);
  } else {
    Put32(b, 0xFF0000);
    Put32(b, 0x00FF00);
    Put32(b, 0x0000FF);
  }
  const uint32_t stride = (w * bpp / 8 + 3) & ~3u;
  b.reserve(b.size() + static_cast<size_t>(stride) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if (bpp == 16) {
        Put16(b, ((x & 31) << 11) | ((y & 63) << 5) | ((x + y) & 31));
      } else {
        Put32(b, (x & 255) | (y & 255) << 8 | ((x + y) & 255) << 16);
      }
    }
    for (uint32_t p = w * bpp / 8; p < stride; ++p) b.push_back(0);
  }
  return b;
}

inline Bytes Stored8(uint32_t w, uint32_t h) {
  Bytes b = Headers(w, h, 8, 0, 256);
  const uint32_t stride = (w + 3) & ~3u;
  Noise n;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) b.push_back(PhotoPixel(x, y, 256, n));
    for (uint32_t p = w; p < stride; ++p) b.push_back(0);
  }
  return b;
}

// RLE8: runs of 3 or more as encoded runs, everything else as absolute runs.
inline void EncodeRle8Row(Bytes& out, const uint8_t* row, uint32_t w) {
  uint32_t x = 0;
  while (x < w) {
    uint32_t run = 1;
    while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(row[x]);
      x += run;
      continue;
    }
    uint32_t lit = 0;  // up to the next run of 3
    while (x + lit < w && lit < 255) {
      if (x + lit + 2 < w && row[x + lit] == row[x + lit + 1] && row[x + lit] == row[x + lit + 2]) break;
      ++lit;
    }
    if (lit < 3) {
      for (uint32_t i = 0; i < lit; ++i) {
        out.push_back(1);
        out.push_back(row[x + i]);
      }
    } else {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(lit));
      out.insert(out.end(), row + x, row + x + lit);
      if (lit & 1) out.push_back(0);
    }
    x += lit;
  }
  out.push_back(0);
  out.push_back(0);
}

// RLE8 as ImageMagick writes it: every stretch of equal pixels one encoded
// run (of at most 255), no absolute runs; a photograph then takes about one
// packet a pixel.
inline void EncodeRunsOnlyRow(Bytes& out, const uint8_t* row, uint32_t w) {
  for (uint32_t x = 0; x < w;) {
    uint32_t run = 1;
    while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(row[x]);
    x += run;
  }
  out.push_back(0);
  out.push_back(0);
}

// RLE4 over pixels of 0 to 15: runs of one pixel value as encoded runs,
// the rest as absolute runs.
inline void EncodeRle4Row(Bytes& out, const uint8_t* row, uint32_t w) {
  uint32_t x = 0;
  while (x < w) {
    uint32_t run = 1;
    while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
    if (run >= 4) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(static_cast<uint8_t>(row[x] << 4 | row[x]));
      x += run;
      continue;
    }
    uint32_t lit = 0;
    while (x + lit < w && lit < 252) {
      if (x + lit + 3 < w && row[x + lit] == row[x + lit + 1] && row[x + lit] == row[x + lit + 2] &&
          row[x + lit] == row[x + lit + 3])
        break;
      ++lit;
    }
    if (lit < 3) {
      for (uint32_t i = 0; i < lit; ++i) {
        out.push_back(1);
        out.push_back(static_cast<uint8_t>(row[x + i] << 4));
      }
    } else {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(lit));
      const size_t start = out.size();
      for (uint32_t i = 0; i < lit; i += 2) {
        const uint8_t lo = i + 1 < lit ? row[x + i + 1] : 0;
        out.push_back(static_cast<uint8_t>(row[x + i] << 4 | lo));
      }
      if ((out.size() - start) & 1) out.push_back(0);
    }
    x += lit;
  }
  out.push_back(0);
  out.push_back(0);
}

// An RLE8 (bpp 8) or RLE4 (bpp 4) file of a photograph or a screenshot;
// runsOnly: RLE8 of encoded runs only.
inline Bytes RunLength(uint32_t w, uint32_t h, uint32_t bpp, bool photo, bool runsOnly = false) {
  const uint32_t levels = bpp == 8 ? 256 : 16;
  Bytes b = Headers(w, h, bpp, bpp == 8 ? 1 : 2, levels);
  std::vector<uint8_t> row(w);
  Noise n;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) row[x] = photo ? PhotoPixel(x, y, levels, n) : ScreenPixel(x, y, levels);
    if (runsOnly) {
      EncodeRunsOnlyRow(b, row.data(), w);
    } else if (bpp == 8) {
      EncodeRle8Row(b, row.data(), w);
    } else {
      EncodeRle4Row(b, row.data(), w);
    }
  }
  b.push_back(0);
  b.push_back(1);
  return b;
}

inline bool WriteFile(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

}  // namespace bmpf_bench
