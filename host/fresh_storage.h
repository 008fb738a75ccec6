// Zeroed pixel storage for bitmaps. Large storage is mapped on its own and
// made ready ahead of the rows that fill it.
#pragma once

#include <stdint.h>

namespace imgk {

// Zeroed storage of `bytes` bytes, or null; release with FreeStorage and the
// same size.
uint8_t* AllocateStorage(uint64_t bytes);
void FreeStorage(uint8_t* pixels, uint64_t bytes);

}  // namespace imgk
