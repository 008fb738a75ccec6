// bmpf sheet: every page of a file drawn side by side on one PNG.
#include <stdio.h>

#include "commands.h"
#include "contact_sheet.h"
#include "load_image.h"
#include "png_write.h"

namespace bmpf_tool {

// Loads the pages one by one into labelled cells, has DrawSheet combine them into a single image
// and writes that as a PNG. Unreadable pages are reported and left out, so the sheet may hold
// fewer cells than the file has pages; the exit status is then a failure although the PNG was
// written.
const char kSheetHelp[] =
    "usage: bmpf sheet IN OUT.png\n"
    "\n"
    "Draws every page of an icon or cursor file (or the one image of a\n"
    "bitmap) side by side over a checkerboard, each labelled with its size\n"
    "and depth, so that transparency shows.\n"
    "\n"
    "example:\n"
    "  bmpf sheet app.ico app-sheet.png\n";

int RunSheet(const Args& args) {
  if (args.size() != 2) {
    return UsageError("sheet", "give one input file and one output PNG");
  }
  const std::string& in = args[0];
  std::string why;
  const int32_t pages = CountPages(in, &why);
  if (pages == 0) {
    fprintf(stderr, "bmpf: %s: %s\n", in.c_str(), why.c_str());
    return kExitFailed;
  }
  std::vector<SheetCell> cells;
  bool allOk = true;
  for (int32_t page = 1; page <= pages; ++page) {
    SheetCell cell;
    FileInfoRecord info{};
    const std::string error = LoadRgba(in, page, &cell.image, &info);
    if (!error.empty()) {
      fprintf(stderr, "bmpf: %s: page %d: %s\n", in.c_str(), page, error.c_str());
      allOk = false;
      continue;
    }
    // A bit count of zero is labelled "PNG" instead of a depth: a cell reads "32x32 8bit" or
    // "32x32 PNG".
    cell.label = std::to_string(cell.image.width) + "x" + std::to_string(cell.image.height) + " " +
                 (info.bitsPerPixel ? std::to_string(info.bitsPerPixel) + "bit" : "PNG");
    cells.push_back(std::move(cell));
  }
  // With no readable page there is nothing to draw, and each page's error has already been
  // printed.
  if (cells.empty()) return kExitFailed;
  const RgbaImage sheet = DrawSheet(cells);
  const std::string error = WritePngRgba(args[1], sheet);
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s: %s\n", args[1].c_str(), error.c_str());
    return kExitFailed;
  }
  printf("%s: %zu page%s, %u x %u\n", args[1].c_str(), cells.size(), cells.size() == 1 ? "" : "s", sheet.width, sheet.height);
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace bmpf_tool
