// RLE8 and RLE4 bitmaps written by the tool, with the fewest bytes of
// packets a row can take (save/rle_rows.h). The file is laid out as the
// module lays out its own: file header, 40-byte information header, the
// palette, the rows bottom row first each ended by end of line, end of
// bitmap, and both size fields giving the encoded length.
#pragma once

#include <stdint.h>

#include <string>

#include "imgkernel_host.h"

namespace bmpf_tool {

// Writes `source` to `path` as an RLE bitmap at `bitsPerPixel` (4 or 8). The
// rows and the palette come from the stand-in's save callbacks, as the
// module's own save gets them, so the pixels are those its save writes; a
// source with a row source (HostSetRowSource) is read a row at a time. A
// reduction to a palette on the way is mapped as `how` says (null: as the
// stand-in maps by default). The rows are packed on `threads`, as a PNG's
// are given: 0 for every CPU the process may use, 1 for a file of a batch
// that already runs a file a CPU, else that many. Returns "" on success,
// else what went wrong.
std::string WriteRleBitmap(const std::string& path, BitmapRecord* source, int32_t bitsPerPixel,
                           const HostReduction* how, int threads = 0);

}  // namespace bmpf_tool
