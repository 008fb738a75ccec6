// EncodeRowRle8 and EncodeRowRle4: greedy one-pass row encoders. Each packet
// goes straight to the file; nothing is buffered or allocated.
#include <string.h>

#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr uint32_t kRle8MinRun = 4;       // equal bytes that start an encoded run
constexpr uint32_t kRle8MaxRun = 255;     // bytes in one encoded run
constexpr uint32_t kRle8MinAbsolute = 3;  // bytes an absolute packet needs
constexpr uint32_t kRle8MaxAbsolute = 254;
constexpr uint32_t kRle4MaxBytes = 127;  // bytes (254 pixels) in one packet of either kind
constexpr uint8_t kEndOfLine[2] = {0x00, 0x00};
constexpr uint8_t kPadding = 0x00;

// Writes a two-byte packet: an encoded run, or the header of an absolute run.
bool WritePair(int32_t file, uint32_t first, uint32_t second) {
  const uint8_t pair[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
  return WriteAll(file, pair, 2);
}

// One absolute packet: header, the bytes, and a padding byte after an odd count.
bool WriteAbsolutePacket(int32_t file, const uint8_t* data, uint32_t bytes, uint32_t countByte) {
  if (!WritePair(file, 0x00, countByte)) return false;
  if (!WriteAll(file, data, bytes)) return false;
  return (bytes & 1) == 0 || WriteAll(file, &kPadding, 1);
}

// Of eight bytes loaded little-endian, a mask with the high bit of byte k
// set when bytes k and k + 1 are equal (k = 0 to 6). Exact: no carries cross
// bytes.
inline uint64_t EqualNeighbours(const uint8_t* p) {
  uint64_t x;
  memcpy(&x, p, sizeof x);
  const uint64_t e = x ^ (x >> 8);
  const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((e & low7) + low7) | e | low7) & 0x0080808080808080ull;
}

// Byte index of the lowest marked byte of a non-zero mask.
inline uint32_t FirstMarked(uint64_t mask) {
  const uint32_t low = static_cast<uint32_t>(mask);
  return low ? static_cast<uint32_t>(__builtin_ctz(low)) / 8
             : 4 + static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(mask >> 32))) / 8;
}

// Whether the four bytes at p are equal.
inline bool StartsRun4(const uint8_t* p) {
  uint32_t x;
  memcpy(&x, p, sizeof x);
  return x == (x & 0xFF) * 0x01010101u;
}

// The first position at or after p where four equal bytes begin, or end when
// no such position leaves four bytes in the row. Eight bytes at a time while
// they last: starts 0 to 4 of each eight are tested at once.
const uint8_t* FindRun8(const uint8_t* p, const uint8_t* end) {
  if (end - p >= 4 && StartsRun4(p)) return p;  // the usual case after a run
  while (end - p >= 8) {
    const uint64_t z = EqualNeighbours(p);
    const uint64_t starts = z & (z >> 8) & (z >> 16) & 0x0000008080808080ull;
    if (starts) return p + FirstMarked(starts);
    p += 5;
  }
  while (end - p >= static_cast<ptrdiff_t>(kRle8MinRun)) {
    if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) return p;
    ++p;
  }
  return end;
}

// The first position at or after p where two equal bytes begin, or end.
const uint8_t* FindRun4(const uint8_t* p, const uint8_t* end) {
  if (end - p >= 2 && p[0] == p[1]) return p;  // the usual case after a run
  while (end - p >= 8) {
    const uint64_t z = EqualNeighbours(p);
    if (z) return p + FirstMarked(z);
    p += 7;
  }
  while (end - p >= 2) {
    if (p[0] == p[1]) return p;
    ++p;
  }
  return end;
}

// The end of the run that begins at q and is known to hold `known` equal
// bytes: four bytes are compared at a time while they last, and the first
// unequal one is found in the word that holds it.
const uint8_t* RunEnd(const uint8_t* q, uint32_t known, const uint8_t* end) {
  const uint8_t* r = q + known;
  const uint8_t v = *q;
  const uint32_t all = 0x01010101u * v;
  while (end - r >= 4) {
    uint32_t x;
    memcpy(&x, r, sizeof x);
    const uint32_t differ = x ^ all;  // little-endian: the lowest set byte is the first unequal one
    if (differ) return r + static_cast<uint32_t>(__builtin_ctz(differ)) / 8;
    r += 4;
  }
  while (r < end && *r == v) ++r;
  return r;
}

}  // namespace

int32_t EncodeRowRle8(int32_t file, const uint8_t* row, int32_t width) {
  const uint8_t* p = row;
  const uint8_t* const end = row + (width > 0 ? width : 0);
  while (true) {
    const uint8_t* const q = FindRun8(p, end);
    // The stretch without a run: absolute packets of up to 254 bytes, and
    // a short tail of one or two bytes as runs of one.
    uint32_t left = static_cast<uint32_t>(q - p);
    while (left >= kRle8MinAbsolute) {
      const uint32_t k = left < kRle8MaxAbsolute ? left : kRle8MaxAbsolute;
      if (!WriteAbsolutePacket(file, p, k, k)) return BMPF_ERR_WRITE;
      p += k;
      left -= k;
    }
    for (; left > 0; --left, ++p) {
      if (!WritePair(file, 1, *p)) return BMPF_ERR_WRITE;
    }
    if (q == end) break;
    // The run: pieces of at most 255 bytes.
    const uint8_t* const r = RunEnd(q, kRle8MinRun, end);
    for (uint32_t run = static_cast<uint32_t>(r - q); run > 0;) {
      const uint32_t c = run < kRle8MaxRun ? run : kRle8MaxRun;
      if (!WritePair(file, c, *q)) return BMPF_ERR_WRITE;
      run -= c;
    }
    p = r;
    if (p == end) break;
  }
  return WriteAll(file, kEndOfLine, sizeof kEndOfLine) ? BMPF_OK : BMPF_ERR_WRITE;
}

int32_t EncodeRowRle4(int32_t file, const uint8_t* row, int32_t width) {
  const uint8_t* p = row;
  const uint8_t* const end = row + (width > 0 ? (static_cast<uint32_t>(width) + 1u) / 2u : 0u);
  while (true) {
    const uint8_t* const q = FindRun4(p, end);
    // Absolute packets count pixels: two per byte.
    uint32_t left = static_cast<uint32_t>(q - p);
    while (left >= 2) {
      const uint32_t k = left < kRle4MaxBytes ? left : kRle4MaxBytes;
      if (!WriteAbsolutePacket(file, p, k, 2 * k)) return BMPF_ERR_WRITE;
      p += k;
      left -= k;
    }
    if (left == 1) {
      if (!WritePair(file, 2, *p)) return BMPF_ERR_WRITE;
      ++p;
    }
    if (q == end) break;
    const uint8_t* const r = RunEnd(q, 2, end);
    for (uint32_t run = static_cast<uint32_t>(r - q); run > 0;) {
      const uint32_t c = run < kRle4MaxBytes ? run : kRle4MaxBytes;
      if (!WritePair(file, 2 * c, *q)) return BMPF_ERR_WRITE;
      run -= c;
    }
    p = r;
    if (p == end) break;
  }
  return WriteAll(file, kEndOfLine, sizeof kEndOfLine) ? BMPF_OK : BMPF_ERR_WRITE;
}

}  // namespace bmpf
