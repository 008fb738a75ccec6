// Reading and correcting the directory of an existing icon or cursor file.
#pragma once

#include <stdint.h>

namespace bmpf {

// Reads the 6-byte directory header and checks that the file is an icon or
// cursor file whose directory can be edited in place: reserved 0, type 1 or
// 2, at least one image, every entry inside the file, and every image behind
// the directory (the edits move all images by 16 bytes). *count is the number
// of images. `bytesRead` says how many header bytes there were.
bool ReadIconDirectory(int32_t file, uint32_t* count, int32_t* bytesRead);

// Adds delta to the image offset of the entry at file offset `at`.
// True when the entry was read and written back whole.
bool ShiftEntryOffset(int32_t file, uint32_t at, int32_t delta);

// Rewrites the directory's number of images as count + delta (16 bits).
// True when the header was read and written back whole.
bool AdjustImageCount(int32_t file, int32_t delta);

}  // namespace bmpf
