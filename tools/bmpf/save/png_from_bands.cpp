// An image read by bands written as PNG, top row first, a strip at a time.
#include <array>

#include "read/source_image.h"
#include "save/png_layout.h"
#include "save/band_saves.h"

namespace bmpf_tool {

using png_codec::PngOptions;
namespace {

// The rows of an image read by bands; the indices a palette image uses are
// learnt from a pass over every band, and only when asked for.
class BandedRows : public StoredRows {
 public:
  explicit BandedRows(BandRows& rows) : rows_(rows) {}
  const BitmapRecord& Image() const override { return rows_.Image(); }
  const uint8_t* Row(uint32_t stored) override { return rows_.Row(stored); }
  std::string Error() const override { return rows_.Error(); }
  const std::array<bool, 256>* UsedIndices() override;

 private:
  BandRows& rows_;
  std::array<bool, 256> used_{};
};

// Marks the indices of every stored row; null when a band cannot be read.
const std::array<bool, 256>* BandedRows::UsedIndices() {
  const BitmapRecord& image = rows_.Image();
  used_.fill(false);
  for (uint32_t y = 0; y < static_cast<uint32_t>(image.height); ++y) {
    const uint8_t* row = rows_.Row(y);
    if (!row) return nullptr;
    MarkUsedIndices(row, static_cast<uint32_t>(image.width), image.bitsPerPixel, used_.data());
  }
  return &used_;
}

}  // namespace

bool StreamsToPng(const BitmapRecord& image) { return WritesBitmapPng(image); }

std::string StreamPng(const std::string& path, BandRows& rows, const PngOptions& options) {
  BandedRows banded(rows);
  return WriteBitmapPng(path, banded, options);
}

}  // namespace bmpf_tool
