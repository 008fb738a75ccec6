#include "read/band_rows.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "host_load.h"
#include "read/byte_order.h"
#include "read/describe.h"
#include "read/file_kind.h"
#include "read/masked_pixels.h"
#include "read/missing_rows.h"

namespace bmpf_tool {
namespace {

// The highest file position the module's 32-bit offsets reach.
constexpr uint64_t kMostFileBytes = 0x7FFFFFFF;

uint32_t Side(int32_t side) { return static_cast<uint32_t>(side < 0 ? -static_cast<int64_t>(side) : side); }

bool IsBandDepth(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24; }

// Bytes of the palette or masks the module reads after the header, before
// it looks at the pixel offset: palette entries as the header counts them
// (every entry of the depth unless a Windows header names fewer; 3 bytes
// each after a 12-byte header, where the pixel offset may cut them short),
// or the three masks after a 40-byte header.
uint64_t TableBytes(const uint8_t* head, int32_t bits) {
  const uint64_t infoSize = Le32(head + 14), pixelsAt = Le32(head + 10);
  const uint32_t entries = 1u << (bits <= 8 ? bits : 0);
  if (infoSize == 12) {
    const uint64_t paletteAt = 14 + infoSize, full = bits <= 8 ? 3 * entries : 0;
    return pixelsAt > paletteAt && pixelsAt < paletteAt + full ? pixelsAt - paletteAt : full;
  }
  if (bits > 8) return Le32(head + 30) == 3 && infoSize < 52 ? 12 : 0;
  const uint32_t used = Le32(head + 46);
  return 4 * uint64_t{used != 0 && used < entries ? used : entries};
}

// True when a "BM" file holds every row counted from where the module
// starts them: the pixel offset, unless the palette or masks it reads
// first reach past it. Rows such a palette overlaps would otherwise run
// past the file's end unseen by the row check, and be read as left over
// from the row before.
bool HoldsRowsPastItsTables(const ByteSource& file, int32_t bits, uint32_t width, uint32_t height) {
  uint8_t head[50] = {};
  if (file.ReadSome(0, head, sizeof head) < 30 || head[0] != 'B' || head[1] != 'M') return false;
  const uint64_t start = std::max<uint64_t>(Le32(head + 10), 14 + uint64_t{Le32(head + 14)} + TableBytes(head, bits));
  const uint64_t stride = (uint64_t{width} * static_cast<uint32_t>(bits) + 31) / 32 * 4;
  return start <= file.Size() && stride * height <= file.Size() - start;
}

// True when the module's rows are all there is to the pixels: no alpha
// channel, and 16-bit masks (if any) the module's 5-5-5 or 5-6-5. bmpf reads
// the others itself, from the whole file.
bool ModuleReadsAll(const ByteSource& file) {
  MaskedLayout m;
  if (!ReadMaskedLayout(file, &m).empty()) return false;
  if (!m.present || m.compression == 0) return m.alpha == AlphaSource::kNone;
  const uint32_t red = m.masks[0], green = m.masks[1], blue = m.masks[2];
  return m.alpha == AlphaSource::kNone && m.compression == 3 && blue == 0x001F &&
         ((red == 0x7C00 && green == 0x03E0) || (red == 0xF800 && green == 0x07E0));
}

}  // namespace

bool ReadsByBands(const Input& input, int32_t page, FileInfoRecord* info) {
  if (input.IsPng() || !input.Directory().entries.empty() || page != 1) return false;
  if (input.Bytes().Size() > kMostFileBytes) return false;
  std::string why;
  if (CountInputPages(input, &why) != 1) return false;
  if (DescribeFilePage(input.Path(), page, info) != BMPF_OK) return false;
  if (!IsBandDepth(info->bitsPerPixel) || info->width <= 0 || info->height == 0) return false;
  if (!ModuleReadsAll(input.Bytes())) return false;
  if (!HoldsRowsPastItsTables(input.Bytes(), info->bitsPerPixel, static_cast<uint32_t>(info->width),
                              Side(info->height))) {
    return false;
  }
  const RowCheck rows = CheckRows(input.Bytes(), input.Directory(), page, false);
  return !rows.runLength && rows.rows == Side(info->height) && rows.missing == 0;
}

BandRows::BandRows(uint32_t bandBytes) : bandBytes_(bandBytes) {
  memset(&info_, 0, sizeof info_);
  memset(&image_, 0, sizeof image_);
  memset(&band_, 0, sizeof band_);
}

BandRows::~BandRows() {
  FreeBand();
  KernelBitmapFree(&image_);
}

void BandRows::FreeBand() {
  if (hasBand_) KernelBitmapFree(&band_);
  hasBand_ = false;
  bandCount_ = 0;
}

std::string BandRows::Open(const Input& input, int32_t page, const FileInfoRecord& info) {
  path_ = input.Path();
  page_ = page;
  info_ = info;
  fileSize_ = input.Bytes().Size();
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return WhyUnreadable(path_, BMPF_ERR_OPEN);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  KernelBitmapInit(&image_, info.width, static_cast<int32_t>(Side(info.height)), info.bitsPerPixel);
  const std::string error = LoadBand(0, 1);
  if (!error.empty()) return error;
  image_.rowOrder = band_.rowOrder;
  image_.colorOrder = band_.colorOrder;
  image_.xResolution = band_.xResolution;
  image_.yResolution = band_.yResolution;
  int32_t count = 0;
  const uint8_t* entries = HostPaletteEntries(band_.paletteHandle, &count);
  if (entries) {
    image_.paletteHandle = KernelPaletteCreate(entries, count);
    if (!image_.paletteHandle) return ResultText(BMPF_ERR_NO_MEMORY);
  }
  const uint32_t rowBytes = static_cast<uint32_t>(image_.bytesPerRow);
  bandRows_ = std::min(std::max(bandBytes_ / rowBytes, 1u), static_cast<uint32_t>(image_.height));
  return "";
}

const uint8_t* BandRows::Row(uint32_t row) {
  if (!error_.empty()) return nullptr;
  const uint32_t height = static_cast<uint32_t>(image_.height);
  if (row >= height) {
    error_ = "row " + std::to_string(row) + " is past the image's " + std::to_string(height);
    return nullptr;
  }
  if (!hasBand_ || row < bandFirst_ || row - bandFirst_ >= bandCount_) {
    // Rows asked for below the band held come next downwards, else upwards.
    const bool down = hasBand_ && row < bandFirst_;
    const uint32_t first = down ? (row + 1 > bandRows_ ? row + 1 - bandRows_ : 0) : row;
    const uint32_t count = down ? row + 1 - first : std::min(bandRows_, height - row);
    error_ = LoadBand(first, count);
    if (!error_.empty()) return nullptr;
  }
  return HostBitmapPixels(&band_) + size_t{row - bandFirst_} * static_cast<uint32_t>(band_.bytesPerRow);
}

// Loads stored rows [first, first + count) into a fresh band record, then
// makes sure they all came from the file as it was checked: the module
// reads a file that was cut short, or whose read failed, as if it ended
// there, with the rows past it left as they were.
std::string BandRows::LoadBand(uint32_t first, uint32_t count) {
  FreeBand();
  const HostBand band = {first, count, static_cast<uint32_t>(image_.height)};
  int32_t rowsStored = 0;
  HostTakeReadError();
  const int32_t result = HostLoadDescribedFile(path_.c_str(), page_, &info_, &band, &band_, &rowsStored);
  hasBand_ = true;
  // A file cut short or a failed read can make the module refuse the
  // header it read the first time: they are the reason, not the refusal.
  const bool readFailed = HostTakeReadError() != 0;
  const std::string changed = CheckFileUnchanged();
  if (!changed.empty()) return changed;
  if (readFailed) return "a read of the file failed (input/output error) at row " + std::to_string(first);
  if (result != BMPF_OK) return WhyUnreadable(path_, result);
  int32_t heldFirst = 0, heldRows = 0;
  if (band_.width != image_.width || band_.height != image_.height || band_.bitsPerPixel != image_.bitsPerPixel ||
      rowsStored != static_cast<int32_t>(count) || HostBitmapBand(&band_, &heldFirst, &heldRows) != 1 ||
      heldFirst != static_cast<int32_t>(first) || heldRows != static_cast<int32_t>(count)) {
    return "the file changed while it was read (at row " + std::to_string(first) + ")";
  }
  bandFirst_ = first;
  bandCount_ = count;
  return "";
}

// "" while the file is the one checked, with at least the bytes it had.
std::string BandRows::CheckFileUnchanged() const {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return "the file went away while it was read";
  if (st.st_dev != device_ || st.st_ino != inode_) return "the file was replaced while it was read";
  if (static_cast<uint64_t>(st.st_size) < fileSize_) {
    return "the file was cut short while it was read (" + std::to_string(fileSize_) + " bytes, now " +
           std::to_string(st.st_size) + ")";
  }
  return "";
}

}  // namespace bmpf_tool
