/*
 * Finds out what an input is by trying one test after another and stopping at the first that
 * accepts it, so the order decides between kinds. Only the members belonging to the kind found are
 * meant to be read.
 */
#include "read/input_description.h"

#include <vector>

#include "read/svg_document.h"

namespace bmpf_tool {

InputDescription DescribeInput(const ByteSource& file) {
  InputDescription d;
  d.fileSize = file.Size();
  const std::vector<uint8_t> signature = file.Head(0, 12);
  if (HasPngSignature(signature.data(), signature.size())) {
    d.kind = InputKind::kPng;
    ReadPngHeader(file, 0, &d.png);  // all 0 when cut short
    return d;
  }
  if (HasAniSignature(signature.data(), signature.size())) {
    d.kind = InputKind::kAnimatedCursor;
    d.ani = ReadAnimatedCursor(file);
    return d;
  }
  // An SVG document is text; what it holds is librsvg's to read.
  const std::vector<uint8_t> head = file.Head(0, 4096);
  if (LooksLikeSvg(head.data(), head.size())) {
    d.kind = InputKind::kSvg;
    return d;
  }
  d.directory = ReadIconDirectory(file);
  // A directory without entries is no match, and the file goes on to the bitmap test; failing that
  // too, it stays kOther.
  if (!d.directory.entries.empty()) {
    d.kind = d.directory.type == kIconTypeCursor ? InputKind::kCursor : InputKind::kIcon;
    return d;
  }
  if (ReadFileHeader(file, &d.fileHeader)) {
    d.kind = InputKind::kBitmap;
    d.bitmap = LayOutBitmapFile(file, d.fileHeader.infoAt, d.fileHeader.pixelOffset);
  }
  return d;
}

}  // namespace bmpf_tool
