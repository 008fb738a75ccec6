#include "read/missing_rows.h"

#include <string.h>

#include <vector>

#include "filter/file_layout.h"
#include "read/byte_order.h"

namespace bmpf_tool {
namespace {

// Run-length escapes: a zero count, then one of these (else an absolute run).
constexpr uint8_t kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2;

// Run-length data read from a file position on, a large chunk at a time,
// so that a walk over it holds neither the file nor its rows in memory.
class ChunkedData {
 public:
  // The chunk is no larger than the data left.
  ChunkedData(const ByteSource& file, uint64_t at)
      : file_(file), next_(at), bytes_(at < file.Size() && file.Size() - at < kChunk ? file.Size() - at : kChunk) {}

  // True when `n` bytes from the walk's position are in the chunk.
  bool Have(size_t n) {
    if (end_ - pos_ >= n) return true;
    memmove(bytes_.data(), bytes_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    const uint64_t left = next_ < file_.Size() ? file_.Size() - next_ : 0;
    const size_t room = bytes_.size() - end_;
    const size_t got = left < room ? static_cast<size_t>(left) : room;
    if (got == 0 || !file_.ReadAt(next_, bytes_.data() + end_, got)) return false;
    next_ += got;
    end_ += got;
    return end_ >= n;
  }
  const uint8_t* Here() const { return bytes_.data() + pos_; }
  void Skip(size_t n) { pos_ += n; }

  // Moves past the packets of the chunk that hold no escape: every packet
  // starts at an even offset, and one of count 0 is an escape, so four
  // packets at a time are passed while none of their count bytes is 0.
  void SkipRuns() {
    const uint8_t* p = Here();
    const uint8_t* last = bytes_.data() + end_;
    while (last - p >= 8 && NoCountZero(p) && NoCountZero(p + 4)) p += 8;
    pos_ = static_cast<size_t>(p - bytes_.data());
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 18;

  // True when neither of the two packets in the 4 bytes at `p` has count 0.
  // Each count sits in the low byte of a 16-bit lane; adding 0x7FFF to a
  // lane of at most 255 sets its top bit exactly when it is not 0.
  static bool NoCountZero(const uint8_t* p) {
    const uint32_t counts = Le32(p) & 0x00FF00FFu;
    return ((counts + 0x7FFF7FFFu) & 0x80008000u) == 0x80008000u;
  }

  const ByteSource& file_;
  uint64_t next_;  // the file position the chunk's end came from
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0, end_ = 0;
};

// Rows that run-length data starting at `at` does not reach before the file
// ends: its escapes are walked (runs are not expanded) up to the end of the
// bitmap; a row the data ends inside counts as missing.
uint64_t RunLengthRowsMissing(const ByteSource& file, uint64_t at, uint32_t compression, uint32_t rows) {
  ChunkedData data(file, at);
  uint64_t y = 0;
  while (y < rows) {
    data.SkipRuns();
    if (!data.Have(2)) break;
    const uint8_t count = data.Here()[0], code = data.Here()[1];
    data.Skip(2);
    if (count != 0) continue;  // a run of one value
    if (code == kEndOfBitmap) return 0;
    if (code == kEndOfLine) {
      ++y;
    } else if (code == kDelta) {
      if (!data.Have(2)) break;
      y += data.Here()[1];
      data.Skip(2);
    } else {
      const size_t bytes = compression == bmpf::kCompressionRle8 ? code : (code + 1u) / 2;
      // Absolute runs keep 16-bit alignment; data that ends before the
      // padding byte ends the walk as data that ends inside the run does.
      const size_t padded = (bytes + 1) & ~static_cast<size_t>(1);
      if (!data.Have(padded)) break;
      data.Skip(padded);
    }
  }
  return y < rows ? rows - y : 0;
}

RowCheck BitmapRows(const ByteSource& file, const InputDescription& d, bool walk) {
  RowCheck check;
  const BitmapLayout& l = d.bitmap;
  if (d.kind != InputKind::kBitmap || d.fileHeader.array || !l.present) return check;
  if (l.header.RunLength()) {
    check.rows = l.rows;
    check.runLength = true;
    check.what = "the run-length pixel data";
    if (l.rowsAt >= file.Size()) {
      check.missing = l.rows;
    } else if (walk) {
      check.missing = RunLengthRowsMissing(file, l.rowsAt, l.header.compression, l.rows);
    }
    return check;
  }
  if (l.rowBytes == 0) return check;
  check.rows = l.rows;
  check.missing = l.rows - l.rowsHeld;
  return check;
}

RowCheck IconRows(const IconEntry& entry) {
  RowCheck check;
  if (entry.png || !entry.rowsCounted) return check;
  check.rows = entry.rows;
  check.missing = entry.rows - entry.rowsHeld;
  if (check.missing) return check;
  check.missing = entry.rows - entry.maskRowsHeld;
  check.what = "the icon mask";
  check.mask = true;
  return check;
}

}  // namespace

std::string RowCheck::Shortfall() const {
  if (missing == 0) return "";
  return std::string(what) + " ends early: " + std::to_string(missing) + " of " + std::to_string(rows) +
         " rows are missing";
}

std::string RowCheck::Words() const { return missing == 0 ? "" : Shortfall() + " (loaded blank)"; }

RowCheck CheckRows(const ByteSource& file, const InputDescription& input, int32_t page, bool walkRunLength) {
  const IconDirectory& dir = input.directory;
  if (dir.entries.empty()) return BitmapRows(file, input, walkRunLength);
  if (page < 1 || static_cast<size_t>(page) > dir.entries.size()) return RowCheck();
  return IconRows(dir.entries[static_cast<size_t>(page - 1)]);
}

}  // namespace bmpf_tool
