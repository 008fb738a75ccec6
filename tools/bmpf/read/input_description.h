// One description of an input, made once when it is opened and read by
// every command and path: what the file is, and for each page its headers,
// where its rows and mask lie, how many of them the file holds, and where
// the page's bytes end.
#pragma once

#include <stdint.h>

#include "cursors/ani_file.h"
#include "read/bitmap_layout.h"
#include "read/byte_source.h"
#include "read/file_header.h"
#include "read/icon_directory.h"
#include "read/info_header.h"
#include "read/png_header.h"

namespace bmpf_tool {

enum class InputKind { kOther, kPng, kBitmap, kIcon, kCursor, kAnimatedCursor, kSvg };

struct InputDescription {
  InputKind kind = InputKind::kOther;
  uint64_t fileSize = 0;  // when described
  // A bitmap file (kBitmap): its file header and the layout of its page.
  FileHeader fileHeader;
  BitmapLayout bitmap;
  // A PNG file (kPng): its header.
  PngHeader png;
  // An icon or cursor: the directory as stored, each entry with its page's
  // layout; no entries for any other file.
  IconDirectory directory;
  // An animated cursor (kAnimatedCursor): its steps and frames, each frame
  // an icon or cursor directory of its own.
  AnimatedCursor ani;
};

// Describes the input from its bytes.
InputDescription DescribeInput(const ByteSource& file);

}  // namespace bmpf_tool
