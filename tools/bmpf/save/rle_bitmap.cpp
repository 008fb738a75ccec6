#include "save/rle_bitmap.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "filter/file_layout.h"
#include "kernel/kernel.h"
#include "png/cpus_given.h"
#include "report/module_words.h"
#include "report/error.h"
#include "save/rle_batch.h"

namespace bmpf_tool {
namespace {

using bmpf::StoreLe16;
using bmpf::StoreLe32;

constexpr uint8_t kEndOfBitmap[2] = {0x00, 0x01};
// Encoded rows gather up to this many bytes before they go to the file.
constexpr size_t kFlushBytes = 256 * 1024;
// Pixels of the rows fetched before they are packed together.
constexpr uint32_t kBatchPixels = 512 * 1024;
// A file past this length has file positions that signed 32-bit fields, as
// most readers take them, cannot hold.
constexpr uint64_t kMostFileBytes = 0x7FFFFFFF;

std::string Failure(int32_t result) { return WithCode(ResultText(result), result); }

// The stand-in's save callbacks for one save: the rows and the palette at the
// output depth, as the module's save gets them. The end callback goes with it.
class SaveRows {
 public:
  SaveRows(BitmapRecord* source, int32_t bits, const HostReduction* how) : source_(source), how_(how) {
    result_ = HostSaveStart(source, &out_, bits, &flags_, &row_, 1, How(), nullptr, &paletteBlock_);
  }
  ~SaveRows() { HostSaveEnd(source_, &out_, &flags_, &row_, &paletteBlock_); }
  SaveRows(const SaveRows&) = delete;
  SaveRows& operator=(const SaveRows&) = delete;

  // The start callback's result: 1 or more when rows may be asked for.
  int32_t Started() const { return result_; }
  const BitmapRecord& Out() const { return *out_; }
  const uint8_t* Palette() const { return paletteBlock_ + bmpf::kPaletteBlockEntriesAt; }
  // Stored row `row` of the source at the output depth, or null.
  const uint8_t* Row(int32_t row) {
    return HostSaveRow(source_, out_, row_, row, 1, flags_, How(), nullptr, paletteBlock_) == 1 ? row_ : nullptr;
  }

 private:
  // The reduction as the callbacks take it, in their first data word.
  void* How() const { return const_cast<HostReduction*>(how_); }

  BitmapRecord* const source_;
  const HostReduction* const how_;
  BitmapRecord* out_ = nullptr;
  uint32_t flags_ = 0;
  uint8_t* row_ = nullptr;
  uint8_t* paletteBlock_ = nullptr;
  int32_t result_ = 0;
};

// The file header, information header and palette, with the size fields
// left 0 until the encoded length is known.
std::vector<uint8_t> Headers(const BitmapRecord& out, int32_t bits, const uint8_t* palette) {
  using namespace bmpf;
  const uint32_t paletteBytes = kPaletteEntryBytes << bits;
  const uint32_t pixelsAt = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
  std::vector<uint8_t> head(pixelsAt, 0);
  uint8_t* f = head.data();
  StoreLe16(f, kSignatureBM);
  StoreLe32(f + kFileHeaderPixelOffset, pixelsAt);
  uint8_t* h = f + kFileHeaderSize;
  StoreLe32(h + kInfoSize, kInfoHeaderSize);
  StoreLe32(h + kInfoWidth, static_cast<uint32_t>(out.width));
  StoreLe32(h + kInfoHeight, static_cast<uint32_t>(out.height));  // positive: bottom row first
  StoreLe16(h + kInfoPlanes, 1);
  StoreLe16(h + kInfoBitCount, static_cast<uint32_t>(bits));
  StoreLe32(h + kInfoCompression, bits == 8 ? BMPF_COMPRESSION_RLE8 : BMPF_COMPRESSION_RLE4);
  StoreLe32(h + kInfoXPelsPerMeter, PixelsPerMetre(out.xResolution));
  StoreLe32(h + kInfoYPelsPerMeter, PixelsPerMetre(out.yResolution));
  memcpy(h + kInfoHeaderSize, palette, paletteBytes);
  return head;
}

// A stored row of 4-bit indices, first pixel in the high nibble, one a byte.
void UnpackNibbles(const uint8_t* row, uint32_t width, uint8_t* indices) {
  for (uint32_t x = 0; x < width; ++x) indices[x] = (row[x / 2] >> (x & 1 ? 0 : 4)) & 0x0F;
}

bool WriteBytes(FILE* file, const std::vector<uint8_t>& bytes) {
  return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Puts the file's length and the pixel data's length into their fields.
bool WriteSizes(FILE* file, uint32_t length, uint32_t pixelsAt) {
  uint8_t field[4];
  StoreLe32(field, length);
  if (fseeko(file, bmpf::kFileHeaderTotalSize, SEEK_SET) != 0 || fwrite(field, 1, 4, file) != 4) return false;
  StoreLe32(field, length - pixelsAt);
  return fseeko(file, bmpf::kBitmapImageSizeAt, SEEK_SET) == 0 && fwrite(field, 1, 4, file) == 4;
}

// Appends a batch's packets to `bytes`, writing them out past kFlushBytes;
// false when a write failed. *length counts what went to the file.
bool WriteBatch(FILE* file, const RleBatch& batch, std::vector<uint8_t>* bytes, uint64_t* length) {
  for (size_t k = 0; k < batch.Pieces(); ++k) {
    const std::vector<uint8_t>& piece = batch.Piece(k);
    bytes->insert(bytes->end(), piece.begin(), piece.end());
    if (bytes->size() < kFlushBytes) continue;
    *length += bytes->size();
    if (*length > kMostFileBytes) return true;  // refused by the caller, nothing more written
    if (!WriteBytes(file, *bytes)) return false;
    bytes->clear();
  }
  return true;
}

// The headers, every row bottom row first, end of bitmap and the sizes.
// Rows are fetched in order a batch at a time and packed on the CPUs given.
std::string WriteFile(FILE* file, SaveRows& rows, BitmapRecord* source, int32_t bits, int threads) {
  const BitmapRecord& out = rows.Out();
  const uint32_t width = static_cast<uint32_t>(out.width);
  std::vector<uint8_t> bytes = Headers(out, bits, rows.Palette());
  const uint32_t pixelsAt = static_cast<uint32_t>(bytes.size());
  uint64_t length = 0;
  // Asking for the CPUs given reads the cgroup's files: not for small images.
  const bool threaded = uint64_t{width} * static_cast<uint32_t>(source->height) >= 2 * RleBatch::kPixelsPerThread;
  RleBatch batch(bits, width, !threaded ? 1 : threads > 0 ? threads : png_codec::CpusGiven());
  const uint32_t batchRows = width < kBatchPixels ? kBatchPixels / (width ? width : 1) : 1;
  // The module asks for stored rows so that the bottom row comes first.
  const bool bottomFirst = source->rowOrder == BMPF_ROWS_BOTTOM_FIRST;
  const int32_t h = source->height;
  for (int32_t k = 0; k < h && length <= kMostFileBytes; ++k) {
    const uint8_t* row = rows.Row(bottomFirst ? k : h - 1 - k);
    if (!row) return Failure(0);
    uint8_t* indices = batch.AddRow();
    if (bits == 4) {
      UnpackNibbles(row, width, indices);
    } else {
      memcpy(indices, row, width);
    }
    if (batch.Rows() < batchRows && k + 1 < h) continue;
    batch.Encode();
    if (!WriteBatch(file, batch, &bytes, &length)) return Failure(BMPF_ERR_WRITE);
  }
  bytes.insert(bytes.end(), kEndOfBitmap, kEndOfBitmap + sizeof kEndOfBitmap);
  length += bytes.size();
  if (length > kMostFileBytes) {
    return "the run-length data of " + std::to_string(out.width) + " x " + std::to_string(out.height) +
           " pixels takes past the 2 GiB a bitmap file may hold here; give PNG";
  }
  if (!WriteBytes(file, bytes) || !WriteSizes(file, static_cast<uint32_t>(length), pixelsAt)) {
    return Failure(BMPF_ERR_WRITE);
  }
  return "";
}

}  // namespace

std::string WriteRleBitmap(const std::string& path, BitmapRecord* source, int32_t bits, const HostReduction* how,
                           int threads) {
  SaveRows rows(source, bits, how);
  if (rows.Started() < 1) return Failure(rows.Started());
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return Failure(BMPF_ERR_CREATE);
  std::string error = WriteFile(file, rows, source, bits, threads);
  if (fclose(file) != 0 && error.empty()) error = Failure(BMPF_ERR_WRITE);
  return error;
}

}  // namespace bmpf_tool
