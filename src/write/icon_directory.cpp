// The directory of an existing icon or cursor file.
#include "write/icon_directory.h"

#include "filter/file_layout.h"
#include "kernel/bytes.h"
#include "kernel/file_io.h"

namespace bmpf {
namespace {

// Reads `count` bytes at `at`: 1, -4 when the seek fails, -5 when short.
int32_t ReadAt(int32_t file, uint32_t at, uint8_t* out, uint32_t count) {
  if (!SeekTo(file, at)) return BMPF_ERR_SEEK;
  return ReadExactly(file, out, count) ? BMPF_OK : BMPF_ERR_WRITE;
}

// Writes `count` bytes at `at`: 1, -4 or -5.
int32_t WriteAt(int32_t file, uint32_t at, const uint8_t* data, uint32_t count) {
  if (!SeekTo(file, at)) return BMPF_ERR_SEEK;
  return WriteAll(file, data, count) ? BMPF_OK : BMPF_ERR_WRITE;
}

// A header read that came back short: a file shorter than a header, read
// whole (the empty file included), is no icon; a read that stopped before
// the end of the file is a failing medium.
IconDirectoryState ClassifyShortHeader(int32_t file, int32_t got) {
  if (got < 0) return kUnreadable;
  const int32_t length = KernelFileSeek(file, 0, KSEEK_END);
  return length == got ? kNotAnIcon : kUnreadable;
}

}  // namespace

IconDirectoryState ReadIconDirectory(int32_t file, uint32_t* count) {
  uint8_t header[kIconDirSize] = {};
  *count = 0;
  const int32_t got = KernelFileRead(file, header, sizeof header);
  if (got != static_cast<int32_t>(sizeof header)) return ClassifyShortHeader(file, got);
  IconDirectory dir;
  if (!ParseIconDirectory(header, &dir)) return kNotAnIcon;
  *count = dir.count;

  const int32_t length = KernelFileSeek(file, 0, KSEEK_END);
  if (length < 0) return kUnreadable;
  const uint32_t directoryEnd = kIconDirSize + kIconEntrySize * *count;
  if (static_cast<uint32_t>(length) < directoryEnd) return kNotAnIcon;
  for (uint32_t page = 1; page <= *count; ++page) {
    uint8_t entry[kIconEntrySize];
    if (ReadAt(file, IconEntryOffset(page), entry, sizeof entry) != BMPF_OK) return kUnreadable;
    const uint32_t imageAt = LoadLe32(entry + kIconEntryImageOffset);
    if (imageAt < directoryEnd || imageAt >= static_cast<uint32_t>(length)) return kNotAnIcon;
  }
  return kEditableIcon;
}

int32_t ShiftEntryOffset(int32_t file, uint32_t at, int32_t delta) {
  uint8_t entry[kIconEntrySize];
  const int32_t rc = ReadAt(file, at, entry, sizeof entry);
  if (rc != BMPF_OK) return rc;
  StoreLe32(entry + kIconEntryImageOffset, LoadLe32(entry + kIconEntryImageOffset) + static_cast<uint32_t>(delta));
  return WriteAt(file, at, entry, sizeof entry);
}

int32_t AdjustImageCount(int32_t file, int32_t delta) {
  uint8_t header[kIconDirSize];
  const int32_t rc = ReadAt(file, 0, header, sizeof header);
  if (rc != BMPF_OK) return rc;
  StoreLe16(header + kIconDirCount, (LoadLe16(header + kIconDirCount) + static_cast<uint32_t>(delta)) & 0xFFFFu);
  return WriteAt(file, 0, header, sizeof header);
}

}  // namespace bmpf
