// Mapping an image onto palette entries it was not made from: each pixel
// its nearest entry, with error diffusion, or with an ordered dither.
#pragma once

#include <stdint.h>

#include "imgkernel_host.h"
#include "pixel_rows.h"

namespace imgk {

// No entry for hidden pixels: every pixel is mapped by its colour.
constexpr int32_t kNoHiddenEntry = -1;

// Writes one index a pixel, top row first, of the rows mapped onto `count`
// (1 to 256) entries of blue, green, red, 0 as `how` says (its dither and
// level or matrix; its entries are not looked at). With `hidden` an entry,
// pixels of alpha 0 take it and spread no error. Reads each row once.
void MapOntoEntries(const RgbaRows& rows, const uint8_t* entries, uint32_t count, const HostReduction& how,
                    int32_t hidden, uint8_t* indices);

// How far an ordered dither moves a colour (the same offset on red, green
// and blue): the median over the entries of the largest channel difference
// to their nearest other entry, 0 for one entry. An offset that wide
// crosses from an entry to its neighbour whichever way they lie apart (the
// grey axis, or one channel), so a flat colour between them lights the
// share of the matrix's cells its place between them asks for: black and
// white take the whole range, the web cube its step of 51.
float OrderedSpread(const uint8_t* entries, uint32_t count);

// The Bayer matrix's offset at x, y for a side of n (2, 4 or 8): -0.5 to
// 0.5, each of the n x n levels once.
float BayerOffset(uint32_t x, uint32_t y, uint32_t n);

}  // namespace imgk
