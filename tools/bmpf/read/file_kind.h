// What a file is, in the words of bmpf's messages, for the files the module
// refuses and for the targets of edits.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/byte_source.h"
#include "read/input_description.h"

namespace bmpf_tool {

// Why the module refused to read `path` (its answer `result`), in words: the
// file is missing, a folder, empty, an image of another format (and which
// inputs bmpf reads), a bitmap of a kind bmpf cannot read (and which), or
// what the module's code says; words about the module's answer end in
// "(code N)".
std::string WhyUnreadable(const std::string& path, int32_t result);

// The same from the first bytes of the file (up to 512), for a file that is
// there: its head is all these words look at.
std::string WhyRefused(const std::vector<uint8_t>& head, int32_t result);

// "a bitmap of a kind bmpf cannot read: ..." when the file is a Windows
// bitmap whose depth or compression bmpf does not read (the module takes
// some of them for another kind), else "".
std::string UnreadableBitmap(const InputDescription& input);

// Checks that an edit may change `path`: a well-formed icon or cursor file,
// or (when `missingAllowed`) no file at all. Returns "" when it may, with
// the number of pages in *pages (0 for a missing file), else what the file
// is, in words.
std::string CheckEditTarget(const std::string& path, bool missingAllowed, int32_t* pages);

// The name of a bitmap format as users know it, for a file the module
// identified as `format`: Windows bitmaps with a V2 to V5 header say so (and
// its size), those of a 40-byte header and bit fields (compression 3 or 6)
// say which, an OS/2 bitmap array says so.
std::string BitmapFormatName(const InputDescription& input, int32_t format);

// True when the file is a bitmap whose colours are given by bit fields.
bool HasBitFields(const InputDescription& input);

}  // namespace bmpf_tool
