// Fills and copies of a few bytes, for the row decoders: most runs and
// absolute runs of run-length data are a few bytes long, where a call of
// memset or memcpy costs more than the bytes.
#pragma once

#include <stdint.h>
#include <string.h>

namespace bmpf {

// Short fills and copies inline, long ones through the library.
inline void FillBytes(uint8_t* p, uint8_t v, uint32_t n) {
  if (n > 16) {
    memset(p, v, n);
    return;
  }
  const uint32_t pattern = v * 0x01010101u;
  while (n >= 4) {
    memcpy(p, &pattern, 4);
    p += 4;
    n -= 4;
  }
  if (n & 2) {
    memcpy(p, &pattern, 2);
    p += 2;
  }
  if (n & 1) *p = v;
}

inline void CopyBytes(uint8_t* dst, const uint8_t* src, uint32_t n) {
  if (n > 16) {
    memcpy(dst, src, n);
    return;
  }
  while (n >= 4) {
    memcpy(dst, src, 4);
    dst += 4;
    src += 4;
    n -= 4;
  }
  if (n & 2) {
    memcpy(dst, src, 2);
    dst += 2;
    src += 2;
  }
  if (n & 1) *dst = *src;
}

// 16 bytes from src to dst, and 16 copies of a byte (four 32-bit moves: the
// 32-bit build has no wider registers to count on).
inline void Move16(uint8_t* dst, const uint8_t* src) {
  uint32_t a, b, c, d;
  memcpy(&a, src, 4);
  memcpy(&b, src + 4, 4);
  memcpy(&c, src + 8, 4);
  memcpy(&d, src + 12, 4);
  memcpy(dst, &a, 4);
  memcpy(dst + 4, &b, 4);
  memcpy(dst + 8, &c, 4);
  memcpy(dst + 12, &d, 4);
}

inline void Fill16(uint8_t* dst, uint8_t v) {
  const uint32_t pattern = v * 0x01010101u;
  memcpy(dst, &pattern, 4);
  memcpy(dst + 4, &pattern, 4);
  memcpy(dst + 8, &pattern, 4);
  memcpy(dst + 12, &pattern, 4);
}

// n copies of v and whatever bytes up to the next multiple of 16 it takes,
// at least 16.
inline void FillBy16(uint8_t* dst, uint8_t v, uint32_t n) {
  uint8_t* const end = dst + n;
  do {
    Fill16(dst, v);
    dst += 16;
  } while (dst < end);
}

// n copies of v (n at most 16) and whatever bytes up to 16 it takes: one
// 32-bit store for the runs of 1 to 4 that make up most photographs.
inline void FillUpTo16(uint8_t* dst, uint8_t v, uint32_t n) {
  const uint32_t pattern = v * 0x01010101u;
  memcpy(dst, &pattern, 4);
  if (n > 4) {
    memcpy(dst + 4, &pattern, 4);
    memcpy(dst + 8, &pattern, 4);
    memcpy(dst + 12, &pattern, 4);
  }
}

}  // namespace bmpf
