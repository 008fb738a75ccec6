// Exact reads, seeks and writes on the kernel's files: each answers whether
// the kernel did all that was asked.
#pragma once

#include <stdint.h>

#include "kernel/kernel.h"

namespace bmpf {

// Seeks from the start; true when the file position is now `at`.
inline bool SeekTo(int32_t file, uint32_t at) {
  return at <= 0x7FFFFFFFu && KernelFileSeek(file, static_cast<int32_t>(at), KSEEK_SET) == static_cast<int32_t>(at);
}

// True when all count bytes were read.
inline bool ReadExactly(int32_t file, void* buffer, uint32_t count) {
  return KernelFileRead(file, buffer, count) == static_cast<int32_t>(count);
}

// True when a write of count bytes went through whole.
inline bool WriteAll(int32_t file, const void* data, uint32_t count) {
  return KernelFileWrite(file, data, count) == static_cast<int32_t>(count);
}

}  // namespace bmpf
