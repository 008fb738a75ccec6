// One page of any input bmpf reads (PNG, bitmap, icon, cursor; "-" for
// standard input), for the commands that read images.
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/source_image.h"

namespace bmpf_tool {

// Pages of the input (1 for a PNG or a bitmap), or 0 with the reason in *why.
int32_t CountInputPages(const std::string& name, std::string* why);

// Loads page `page` (from 1; a page that does not exist is an error) of the
// input. Returns "" on success, else the reason in words. *info, when given,
// receives what the module said about the file (all 0 for a PNG). Rows the
// file lacks are a warning on standard error, with --strict an error.
std::string LoadInputPage(const std::string& name, int32_t page, RgbaImage* image, FileInfoRecord* info = nullptr);

// LoadInputPage in the form the input arrived in (the module's bitmap, or
// RGBA for PNG), for conversions that stay in that form.
std::string LoadInputSource(const std::string& name, int32_t page, SourceImage* image, FileInfoRecord* info = nullptr);

}  // namespace bmpf_tool
