/*
 * Checks that a file name's extension agrees with the format to be written, and supplies the
 * extension for a format. CheckOutputName reduces both the name and the format code to a Kind and
 * compares the two, so formats of one kind can share extensions. Letter case in the name makes no
 * difference.
 */
#include "write/output_names.h"

#include <ctype.h>

#include "bmpfilter.h"

namespace bmpf_tool {
namespace {

// Icons and cursors share one layout, so either name fits either.
enum class Kind { kNone, kPng, kBitmap, kIcon, kOther };

std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext;
}

Kind KindOfName(const std::string& path) {
  const std::string ext = Extension(path);
  if (ext == "png") return Kind::kPng;
  if (ext == "bmp" || ext == "dib" || ext == "rle") return Kind::kBitmap;
  if (ext == "ico" || ext == "cur") return Kind::kIcon;
  if (ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "tif" || ext == "tiff" || ext == "webp") {
    return Kind::kOther;
  }
  return Kind::kNone;
}

Kind KindOfFormat(int32_t format) {
  if (format == 0) return Kind::kPng;
  if (format == FMT_ICO || format == FMT_CUR) return Kind::kIcon;
  // Every code other than 0, icon and cursor counts as a bitmap, the RLE and OS/2 ones included.
  return Kind::kBitmap;
}

const char* KindWords(Kind kind) {
  switch (kind) {
    case Kind::kPng: return "PNG";
    case Kind::kBitmap: return "bitmap";
    case Kind::kIcon: return "icon or cursor";
    default: return "other";
  }
}

// The extensions that name a kind of file.
const char* MatchingExtensions(Kind kind) {
  switch (kind) {
    case Kind::kPng: return ".png";
    case Kind::kBitmap: return ".bmp, .dib or .rle";
    default: return ".ico or .cur";
  }
}

}  // namespace

std::string CheckOutputName(const std::string& path, int32_t format) {
  const Kind named = KindOfName(path), written = KindOfFormat(format);
  // No format maps to kOther, so a name such as photo.jpg is refused whatever is written, while
  // photo.dat or a name without an extension passes.
  if (named == Kind::kNone || named == written) return "";
  const std::string ext = Extension(path);
  const std::string kind = std::string(written == Kind::kIcon ? "an " : "a ") + KindWords(written) + " file";
  return "the name ends in ." + ext + " but the data written would be " + kind + "; end the name in " +
         MatchingExtensions(written);
}

const char* FormatExtension(int32_t format) {
  // The order matters: icon and cursor are picked out first, then any other code but 0 gives .bmp.
  return format == FMT_ICO ? ".ico" : format == FMT_CUR ? ".cur" : format ? ".bmp" : ".png";
}

}  // namespace bmpf_tool
