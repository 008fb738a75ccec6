// The PNG a bitmap is written as, whether it is held whole or read by
// bands: the layout (colour type, palette, depth) chosen from its depth,
// palette and colours, and each stored row turned into a row of that PNG.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

#include "imgkernel_host.h"
#include "png/png_writer.h"

namespace bmpf_tool {

// A bitmap's stored rows, wherever they are kept.
class StoredRows {
 public:
  virtual ~StoredRows() = default;
  // The bitmap: size, depth, row order, palette, resolution.
  virtual const BitmapRecord& Image() const = 0;
  // Stored row `stored`, valid until the next call; null when it cannot be
  // read, and Error() then says why.
  virtual const uint8_t* Row(uint32_t stored) = 0;
  virtual std::string Error() const = 0;
  // For a palette bitmap: which indices its pixels use; null when a row
  // cannot be read.
  virtual const std::array<bool, 256>* UsedIndices() = 0;
};

// True when WriteBitmapPng writes the bitmap: one of 1, 4 or 8 bits with its
// palette, 16 (5-5-5) or 24 bits.
bool WritesBitmapPng(const BitmapRecord& image);

// Writes the bitmap (WritesBitmapPng took it) as PNG, top row first: a
// palette bitmap indexed at its depth with the palette entries its pixels
// need, a 24-bit one of at most 256 colours indexed at the smallest depth
// that holds them (a first pass counts them), else RGB; compressed as
// `options` say. "" or what went wrong.
std::string WriteBitmapPng(const std::string& path, StoredRows& rows, const png_codec::PngOptions& options);

}  // namespace bmpf_tool
