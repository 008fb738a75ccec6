// Data a file promises but does not hold: a bitmap whose pixel rows, or an
// icon page whose colour rows or mask, end before the file does. bmpf loads
// such files with the missing rows blank (read/blank_rows.h), says so, and
// refuses a file that holds none of them.
#pragma once

#include <stdint.h>

#include <string>

#include "read/byte_source.h"
#include "read/input_description.h"

namespace bmpf_tool {

struct RowCheck {
  uint64_t rows = 0;     // rows the header promises
  uint64_t missing = 0;  // of them, the rows the file lacks
  const char* what = "the pixel data";
  bool runLength = false;  // run-length data, whose rows are found by walking it
  bool mask = false;       // the rows missing are an icon page's mask rows

  // True when the file holds no row of pixel data at all.
  bool NoData() const { return rows != 0 && missing == rows && !mask; }
  // "" when nothing is missing, else the words saying how many rows are:
  // "the pixel data ends early: 7 of 10 rows are missing".
  std::string Shortfall() const;
  // The same for a load, which has them blank: "... (loaded blank)".
  std::string Words() const;
};

// The rows of page `page` (from 1) of the bitmap, icon or cursor file that
// `input` describes. Stored rows are those its description counts. Run-length data is walked escape by escape (runs are
// not expanded) when `walkRunLength` is set, and counts as ending early when
// the file ends before its end-of-bitmap mark and before the last row;
// without it, only data that starts past the file's end counts as missing.
RowCheck CheckRows(const ByteSource& file, const InputDescription& input, int32_t page, bool walkRunLength);

}  // namespace bmpf_tool
