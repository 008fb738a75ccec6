// An image read by bands saved through the module, or at RLE by the tool's
// own packets: the stand-in's save callbacks take each row asked for from
// the bands.
#include "host_save.h"
#include "report/module_words.h"
#include "report/error.h"
#include "save/band_saves.h"
#include "save/bitmap_save.h"
#include "save/colour_count.h"
#include "save/rle_bitmap.h"

namespace bmpf_tool {
namespace {

// The save's row source: stored row `row` of the bands.
const uint8_t* BMPF_CALL RowFromBands(void* data, int32_t row) {
  return static_cast<BandRows*>(data)->Row(static_cast<uint32_t>(row));
}

bool HasPalette(const BitmapRecord& image) {
  int32_t count = 0;
  return HostPaletteEntries(image.paletteHandle, &count) != nullptr;
}

}  // namespace

int32_t StreamDefaultDepth(int32_t format, BandRows& rows, std::string* error) {
  // A palette image has at most 256 colours: past 16 the answer is 8 bits.
  const BitmapRecord& image = rows.Image();
  RowColours colours(image, image.bitsPerPixel <= 8 ? 16 : 256);
  for (uint32_t y = 0; y < static_cast<uint32_t>(image.height); ++y) {
    const uint8_t* row = rows.Row(y);
    if (!row) {
      *error = rows.Error();
      return 0;
    }
    if (!colours.Add(row)) break;
  }
  return DepthForColours(format, colours.Count());
}

bool StreamsAt(const BitmapRecord& image, int32_t bits, bool fixedPalette) {
  // A palette image without its palette goes through RGBA, where its
  // pixels are black.
  const int32_t own = image.bitsPerPixel;
  if (own <= 8 && !HasPalette(image)) return false;
  if (fixedPalette && bits <= 8) return false;
  return bits == own || bits > 8 || (own <= 8 && bits > own);
}

std::string StreamBitmap(const std::string& path, BandRows& rows, int32_t format, int32_t bits, int rleThreads) {
  // The module takes no RLE save at 16 or 32 bits: those are the same
  // uncompressed bitmap.
  if (format == FMT_BMP_RLE && (bits == 16 || bits == 32)) format = FMT_BMP;
  BitmapRecord* source = rows.MutableImage();
  const std::string tooLarge = CheckBitmapFileSize(static_cast<uint32_t>(source->width),
                                                   static_cast<uint32_t>(source->height), format, bits);
  if (!tooLarge.empty()) return tooLarge;
  if (HostSetRowSource(source, RowFromBands, &rows) != 1) return ResultText(BMPF_ERR_NO_MEMORY);
  if (format == FMT_BMP_RLE && (bits == 4 || bits == 8)) {
    // Bands stream only where no reduction is needed (StreamsAt).
    const std::string error = WriteRleBitmap(path, source, bits, nullptr, rleThreads);
    return error.empty() || rows.Error().empty() ? error : rows.Error();
  }
  const int32_t result = HostSaveFile(path.c_str(), source, format, bits, 0, -1);
  if (result == BMPF_OK) return "";
  if (!rows.Error().empty()) return rows.Error();
  return WithCode(ResultText(result), result);
}

}  // namespace bmpf_tool
