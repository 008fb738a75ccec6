// bmpf sheet: every page of a file drawn side by side on one PNG.
#include <stdio.h>

#include "cli/commands.h"
#include "cursors/ani_sheet.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "pixels/contact_sheet.h"
#include "pixels/pixel_limit.h"
#include "read/input_image.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "outputs/output_names.h"
#include "save/png_from_image.h"
#include "outputs/terminal_output.h"

namespace bmpf_tool {

// Turns the pages of one input into labelled cells and writes them as a single PNG. RunSheet
// settles the output name and the overwrite question before it opens the input, so a refused
// output costs no reading. Still pages then go through two passes, one that measures and one that
// loads, while an animated cursor's steps arrive ready-made from AniSheetCells. Both paths end in
// WriteSheet, which draws, saves and prints the summary. A page that fails is reported and left
// out, and the rest are still drawn, but the exit status becomes a failure.
const CommandText kSheetText = {
    "IN OUT.png",
    "Draws every page of an icon or cursor file (or the one image of a\n"
    "bitmap or PNG) side by side over a checkerboard, each labelled with its\n"
    "size and depth, so that transparency shows. IN may be - for standard\n"
    "input and OUT - for standard output. An animated cursor (.ani) is drawn\n"
    "one step after another, each its frame's largest page, labelled with the\n"
    "frame and the step's delay (f2 100ms).",
    "bmpf sheet app.ico app-sheet.png"};

namespace {

// Draws the cells (each a page, or a step of an animated cursor: `unit`)
// and writes the sheet; the exit status (a failure when `allOk` is false:
// a cell was left out).
int WriteSheet(const std::string& in, const std::string& out, const std::vector<SheetCell>& cells, bool allOk,
               const std::string& unit = "page") {
  RgbaImage sheet;
  std::string error = Guarded([&] { return DrawSheet(cells, &sheet); });
  if (!error.empty()) return ReportError({InputName(in), "the sheet of every page: " + error});
  // The lambda writes to the path it is handed, not to `out`, so WriteNewFile decides where the
  // bytes go and how they reach the output.
  error = WriteNewFile(out, [&](const std::string& work) { return WritePngRgba(work, sheet); });
  const bool toStdout = out == "-";
  const std::string outName = toStdout ? "standard output" : out;
  if (!error.empty()) return ReportError({outName, error});
  // The summary goes to standard error when the sheet itself goes to standard output.
  PrintSummary(Printable(outName) + ": " + std::to_string(cells.size()) + " " + unit + (cells.size() == 1 ? "" : "s") +
                   ", " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + "\n",
               toStdout);
  // The sheet has been written by now even when allOk is false; the status tells a script that it
  // is incomplete.
  return allOk ? kExitOk : kExitFailed;
}

int RunSheet(const Args& files, const Switches& switches) {
  if (files.size() != 2) return UsageError("sheet", "give one input file and one output PNG");
  const std::string& in = files[0];
  const std::string& out = files[1];
  const std::string nameError = CheckOutputName(out, 0);
  if (!nameError.empty()) return ReportError({out, nameError});
  const std::string refused = RefuseTerminal(out, switches.force);
  if (!refused.empty()) return ReportError({"standard output", refused});
  bool skipped = false;
  const std::string outputError = CheckNewOutput(out, {in}, switches.noClobber, &skipped);
  if (!outputError.empty()) return ReportError({out == "-" ? "standard output" : out, outputError});
  // With noClobber an output that is skipped counts as success, and the input is never opened.
  if (skipped) {
    ReportSkipped(out);
    return kExitOk;
  }
  Input input;
  std::string why = input.Open(in);
  std::vector<SheetCell> cells;
  if (why.empty() && input.Description().kind == InputKind::kAnimatedCursor) {
    why = AniSheetCells(input, switches, &cells);
    if (!why.empty()) return ReportError({InputName(in), why});
    // allOk is true here because an error from AniSheetCells has already ended the run.
    return WriteSheet(in, out, cells, true, "step");
  }
  // A failed open gives 0 pages without counting, so the next line reports either failure through
  // `why`.
  const int32_t pages = why.empty() ? CountInputPages(input, &why) : 0;
  if (pages == 0) return ReportError({InputName(in), why});
  // The sheet's size is checked from what the pages say of themselves,
  // before any is loaded.
  std::vector<CellSize> sizes;
  // Keeps original page numbers, parallel to `sizes`: if page 2 of 3 fails, shown is {1, 3}, and
  // later messages still name page 3.
  std::vector<int32_t> shown;
  bool allOk = true;
  for (int32_t page = 1; page <= pages; ++page) {
    CellSize size;
    int32_t bits = 0;
    std::string error = DescribeInputPage(input, page, &size.width, &size.height, &bits);
    if (error.empty()) error = CheckPixels(size.width, size.height);
    if (!error.empty()) {
      ReportError({InputName(in), AboutPage(page, pages, error)});
      allOk = false;
      continue;
    }
    size.label = SheetLabel(size.width, size.height, bits);
    sizes.push_back(size);
    shown.push_back(page);
  }
  // Each page has already reported its own error, so no further message is needed.
  if (shown.empty()) return kExitFailed;
  std::string error = CheckSheet(sizes);
  if (!error.empty()) return ReportError({InputName(in), "the sheet of every page: " + error});
  for (const int32_t page : shown) {
    SheetCell cell;
    FileInfoRecord info{};
    // A page that described itself well can still fail to load, so the sheet may hold fewer cells
    // than CheckSheet was given.
    error = LoadInputPage(input, page, switches, &cell.image, &info);
    if (!error.empty()) {
      ReportError({InputName(in), AboutPage(page, pages, error)});
      allOk = false;
      continue;
    }
    // The label is built again from the loaded image, whose size and depth are what the sheet
    // shows.
    cell.label = SheetLabel(cell.image.width, cell.image.height, info.bitsPerPixel);
    cells.push_back(std::move(cell));
  }
  if (cells.empty()) return kExitFailed;
  return WriteSheet(in, out, cells, allOk);
}

}  // namespace

CommandRun DefineSheet(CLI::App* app) {
  // The operands are filled in after this function returns; the lambda's copy of the shared
  // pointer keeps them alive until the command runs.
  auto files = std::make_shared<Args>();
  AddOperands(app, files.get());
  return [files](const Switches& switches) { return RunSheet(*files, switches); };
}

}  // namespace bmpf_tool
