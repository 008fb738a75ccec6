// The directory of an existing icon or cursor file.
#include "write/icon_directory.h"

#include "kernel/bytes.h"
#include "write/write_layout.h"
#include "write/write_ops.h"

namespace bmpf {

bool ReadIconDirectory(int32_t file, uint32_t* count, int32_t* bytesRead) {
  uint8_t header[kDirHeaderSize] = {};
  *count = 0;
  *bytesRead = KernelFileRead(file, header, sizeof header);
  if (*bytesRead != static_cast<int32_t>(sizeof header)) return false;
  const uint32_t type = LoadLe16(header + kDirTypeAt);
  *count = LoadLe16(header + kDirCountAt);
  if (LoadLe16(header) != 0 || (type != kDirTypeIcon && type != kDirTypeCursor) || *count == 0) return false;

  const int32_t length = KernelFileSeek(file, 0, KSEEK_END);
  const uint32_t directoryEnd = kDirHeaderSize + kDirEntrySize * *count;
  if (length < 0 || static_cast<uint32_t>(length) < directoryEnd) return false;
  for (uint32_t page = 1; page <= *count; ++page) {
    uint8_t entry[kDirEntrySize];
    if (!SeekTo(file, DirEntryAt(page)) || KernelFileRead(file, entry, sizeof entry) != static_cast<int32_t>(sizeof entry)) {
      return false;
    }
    if (LoadLe32(entry + kEntryOffsetAt) < directoryEnd) return false;
  }
  return true;
}

bool ShiftEntryOffset(int32_t file, uint32_t at, int32_t delta) {
  uint8_t entry[kDirEntrySize];
  if (!SeekTo(file, at) || KernelFileRead(file, entry, sizeof entry) != static_cast<int32_t>(sizeof entry)) return false;
  StoreLe32(entry + kEntryOffsetAt, LoadLe32(entry + kEntryOffsetAt) + static_cast<uint32_t>(delta));
  return SeekTo(file, at) && WriteAll(file, entry, sizeof entry);
}

bool AdjustImageCount(int32_t file, int32_t delta) {
  uint8_t header[kDirHeaderSize];
  if (!SeekTo(file, 0) || KernelFileRead(file, header, sizeof header) != static_cast<int32_t>(sizeof header)) return false;
  StoreLe16(header + kDirCountAt, (LoadLe16(header + kDirCountAt) + static_cast<uint32_t>(delta)) & 0xFFFFu);
  return SeekTo(file, 0) && WriteAll(file, header, sizeof header);
}

}  // namespace bmpf
