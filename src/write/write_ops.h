// The save side's operations, shared between the save driver, the icon
// writer and page deletion.
#pragma once

#include <stdint.h>

#include "kernel/kernel.h"

namespace bmpf {

// Writes the file header, information header and palette of a new file from
// position 0 on. Returns 1, or -5 at the first short write.
int32_t WriteBitmapHeaders(int32_t file, const BitmapRecord* outBitmap, int32_t bitsPerPixel, int32_t headerKind,
                           const uint8_t* paletteBlock);

// Writes one RLE8-encoded row (width bytes) and its end-of-line code at the
// current position. Returns 1, or -5 at the first short write.
int32_t EncodeRowRle8(int32_t file, const uint8_t* row, int32_t width);

// Writes one RLE4-encoded row ((width + 1) / 2 bytes, two pixels each) and its
// end-of-line code. Returns 1, or -5 at the first short write.
int32_t EncodeRowRle4(int32_t file, const uint8_t* row, int32_t width);

// Puts the request's image into an existing icon or cursor file as a new or
// replacing page. -14: no icon or cursor file to work on, nothing acquired;
// anything else is the save's final result.
int32_t AddIconImage(SaveRequest* request, int32_t headerKind);

// A 1-bit bitmap (bit 1 = shown) of the image's size and row order, ready for
// KernelBitmapGetRow; null when none could be made.
BitmapRecord* MakeMaskBitmap(BitmapRecord* image);

// Gives a mask bitmap back to the kernel and frees its record.
void ReleaseMaskBitmap(BitmapRecord* mask);

// Moves the bytes from `from` to the end of the file so that they begin at
// `to`, growing or cutting the file. Returns 1, -4 when a seek fails, or -5
// when a read or write is short.
int32_t ShiftFileTail(int32_t file, uint32_t from, uint32_t to);

// Palette entries written for a depth: 2, 16 or 256 up to 8 bits, else 0.
inline uint32_t PaletteEntries(int32_t bitsPerPixel) {
  return bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0u;
}

// One row of the 1-bit AND mask, padded to 4 bytes.
inline uint32_t MaskRowBytes(int32_t width) { return ((static_cast<uint32_t>(width) + 31u) / 32u) * 4u; }

// True when a write of count bytes went through whole.
inline bool WriteAll(int32_t file, const void* data, uint32_t count) {
  return KernelFileWrite(file, data, count) == static_cast<int32_t>(count);
}

// Seeks from the start; true when the file position is now `at`.
inline bool SeekTo(int32_t file, uint32_t at) {
  return at <= 0x7FFFFFFFu && KernelFileSeek(file, static_cast<int32_t>(at), KSEEK_SET) == static_cast<int32_t>(at);
}

// The 16-byte directory entry of an image the module writes: size, colour
// count, zero hot spot or planes and bit count, byte count and offset.
void BuildIconEntry(uint8_t* entry, const BitmapRecord* outBitmap, int32_t bitsPerPixel, uint32_t imageOffset);

// The 40-byte information header of an icon or cursor image (height doubled
// for the colour and mask rows, no resolution).
void BuildIconInfoHeader(uint8_t* header, const BitmapRecord* outBitmap, int32_t bitsPerPixel);

}  // namespace bmpf
