// The timing of an animated cursor as JSON: what `info --json` shows of
// its steps, and the file `extract` writes beside the frames' pages, from
// which the steps can be made again.
#pragma once

#include <string>

#include "cursors/ani_file.h"

namespace bmpf_tool {

// "[{"step": 1, "frame": 1, "rate": 6, "delayMs": 100}, ...]": frames from 1,
// rates in jiffies (1/60 s).
std::string AniStepsJson(const AnimatedCursor& ani);

// Writes the timing file into `path`: title, author, default rate, frame
// count and steps, as one JSON object; "" or why not.
std::string WriteAniTiming(const std::string& path, const AnimatedCursor& ani);

}  // namespace bmpf_tool
