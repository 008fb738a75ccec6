// The save side's operations, shared between the save driver, the icon
// writer and page deletion.
#pragma once

#include <stdint.h>

#include "filter/file_layout.h"
#include "kernel/file_io.h"
#include "kernel/guards.h"
#include "kernel/kernel.h"

namespace bmpf {

// Writes the file header, information header and palette of a new bitmap
// file (HDR_BMP, HDR_OS2, HDR_OS2_V2, HDR_BMP_RLE) from position 0 on. Returns 1, or -5 at the first short write.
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
int32_t AddIconImage(SaveRequest* request);

// Makes in *mask a 1-bit bitmap (bit 1 = shown) of the image's size and row
// order, ready for KernelBitmapGetRow; false when none could be made (the
// guard then holds nothing).
bool MakeMaskBitmap(BitmapRecord* image, MaskBitmap* mask);

// Moves the bytes from `from` to the end of the file so that they begin at
// `to`, growing or cutting the file. Returns 1, -4 when a seek fails, or -5
// when a read or write is short.
int32_t ShiftFileTail(int32_t file, uint32_t from, uint32_t to);

// Palette entries written for a depth: 2, 16 or 256 up to 8 bits, else 0.
inline uint32_t PaletteEntries(int32_t bitsPerPixel) {
  return bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0u;
}

// Bytes of the 4-byte palette entries written for a depth.
inline uint32_t PaletteBytes(int32_t bitsPerPixel) { return kPaletteEntryBytes * PaletteEntries(bitsPerPixel); }

}  // namespace bmpf
