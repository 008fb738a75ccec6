// Zeroed pixel storage for bitmaps. Large storage is mapped on its own and
// made ready ahead of the rows that fill it.
#pragma once

#include <stdint.h>

namespace imgk {

// The mapping-in of a large storage's pages, shared by helpers and the
// thread that fills it.
struct StorageFill;

// Zeroed storage of `bytes` bytes, or null; *fill receives its mapping-in,
// or null when there is none to share (small storage). Release both with
// FreeStorage and the same size.
uint8_t* AllocateStorage(uint64_t bytes, StorageFill** fill);

// For the thread that fills the storage, before it writes below byte `end`:
// maps in the pages up to a little past it that no helper has reached.
// Writes without it are as right, and may wait for faults.
void ReadyStorageUpTo(StorageFill* fill, uint64_t end);

void FreeStorage(uint8_t* pixels, uint64_t bytes, StorageFill* fill);

}  // namespace imgk
