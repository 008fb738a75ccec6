#include "read/png_whole_rows.h"

#include <libdeflate.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace bmpf_tool {
namespace {

constexpr char kCutShort[] = "the file is cut short";
constexpr char kBadCrc[] = "a chunk's checksum (CRC) is wrong: the file is damaged";
constexpr char kBadChunks[] = "its chunks are damaged or out of order";
constexpr char kBadData[] = "its compressed image data is damaged";
// A chunk's length is at most 2^31 - 1; the head is its length and type.
constexpr uint32_t kMostChunkBytes = 0x7FFFFFFF;
constexpr size_t kHeadBytes = 8, kCrcBytes = 4;
constexpr size_t kPieceBytes = 64 * 1024;
constexpr size_t kRgbBytes = 3;

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

bool IsType(const uint8_t* head, const char* type) { return memcmp(head + 4, type, 4) == 0; }

// A chunk whose type starts with a capital letter is one a reader must know.
bool IsCritical(const uint8_t* head) { return (head[4] & 0x20) == 0; }

// Reads the data of the chunk at `at` (head `head`), appending it to *data
// when given, and checks its checksum; "" or why not.
std::string ReadChunk(const StreamReader& read, uint64_t at, const uint8_t* head, std::vector<uint8_t>* data) {
  const uint32_t length = Be32(head);
  uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  uint8_t piece[kPieceBytes];
  for (uint32_t done = 0; done < length;) {
    const size_t n = std::min<size_t>(kPieceBytes, length - done);
    uint8_t* into = piece;
    if (data) {
      data->resize(data->size() + n);
      into = data->data() + data->size() - n;
    }
    if (!read(at + kHeadBytes + done, into, n)) return kCutShort;
    crc = libdeflate_crc32(crc, into, n);
    done += static_cast<uint32_t>(n);
  }
  uint8_t stored[kCrcBytes];
  if (!read(at + kHeadBytes + length, stored, sizeof stored)) return kCutShort;
  return Be32(stored) == crc ? "" : kBadCrc;
}

// Joins the image data chunks (the first at or after `at`) into *data and
// checks each chunk after them up to IEND; "" or why not. A stream that
// ends before IEND still holds its whole image.
std::string ReadImageData(const StreamReader& read, uint64_t at, std::vector<uint8_t>* data) {
  uint8_t head[kHeadBytes];
  bool seen = false, after = false;
  for (; read(at, head, sizeof head); at += kHeadBytes + Be32(head) + kCrcBytes) {
    if (Be32(head) > kMostChunkBytes) return kBadChunks;
    const bool idat = IsType(head, "IDAT");
    if (!idat && !seen) continue;  // before the image data: read already
    if (!idat && IsCritical(head) && !IsType(head, "IEND")) return kBadChunks;
    seen = true;
    after = after || !idat;
    // The image data ends at the first other chunk: later image data is
    // checked but not joined (the rows then fall short).
    const std::string error = ReadChunk(read, at, head, idat && !after ? data : nullptr);
    if (!error.empty()) return error;
    if (IsType(head, "IEND")) return "";
  }
  return seen ? "" : kCutShort;
}

// The predictor of the Paeth filter: of left, up and up-left, the one
// nearest to left + up - up-left.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes filter `filter` of `row` (n bytes) in place, `up` the row above
// unfiltered (or null for the first); false for a filter that does not
// exist.
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* up, size_t n) {
  const size_t bpp = kRgbBytes;
  switch (filter) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; up && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
      return true;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + (up ? up[i] : 0)) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int above = up ? up[i] : 0, corner = up && i >= bpp ? up[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Paeth(left, above, corner));
      }
      return true;
    default: return false;
  }
}

// Why a zlib stream that libdeflate refused cannot be inflated: cut short
// when it ends before its end is reached (zlib asks for more), else
// damaged. Only a failure pays for this second pass.
std::string WhyNotInflated(const std::vector<uint8_t>& compressed) {
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return "out of memory";
  z.next_in = const_cast<uint8_t*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  uint8_t sink[kPieceBytes];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = sink;
    z.avail_out = sizeof sink;
    rc = inflate(&z, Z_NO_FLUSH);
  }
  inflateEnd(&z);
  return rc == Z_BUF_ERROR && z.avail_in == 0 ? kCutShort : kBadData;
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::string InflateWholeRgbRows(const StreamReader& read, uint32_t width, uint32_t height, WholeRgbRows* rows) {
  std::vector<uint8_t> compressed;
  std::string error = ReadImageData(read, 8, &compressed);
  if (!error.empty()) return error;
  const size_t rowBytes = size_t{width} * kRgbBytes, filtered = rowBytes + 1;
  const size_t size = filtered * height;
  rows->bytes.reset(new (std::nothrow) uint8_t[size]);
  if (!rows->bytes) return "out of memory";
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return "out of memory";
  size_t made = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(inflater.get(), compressed.data(), compressed.size(), rows->bytes.get(), size, &made);
  if (result == LIBDEFLATE_BAD_DATA) return WhyNotInflated(compressed);
  std::vector<uint8_t>().swap(compressed);
  if (result == LIBDEFLATE_SHORT_OUTPUT || (result == LIBDEFLATE_SUCCESS && made < size)) {
    return kCutShort;
  }
  if (result != LIBDEFLATE_SUCCESS) return kBadData;
  const uint8_t* up = nullptr;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows->bytes.get() + size_t{y} * filtered;
    if (!Unfilter(row[0], row + 1, up, rowBytes)) return kBadData;
    up = row + 1;
  }
  rows->rowBytes = rowBytes;
  return "";
}

void WholeRgbRows::CopyBgr(uint32_t y, uint8_t* out) const {
  const uint8_t* in = bytes.get() + size_t{y} * (rowBytes + 1) + 1;
  for (size_t i = 0; i < rowBytes; i += kRgbBytes) {
    out[i] = in[i + 2];
    out[i + 1] = in[i + 1];
    out[i + 2] = in[i];
  }
}

}  // namespace bmpf_tool
