// Reading and correcting the directory of an existing icon or cursor file.
#pragma once

#include <stdint.h>

namespace bmpf {

// What ReadIconDirectory found.
enum IconDirectoryState { kEditableIcon, kNotAnIcon, kUnreadable };

// Reads the 6-byte directory header and checks that the file is an icon or
// cursor file whose directory can be edited in place: reserved 0, type 1 or
// 2, at least one image, every entry inside the file, and every image
// behind the directory (the edits move all images by 16 bytes) and starting
// inside the file (so that moving it cannot wrap its offset). A seek or read that
// fails on the way, or a header read that stops short of the file's end, is
// kUnreadable, so that a damaged medium is never taken for another kind of
// file; an empty file or one shorter than a header is kNotAnIcon. *count is
// the number of images.
IconDirectoryState ReadIconDirectory(int32_t file, uint32_t* count);

// Adds delta to the image offset of the entry at file offset `at`.
// 1, -4 when a seek fails, -5 when a read or write is short.
int32_t ShiftEntryOffset(int32_t file, uint32_t at, int32_t delta);

// Rewrites the directory's number of images as count + delta (16 bits).
// 1, -4 or -5 as above.
int32_t AdjustImageCount(int32_t file, int32_t delta);

}  // namespace bmpf
