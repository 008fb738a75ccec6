#include "icon_directory.h"

#include <fstream>

#include "png_read.h"

namespace bmpf_tool {
namespace {

constexpr size_t kDirectoryHeader = 6, kEntrySize = 16;
// Signature, IHDR length and type, width, height, bit depth, colour type.
constexpr size_t kPngHeadBytes = 8 + 8 + 4 + 4 + 1 + 1;

uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Channels of a PNG colour type: grey, -, RGB, palette, grey+alpha, -, RGBA.
uint32_t PngChannels(uint8_t colourType) {
  static const uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
  return colourType < 7 ? channels[colourType] : 0;
}

bool ReadAt(std::ifstream& in, uint32_t offset, uint8_t* out, size_t n) {
  in.clear();
  in.seekg(offset);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
}

}  // namespace

IconDirectory ReadIconDirectory(const std::string& path) {
  IconDirectory dir;
  std::ifstream in(path, std::ios::binary);
  uint8_t head[kDirectoryHeader];
  if (!ReadAt(in, 0, head, sizeof head)) return dir;
  const uint32_t type = Le16(head + 2), count = Le16(head + 4);
  if (Le16(head) != 0 || (type != 1 && type != 2) || count == 0) return dir;
  dir.type = type;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t e[kEntrySize];
    if (!ReadAt(in, static_cast<uint32_t>(kDirectoryHeader + kEntrySize * i), e, sizeof e)) break;
    IconEntry entry;
    entry.width = e[0] ? e[0] : 256;
    entry.height = e[1] ? e[1] : 256;
    entry.bytes = Le32(e + 8);
    entry.offset = Le32(e + 12);
    uint8_t png[kPngHeadBytes];
    if (ReadAt(in, entry.offset, png, sizeof png) && HasPngSignature(png, sizeof png)) {
      entry.png = true;
      entry.pngWidth = Be32(png + 16);
      entry.pngHeight = Be32(png + 20);
      entry.pngBitsPerPixel = png[24] * PngChannels(png[25]);
    }
    dir.entries.push_back(entry);
  }
  return dir;
}

}  // namespace bmpf_tool
