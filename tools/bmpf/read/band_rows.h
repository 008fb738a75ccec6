// The stored rows of an uncompressed bitmap file, read through the module a
// band at a time (its band loads), so that a conversion holds one band and
// never the image, however large the image is.
#pragma once

#include <stdint.h>

#include <string>

#include "imgkernel_host.h"
#include "read/input_image.h"

namespace bmpf_tool {

// True when page `page` of the input may be read by bands: a bitmap file
// the module reads (not an icon, cursor or PNG) whose rows are stored
// uncompressed or under the module's bit-field masks at 1, 4, 8, 16 or 24
// bits, without an alpha channel, and all of them in the file (one that lacks rows is loaded whole, to be warned
// about), which ends within the 2 GiB the module's file positions reach.
// *info receives what the module says of the page.
bool ReadsByBands(const Input& input, int32_t page, FileInfoRecord* info);

// Bytes of rows one band load reads: enough that opening the file and
// reading its header again costs little beside them, and under the size
// past which bmpf's allocator maps memory afresh (see main.cpp), so that
// each band's storage is the last one's again, with no new page to fault in.
constexpr uint32_t kBandBytes = 256u << 10;

class BandRows {
 public:
  // Bands of about `bandBytes` bytes of rows (at least one row).
  explicit BandRows(uint32_t bandBytes = kBandBytes);
  ~BandRows();
  BandRows(const BandRows&) = delete;
  BandRows& operator=(const BandRows&) = delete;

  // Starts reading page `page` of the input, which ReadsByBands took (with
  // `info`, what it said): checks the image against the pixel limit, and
  // loads the first row to learn the image. "" or why it cannot be read. The input outlives the rows: every band is
  // read from its open file, and checked against it after the read.
  std::string Open(const Input& input, int32_t page, const FileInfoRecord& info);

  // The image as the module describes it: size, depth, row order, palette,
  // resolution; no storage.
  const BitmapRecord& Image() const { return image_; }
  BitmapRecord* MutableImage() { return &image_; }

  // Stored row `row` as the module delivers it (16 bits as 5-5-5), valid
  // until the next call. A row outside the band held loads the band that
  // holds it, reaching on in the direction the rows are asked for. Null
  // when the band cannot be read in full; Error() then says why.
  const uint8_t* Row(uint32_t row);
  const std::string& Error() const { return error_; }

 private:
  std::string LoadBand(uint32_t first, uint32_t count);
  void FreeBand();

  const Input* input_ = nullptr;  // read through its open file
  int32_t page_ = 1;
  FileInfoRecord info_;
  BitmapRecord image_;
  BitmapRecord band_;
  bool hasBand_ = false;
  const uint32_t bandBytes_;
  uint32_t bandFirst_ = 0, bandCount_ = 0, bandRows_ = 1;
  std::string error_;
};

}  // namespace bmpf_tool
