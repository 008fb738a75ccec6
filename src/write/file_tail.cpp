// ShiftFileTail: moves the end of a file to open or close a gap inside it.
#include <string.h>

#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr uint32_t kPieceBytes = 1024;

// Opens a gap of to - from bytes at `from`: lengthens the file, then copies
// the tail back to front so that no byte is overwritten before it is read.
int32_t GrowTail(int32_t file, uint32_t from, uint32_t to, uint8_t* piece) {
  const int32_t end = KernelFileSeek(file, 0, KSEEK_END);
  if (end < 0) return BMPF_ERR_SEEK;
  memset(piece, 0, kPieceBytes);
  for (uint32_t left = to - from; left > 0;) {
    const uint32_t n = left < kPieceBytes ? left : kPieceBytes;
    if (!WriteAll(file, piece, n)) return BMPF_ERR_WRITE;
    left -= n;
  }
  const int32_t grown = KernelFileSeek(file, 0, KSEEK_END);
  if (grown < 0) return BMPF_ERR_SEEK;
  uint32_t source = static_cast<uint32_t>(end);
  uint32_t target = static_cast<uint32_t>(grown);
  while (source > from) {
    const uint32_t n = source - from < kPieceBytes ? source - from : kPieceBytes;
    source -= n;
    if (!SeekTo(file, source)) return BMPF_ERR_SEEK;
    if (!ReadExactly(file, piece, n)) return BMPF_ERR_WRITE;
    if (!SeekTo(file, target - n)) return BMPF_ERR_SEEK;
    if (!WriteAll(file, piece, n)) return BMPF_ERR_WRITE;
    target -= n;
  }
  return BMPF_OK;
}

// Closes the gap from `to` up to `from`: copies the tail front to back, then
// cuts the file where the copy ends. A read that stops before the end of
// the file fails: cutting there would lose the rest of the tail.
int32_t ShrinkTail(int32_t file, uint32_t from, uint32_t to, uint8_t* piece) {
  const int32_t end = KernelFileSeek(file, 0, KSEEK_END);
  if (end < 0) return BMPF_ERR_SEEK;
  while (true) {
    if (!SeekTo(file, from)) return BMPF_ERR_SEEK;
    const int32_t n = KernelFileRead(file, piece, kPieceBytes);
    if (n < 0) return BMPF_ERR_WRITE;
    const uint32_t got = static_cast<uint32_t>(n);
    if (got < kPieceBytes && from + got != static_cast<uint32_t>(end)) return BMPF_ERR_WRITE;
    from += got;
    if (got > 0) {
      if (!SeekTo(file, to)) return BMPF_ERR_SEEK;
      if (!WriteAll(file, piece, got)) return BMPF_ERR_WRITE;
    }
    to += got;
    if (got < kPieceBytes) break;
  }
  if (!SeekTo(file, to)) return BMPF_ERR_SEEK;
  return KernelFileWrite(file, piece, 0) == 0 ? BMPF_OK : BMPF_ERR_WRITE;
}

}  // namespace

int32_t ShiftFileTail(int32_t file, uint32_t from, uint32_t to) {
  if (to == from) return BMPF_OK;
  uint8_t piece[kPieceBytes];
  return to > from ? GrowTail(file, from, to, piece) : ShrinkTail(file, from, to, piece);
}

}  // namespace bmpf
