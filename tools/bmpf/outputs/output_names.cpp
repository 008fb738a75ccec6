/*
 * Checks that an output name's extension agrees with the kind of data to be written, using the
 * format table for the names bmpf writes and a short list for image names it does not.
 */
#include "outputs/output_names.h"

#include "outputs/output_formats.h"

namespace bmpf_tool {
namespace {

// Names of image formats bmpf does not write.
bool NamesOtherFormat(const std::string& ext) {
  for (const char* other : {"jpg", "jpeg", "gif", "tif", "tiff", "webp"}) {
    if (ext == other) return true;
  }
  return false;
}

const char* KindWords(OutputKind kind) {
  switch (kind) {
    case OutputKind::kPng: return "PNG";
    case OutputKind::kBitmap: return "bitmap";
    default: return "icon or cursor";
  }
}

}  // namespace

std::string CheckOutputName(const std::string& path, int32_t format) {
  const std::string ext = NameExtension(path);
  const OutputKind written = OutputFormatOf(format).kind;
  // A foreign image extension counts as named but can never fit, so "a.jpg" is refused for every
  // format. An unknown or absent extension leaves `named` false and passes.
  bool named = NamesOtherFormat(ext), fits = false;
  for (const OutputFormat& f : OutputFormats()) {
    for (const char* e : f.extensions) {
      if (ext != e) continue;
      named = true;
      // Kinds are compared, not codes, so .rle is accepted for an OS/2 bitmap.
      fits = fits || f.kind == written;
    }
  }
  if (!named || fits) return "";
  const std::string kind = std::string(written == OutputKind::kIcon ? "an " : "a ") + KindWords(written) + " file";
  return "the name ends in ." + ext + " but the data written would be " + kind + "; end the name in " +
         ExtensionWords(written);
}

}  // namespace bmpf_tool
