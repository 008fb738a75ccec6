// What `bmpf info` shows of an animated cursor: title and author, frames
// and steps, each step's frame and delay, each frame's pages with size,
// depth and hot spot, and what the file gets wrong that is read anyway.
#pragma once

#include <string>

#include "cursors/ani_file.h"

namespace bmpf_tool {

// The text lines, the first naming the file as `name`.
std::string AniInfoText(const std::string& name, const AnimatedCursor& ani);

// The members of the file's JSON object after "file" (format, null: the
// module has no code for it; formatName, pageCount and pages, each page
// with its frame; then the animation's).
std::string AniInfoJson(const AnimatedCursor& ani);

// The file's format name.
extern const char kAniFormatName[];

}  // namespace bmpf_tool
