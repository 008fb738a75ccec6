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

// 16 bytes from src to dst (four 32-bit moves: the 32-bit build has no wider
// registers to count on).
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

// A 32-bit word stored at dst, and the same word stored four times (16
// bytes): a byte's pattern (v * 0x01010101) fills that many bytes with v.
inline void Put4(uint8_t* dst, uint32_t word) { memcpy(dst, &word, 4); }

inline void Put16(uint8_t* dst, uint32_t word) {
  Put4(dst, word);
  Put4(dst + 4, word);
  Put4(dst + 8, word);
  Put4(dst + 12, word);
}

inline void Fill16(uint8_t* dst, uint8_t v) { Put16(dst, v * 0x01010101u); }

}  // namespace bmpf
