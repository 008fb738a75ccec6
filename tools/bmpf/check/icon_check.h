// What an existing icon or cursor file lacks or gets wrong, from its
// description alone (no page is loaded): the sizes a platform asks for,
// how pages are stored, entries that disagree with their images, bytes no
// page uses, hot spots outside their page, the file's size against a
// budget; and which page Chromium would show.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/input_image.h"

namespace bmpf_tool {

struct CheckProblem {
  const char* kind;  // a short name, for JSON: "missing-size", "dead-bytes", ...
  int32_t page;      // from 1; 0 for the whole file
  std::string words;
};

struct CheckOptions {
  // The sizes the file should have: a preset's (--for), else 16, 32, 48
  // and 256 for an icon and none for a cursor.
  std::vector<uint32_t> sizes;
  bool sizesGiven = false;
  uint64_t budget = 0;  // bytes; 0: none
};

struct CheckReport {
  std::vector<CheckProblem> problems;
  int32_t chromiumPage = 0;  // from 1; 0 when there is none
  std::string chromiumWords;
};

// Checks the icon or cursor `input`; "" with the findings in *report, or
// why the file cannot be checked (not an icon or cursor).
std::string CheckIconFile(const Input& input, const CheckOptions& options, CheckReport* report);

// The page Chromium shows of a directory: the largest by area, of those
// the deepest by the entry's bit count (a PNG page by its own depth); 0
// when there are none.
int32_t ChromiumPage(const IconDirectory& dir);

}  // namespace bmpf_tool
