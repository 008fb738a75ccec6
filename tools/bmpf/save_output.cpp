/*
 * Turns a format word or file extension into a save code, chooses or checks a bit depth, and saves
 * an RGBA image through the host's save. The helpers share no state, and 0 from either lookup
 * means no format was recognised. SaveRgba passes the format and depth on as given, without asking
 * FormatTakesDepth whether they go together. It returns an empty string on success, else the
 * result's text.
 */
#include "save_output.h"

#include <ctype.h>
#include <stdio.h>

#include <unordered_set>

#include "describe.h"
#include "host_save.h"

namespace bmpf_tool {
namespace {

std::string Lower(const std::string& s) {
  std::string out = s;
  // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
  // negative, hence the cast.
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

// Distinct colours (alpha left out), counting no further than `limit` + 1.
size_t CountColours(const RgbaImage& image, size_t limit) {
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i + 3 < image.pixels.size() && seen.size() <= limit; i += 4) {
    seen.insert(static_cast<uint32_t>(image.pixels[i]) << 16 | image.pixels[i + 1] << 8 | image.pixels[i + 2]);
  }
  return seen.size();
}

}  // namespace

int32_t SaveFormatFromWord(const std::string& word) {
  const std::string w = Lower(word);
  if (w == "bmp") return FMT_BMP;
  if (w == "rle") return FMT_BMP_RLE;
  if (w == "os2") return FMT_OS2;
  if (w == "os2v2") return FMT_OS2_V2;
  if (w == "ico") return FMT_ICO;
  if (w == "cur") return FMT_CUR;
  return 0;
}

int32_t SaveFormatFromName(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: out.d/picture would otherwise
  // have the extension d/picture.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "bmp" || ext == "dib") return FMT_BMP;
  if (ext == "rle") return FMT_BMP_RLE;
  if (ext == "ico") return FMT_ICO;
  if (ext == "cur") return FMT_CUR;
  return 0;
}

bool FormatTakesDepth(int32_t format, int32_t bits) {
  if (format == FMT_BMP) return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (format == FMT_BMP_RLE) return bits == 4 || bits == 8;
  // Icons and cursors: the tool writes 32-bit pages itself.
  if (format == FMT_ICO || format == FMT_CUR) return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
  return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

int32_t DefaultDepth(int32_t format, const RgbaImage& image) {
  // Counting stops at 257, enough to tell that no palette holds them all: 17 colours give 8 bits,
  // 257 give 24. RLE goes no deeper than 8, so there 257 colours still give 8.
  const size_t colours = CountColours(image, 256);
  if (format == FMT_BMP_RLE) return colours <= 16 ? 4 : 8;
  if (colours <= 2) return 1;
  if (colours <= 16) return 4;
  if (colours <= 256) return 8;
  return 24;
}

std::string SaveRgba(const std::string& path, const RgbaImage& image, int32_t format, int32_t bits,
                     uint32_t pageOptions, int32_t page) {
  BitmapRecord source;
  if (HostBitmapFromRgba(&source, image.pixels.data(), static_cast<int32_t>(image.width),
                         static_cast<int32_t>(image.height)) != 1) {
    return ResultText(BMPF_ERR_NO_MEMORY);
  }
  source.xResolution = image.xDpi;
  source.yResolution = image.yDpi;
  // Without page options an icon or cursor is a new file, not a page of
  // whatever the name held before.
  if (pageOptions == 0) remove(path.c_str());
  const int32_t result = HostSaveFile(path.c_str(), &source, format, bits, pageOptions, page);
  // Freed before the result is looked at, so a failed save releases the bitmap too.
  KernelBitmapFree(&source);
  if (result == BMPF_OK) return "";
  return ResultText(result) + " (code " + std::to_string(result) + ")";
}

}  // namespace bmpf_tool
