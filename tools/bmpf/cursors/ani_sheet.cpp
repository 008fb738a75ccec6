/*
 * Builds the sheet's cells in two passes over the steps. The first takes sizes and labels from the
 * frame directories for CheckSheet, and the second loads pixels, keeping each image by frame index
 * for later steps. Both passes choose the page with LargestPage, so the size checked belongs to
 * the page loaded. An error in the second pass can leave the cells of earlier steps in *cells.
 */
#include "cursors/ani_sheet.h"

#include <map>

#include "cursors/ani_frames.h"

namespace bmpf_tool {
namespace {

// The page (from 1) of most pixels, the deepest of those.
int32_t LargestPage(const IconDirectory& dir) {
  size_t best = 0;
  for (size_t i = 1; i < dir.entries.size(); ++i) {
    const IconEntry& e = dir.entries[i];
    const IconEntry& b = dir.entries[best];
    // Widened first, since a product of two 32-bit sides can wrap: 65536 x 65536 would come out as
    // 0.
    const uint64_t pixels = uint64_t{PageWidth(e)} * PageHeight(e), bestPixels = uint64_t{PageWidth(b)} * PageHeight(b);
    // Strict comparisons keep the earliest page on a full tie: 32 x 32 pages of 8, 32 and 32 bits
    // give page 2.
    if (pixels > bestPixels || (pixels == bestPixels && PageBits(e) > PageBits(b))) best = i;
  }
  return static_cast<int32_t>(best + 1);
}

std::string StepLabel(const AniStep& step) {
  return "f" + std::to_string(step.frame + 1) + " " + std::to_string(RateMilliseconds(step.rate)) + "ms";
}

}  // namespace

std::string AniSheetCells(const Input& ani, const Switches& switches, std::vector<SheetCell>* cells) {
  std::string error = AniFault(ani);
  if (!error.empty()) return error;
  const AnimatedCursor& a = ani.Description().ani;
  std::vector<CellSize> sizes;
  for (const AniStep& step : a.steps) {
    // Relies on the step naming a frame that exists and on that frame having a page, as
    // LargestPage answers 1 even for an empty directory.
    const IconDirectory& dir = a.frames[step.frame].directory;
    const IconEntry& e = dir.entries[static_cast<size_t>(LargestPage(dir) - 1)];
    sizes.push_back(CellSize{PageWidth(e), PageHeight(e), StepLabel(step)});
  }
  error = CheckSheet(sizes);
  if (!error.empty()) return "the sheet of every step: " + error;
  std::map<uint32_t, RgbaImage> loaded;
  for (const AniStep& step : a.steps) {
    auto known = loaded.find(step.frame);
    if (known == loaded.end()) {
      Input frame;
      error = OpenAniFrame(ani, step.frame + 1, &frame);
      RgbaImage image;
      if (error.empty()) error = LoadInputPage(frame, LargestPage(a.frames[step.frame].directory), switches, &image);
      if (!error.empty()) return "frame " + std::to_string(step.frame + 1) + ": " + error;
      known = loaded.emplace(step.frame, std::move(image)).first;
    }
    cells->push_back(SheetCell{known->second, StepLabel(step)});
  }
  return "";
}

}  // namespace bmpf_tool
