// PNG row filters: each row is stored as a filter type byte and the row's
// bytes less a prediction from its neighbours, which deflate then packs.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace png_codec {

// How a row's filter is chosen.
enum class PngFilterChoice {
  kNone,      // no prediction: palette indices and packed pixels
  kAdaptive,  // per row, the filter whose bytes sum least as signed values
};

// Bytes readable and zero before each row and prior row handed to
// FilterPngRow: its left neighbours outside the picture.
constexpr size_t kPngFilterMargin = 16;

// Writes one filtered row to `out`: the filter type, then rowBytes bytes.
// `prior` is the row above (all zero above the first row); both rows have
// kPngFilterMargin zero bytes before them. `bpp` is the bytes of one pixel
// (at least 1). `swapRedBlue` swaps the first and third byte of each pixel
// in the output, which turns a filtered BGR(A) row into its RGB(A) one: the
// filters predict each byte from bytes of the same channel only.
void FilterPngRow(const uint8_t* prior, const uint8_t* row, size_t rowBytes, size_t bpp, PngFilterChoice choice,
                  bool swapRedBlue, uint8_t* out);

}  // namespace png_codec
