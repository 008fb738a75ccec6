// Edits of an animated cursor, planned as the file to write anew: a frame
// inserted, replaced or deleted, the steps and text changed, or nothing
// (compact). Frames the edit keeps are stored byte for byte; the steps
// follow the frames (a deleted frame's steps go, the others keep theirs).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "cursors/ani_file.h"
#include "cursors/ani_writer.h"

namespace bmpf_tool {

enum class AniEditKind { kNone, kInsert, kReplace, kDelete };

struct AniEdit {
  AniEditKind kind = AniEditKind::kNone;
  uint32_t at = 0;  // the frame (from 1): inserted before, replaced, deleted
  // What the command gives anew; the rest is kept from the file.
  bool rateGiven = false, ratesGiven = false, sequenceGiven = false, titleGiven = false, authorGiven = false;
};

// The frames and options of the edited file: `old` (input `oldInput` of
// the command) with `added` frames inserted at edit.at or the one put in
// the place of frame edit.at; `options` holds what the command gave and
// receives the rest. "" or why the edit cannot be made (a frame that does
// not exist, the only frame deleted, steps that fit no frames).
std::string PlanAniEdit(const AnimatedCursor& old, size_t oldInput, const std::vector<FrameSource>& added,
                        const AniEdit& edit, AniWriteOptions* options, std::vector<FrameSource>* frames);

}  // namespace bmpf_tool
