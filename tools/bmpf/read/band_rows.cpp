#include "read/band_rows.h"

#include <string.h>

#include <algorithm>

#include "host_load.h"
#include "pixels/pixel_limit.h"
#include "report/module_words.h"
#include "read/file_kind.h"
#include "read/masked_pixels.h"
#include "read/missing_rows.h"

namespace bmpf_tool {
namespace {

// The highest file position the module's 32-bit offsets reach.
constexpr uint64_t kMostFileBytes = 0x7FFFFFFF;

uint32_t Side(int32_t side) { return static_cast<uint32_t>(side < 0 ? -static_cast<int64_t>(side) : side); }

bool IsBandDepth(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24; }

// True when a "BM" file holds every row counted from where the module
// starts them: the pixel offset, unless the palette or masks it reads
// first reach past it. Rows such a palette overlaps would otherwise run
// past the file's end unseen by the row check, and be read as left over
// from the row before.
bool HoldsRowsPastItsTables(const InputDescription& input) {
  const BitmapLayout& b = input.bitmap;
  return input.kind == InputKind::kBitmap && !input.fileHeader.array && b.present && b.rowBytes != 0 &&
         b.RowsEnd() <= input.fileSize;
}

// True when the module's rows are all there is to the pixels: no alpha
// channel, and 16-bit masks (if any) the module's 5-5-5 or 5-6-5. bmpf reads
// the others itself, from the whole file.
bool ModuleReadsAll(const InputDescription& input) {
  MaskedLayout m;
  if (!ReadMaskedLayout(input, &m).empty()) return false;
  if (!m.present || m.compression == 0) return m.alpha == AlphaSource::kNone;
  const uint32_t red = m.masks[0], green = m.masks[1], blue = m.masks[2];
  return m.alpha == AlphaSource::kNone && m.compression == 3 && blue == 0x001F &&
         ((red == 0x7C00 && green == 0x03E0) || (red == 0xF800 && green == 0x07E0));
}

}  // namespace

bool ReadsByBands(const Input& input, int32_t page, FileInfoRecord* info) {
  if (input.IsPng() || input.IsSvg() || !input.Directory().entries.empty() || page != 1) return false;
  if (input.Bytes().Size() > kMostFileBytes) return false;
  std::string why;
  if (CountInputPages(input, &why) != 1) return false;
  if (input.ModulePage(page, info) != BMPF_OK) return false;
  if (!IsBandDepth(info->bitsPerPixel) || info->width <= 0 || info->height == 0) return false;
  if (!ModuleReadsAll(input.Description()) || !HoldsRowsPastItsTables(input.Description())) return false;
  const RowCheck rows = CheckRows(input.Bytes(), input.Description(), page, false);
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
  // The image is never held, so only the pixel limit itself applies to it,
  // not the memory an image held would need.
  const std::string overLimit = CheckPixelLimit(static_cast<uint64_t>(info.width), Side(info.height));
  if (!overLimit.empty()) return overLimit;
  input_ = &input;
  page_ = page;
  info_ = info;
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
  const int32_t result = HostLoadDescribedFile(input_->ModuleName().c_str(), page_, &info_, &band, &band_, &rowsStored);
  hasBand_ = true;
  // A file cut short or a failed read can make the module refuse the
  // header it read the first time: they are the reason, not the refusal.
  const bool readFailed = HostTakeReadError() != 0;
  const std::string changed = input_->CheckUnchanged();
  if (!changed.empty()) return changed;
  if (readFailed) return "a read of the file failed (input/output error) at row " + std::to_string(first);
  if (result != BMPF_OK) return input_->WhyRefused(result);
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

}  // namespace bmpf_tool
