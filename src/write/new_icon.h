// Icon and cursor images as the module writes them: a new file of one image,
// and the entry and image that AddIconImage puts into an existing file.
#pragma once

#include <stdint.h>

#include "kernel/guards.h"

namespace bmpf {

// The 16-byte directory entry of an image the module writes: size, colour
// count, zero hot spot or planes and bit count, byte count and offset.
void BuildIconEntry(uint8_t* entry, const BitmapRecord* outBitmap, int32_t bitsPerPixel, uint32_t imageOffset);

// Writes an image at the current position: its 40-byte header (height
// doubled for the colour and mask rows, no resolution), the palette, the
// colour rows, then the mask rows inverted into AND-mask bits, both bottom
// row first. 1, the row callback's stop value, or -5 for a short write.
int32_t WriteIconImage(int32_t file, SaveSession* session, BitmapRecord* mask);

// Writes a new icon (HDR_ICO) or cursor (HDR_CUR) file of one image from
// position 0: directory header, its one entry, the image. Results as
// WriteIconImage.
int32_t WriteNewIcon(int32_t file, SaveSession* session, BitmapRecord* mask, int32_t headerKind);

}  // namespace bmpf
