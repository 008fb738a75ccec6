// The sheet of an animated cursor: one cell per step, in step order, each
// its frame's largest page, labelled with the frame and the step's delay.
#pragma once

#include <string>
#include <vector>

#include "pixels/contact_sheet.h"
#include "read/input_image.h"
#include "report/switches.h"

namespace bmpf_tool {

// The cells of the sheet of `ani`. The sheet's size is checked from what
// the frames say of their pages before any is loaded; each frame is loaded
// once, however many steps show it. "" or why the sheet cannot be drawn.
std::string AniSheetCells(const Input& ani, const Switches& switches, std::vector<SheetCell>* cells);

}  // namespace bmpf_tool
