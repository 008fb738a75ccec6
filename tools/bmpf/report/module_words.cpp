/*
 * Turns the module's numeric codes and a file's description into words for messages. The functions
 * keep no state, and codes outside the known lists still get an answer, so callers need not check
 * a code first.
 */
#include "report/module_words.h"

#include <string.h>

namespace bmpf_tool {

// Returns string literals, which stay valid for the whole run and must not be freed.
const char* FormatName(int32_t format) {
  switch (format) {
    case FMT_BMP: return "Windows bitmap";
    case FMT_OS2: return "OS/2 1.x bitmap";
    case FMT_OS2_V2: return "OS/2 2.x bitmap";
    case FMT_BMP_RLE: return "Windows RLE bitmap";
    case FMT_ICO: return "Windows icon";
    case FMT_CUR: return "Windows cursor";
    case FMT_DIB_RAW: return "headerless bitmap bits";
    case FMT_DIB_RLE4: return "headerless RLE4 bits";
    case FMT_DIB_RLE8: return "headerless RLE8 bits";
    case FMT_DIB_BITFIELDS: return "headerless bit-field bits";
    default: return "unknown format";
  }
}

std::string ResultText(int32_t result) {
  switch (result) {
    case BMPF_OK: return "done";
    case BMPF_NOT_MINE: return "not a bitmap, icon or cursor file";
    case BMPF_ERR_NO_MEMORY: return "out of memory";
    case BMPF_ERR_SEEK: return "a seek in the file failed (is it shorter than its headers say?)";
    case BMPF_ERR_WRITE: return "write failed (disk full?)";
    case BMPF_ERR_SHORT_DATA: return "the file ends inside its palette or colour masks";
    case BMPF_ERR_BAD_LAYOUT: return "not a layout this tool can load (bad signature, header, depth or colour masks)";
    case BMPF_ERR_OPEN: return "cannot open the file";
    case BMPF_ERR_ICON_TOO_BIG: return "icons and cursors can be at most 255 x 255 pixels";
    case BMPF_ERR_NO_MASK_RECEIVER: return "no receiver for the icon mask";
    case BMPF_ERR_CREATE: return "cannot create or open the file for writing";
    case BMPF_ERR_DEPTH: return "this depth (bits per pixel) is not supported here";
    case BMPF_ERR_NO_SUCH_PAGE: return "no such page";
    case BMPF_ERR_ONLY_PAGE: return "cannot delete the only page of a file";
    // Codes not listed above are taken as the host's own and keep their number, so 42 gives
    // "stopped by the host (code 42)".
    default: return "stopped by the host (code " + std::to_string(result) + ")";
  }
}

// Only exactly 1 takes the singular: 0 gives "0 bits".
std::string DepthText(int64_t bits) { return std::to_string(bits) + (bits == 1 ? " bit" : " bits"); }

std::string CompressionText(const FileInfoRecord& info) {
  // The compare includes the literal's terminator when the field has room for it, so a longer name
  // that merely starts with "Run Length" gives "none".
  if (strncmp(info.compressionName, "Run Length", sizeof info.compressionName) != 0) return "none";
  if (info.bitsPerPixel == 8) return "RLE8";
  if (info.bitsPerPixel == 4) return "RLE4";
  // Run-length data at a depth other than 4 or 8 has no RLE number to name.
  return "run length";
}

}  // namespace bmpf_tool
