/*
 * Settles which palette and dither an output gets and whether its depth can hold them. LoadPalette
 * must run before the rest, since the depth checks and ToHostReduction take the colour count from
 * the entries, at four bytes a colour. The checks hand back a refusal as text, empty when the
 * depth will do.
 */
#include "save/reduction.h"

#include "pixels/fixed_palettes.h"
#include "read/palette_file.h"

namespace bmpf_tool {

Error LoadPalette(const Switches& switches, Reduction* r) {
  switch (r->palette.kind) {
    case PaletteKind::kForImage: r->entries.clear(); return {};
    case PaletteKind::kWindows16: r->entries = Windows16Palette(); return {};
    case PaletteKind::kWeb: r->entries = WebPalette(); return {};
    case PaletteKind::kFile: break;
  }
  const std::string error = ReadPaletteFile(r->palette.file, switches, &r->entries);
  const std::string name = r->palette.file == "-" ? "standard input" : r->palette.file;
  return error.empty() ? Error{} : Error{name, "cannot take its palette: " + error};
}

int32_t PaletteDepth(const Reduction& r, int32_t format) {
  if (!r.Fixed()) return 0;
  const size_t count = r.entries.size() / 4;
  // BMP run-length coding exists only at 4 and 8 bits, so two colours give 1 normally but 4 for
  // RLE; 17 colours give 8 either way.
  if (count <= 2 && format != FMT_BMP_RLE) return 1;
  return count <= 16 ? 4 : 8;
}

std::string CheckPaletteDepth(const Reduction& r, int32_t depth) {
  if (!r.Fixed()) return "";
  const size_t count = r.entries.size() / 4;
  if (depth > 8) return "--palette needs a palette depth (1, 4 or 8), not " + std::to_string(depth);
  // Depths above 8 have already returned, so the shift stays small. With 20 colours at depth 4, 20
  // > 16 refuses and suggests 8.
  if (count > (size_t{1} << depth)) {
    return "the palette has " + std::to_string(count) + " colours, more than " + std::to_string(depth) +
           " bits hold (give --depth " + std::to_string(count <= 16 ? 4 : 8) + ")";
  }
  return "";
}

std::string CheckBlackForHidden(const Reduction& r, int32_t depth, bool hidden) {
  const size_t count = r.entries.size() / 4;
  // A free index can take black: 15 colours at 4 bits pass here, while 16 must already include it.
  if (!r.Fixed() || !hidden || count < (size_t{1} << depth)) return "";
  for (size_t i = 0; i < r.entries.size(); i += 4) {
    if (r.entries[i] == 0 && r.entries[i + 1] == 0 && r.entries[i + 2] == 0) return "";
  }
  return "the palette has no black for the page's transparent pixels and no room for it at " +
         std::to_string(depth) + " bits (give --depth 8, or a palette with black)";
}

DitherChoice DitherFor(const Reduction& r, int32_t format, uint32_t side) {
  if (r.dither.kind != DitherKind::kByOutput) return r.dither;
  DitherChoice chosen;
  // A side of 32 goes undithered, 33 does not.
  const bool smallPage = (format == FMT_ICO || format == FMT_CUR) && side <= kLargestUnditheredPage;
  chosen.kind = format == FMT_BMP_RLE || smallPage ? DitherKind::kNone : DitherKind::kFs;
  return chosen;
}

HostReduction ToHostReduction(const Reduction& r, int32_t format, uint32_t side) {
  const DitherChoice d = DitherFor(r, format, side);
  HostReduction how = {HOST_DITHER_NONE, d.level, d.orderedSize, nullptr, 0};
  if (d.kind == DitherKind::kFs) how.dither = HOST_DITHER_FS;
  if (d.kind == DitherKind::kOrdered) how.dither = HOST_DITHER_ORDERED;
  if (r.Fixed()) {
    // Borrowed, not copied: `r` must outlive the result with its entries unchanged.
    how.entries = r.entries.data();
    how.entryCount = static_cast<uint32_t>(r.entries.size() / 4);
  }
  return how;
}

}  // namespace bmpf_tool
