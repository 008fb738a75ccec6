// bmpf sheet: every page of a file drawn side by side on one PNG.
#include <stdio.h>

#include "cli/commands.h"
#include "pixels/contact_sheet.h"
#include "read/input_image.h"
#include "cli/messages.h"
#include "write/output_names.h"
#include "write/png_write.h"
#include "files/safe_edit.h"
#include "files/spooled_input.h"

namespace bmpf_tool {

const char kSheetHelp[] =
    "usage: bmpf sheet IN OUT.png\n"
    "\n"
    "Draws every page of an icon or cursor file (or the one image of a\n"
    "bitmap or PNG) side by side over a checkerboard, each labelled with its\n"
    "size and depth, so that transparency shows. IN may be - for standard\n"
    "input and OUT - for standard output.\n"
    "\n"
    "example:\n"
    "  bmpf sheet app.ico app-sheet.png\n";

int RunSheet(const Args& args) {
  const Args files = FilesOnly(args);
  if (files.size() != 2) return UsageError("sheet", "give one input file and one output PNG");
  const std::string& in = files[0];
  const std::string& out = files[1];
  const std::string nameError = CheckOutputName(out, 0);
  if (!nameError.empty()) return ReportError(out, nameError);
  Input input;
  std::string why = input.Open(in);
  const int32_t pages = why.empty() ? CountInputPages(input, &why) : 0;
  if (pages == 0) return ReportError(InputName(in), why);
  std::vector<SheetCell> cells;
  bool allOk = true;
  for (int32_t page = 1; page <= pages; ++page) {
    SheetCell cell;
    FileInfoRecord info{};
    const std::string error = LoadInputPage(input, page, &cell.image, &info);
    if (!error.empty()) {
      ReportError(InputName(in), "page " + std::to_string(page) + ": " + error);
      allOk = false;
      continue;
    }
    cell.label = std::to_string(cell.image.width) + "x" + std::to_string(cell.image.height) + " " +
                 (info.bitsPerPixel ? std::to_string(info.bitsPerPixel) + "bit" : "PNG");
    cells.push_back(std::move(cell));
  }
  if (cells.empty()) return kExitFailed;
  RgbaImage sheet;
  std::string error = DrawSheet(cells, &sheet);
  if (!error.empty()) return ReportError(InputName(in), "the sheet of every page: " + error);
  error = WriteNewFile(out, [&](const std::string& work) { return WritePngRgba(work, sheet); });
  const bool toStdout = out == "-";
  const std::string outName = toStdout ? "standard output" : out;
  if (!error.empty()) return ReportError(outName, error);
  // The summary goes to standard error when the sheet itself goes to standard output.
  fprintf(toStdout ? stderr : stdout, "%s: %zu page%s, %u x %u\n", outName.c_str(), cells.size(),
          cells.size() == 1 ? "" : "s", sheet.width, sheet.height);
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace bmpf_tool
