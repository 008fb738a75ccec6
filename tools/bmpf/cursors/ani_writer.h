// Writing an animated cursor (.ani) from frames: each frame a cursor file
// of one or more pages (made as `bmpf icon` makes pages, hot spots scaled
// with the size, or a cursor's bytes as they are), the steps with their
// rates and sequence, the title and author. The file is written in one
// pass with one frame held at a time.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/icon_directory.h"
#include "read/input_image.h"
#include "report/switches.h"

namespace bmpf_tool {

// Where a frame comes from: an input (a PNG or bitmap gives one frame, an
// icon or cursor one frame of all its pages), or frame `aniFrame` (from 1)
// of an animated cursor input.
struct FrameSource {
  size_t input = 0;
  uint32_t aniFrame = 0;  // 0: the input itself
  std::string name;       // as messages name it: "a.png", "busy.ani frame 2"
  bool asStored = false;  // kept byte for byte, whatever the options (a frame an edit keeps)
};

struct AniWriteOptions {
  std::vector<uint32_t> sizes;  // empty: each frame's pages at their own sizes
  int32_t depth = 0;            // 0: as `bmpf icon` chooses
  bool hotSpotGiven = false;
  HotSpot hotSpot;                 // at the frame's largest source page's size, scaled to each page
  uint32_t rate = 6;               // default rate, jiffies (1/60 s)
  std::vector<uint32_t> rates;     // one per step, or none
  std::vector<uint32_t> sequence;  // the frame (from 0) of each step, or none
  std::string title, author;
  Switches switches;  // the common ones: --strict, -q
};

// What one frame became, for the summary.
struct WrittenFrame {
  std::vector<std::string> pages;  // "32 x 32, 32 bits, hot spot 3,5"
};

// The frames of the inputs from inputs[first] on, in order (an animated
// cursor gives all its frames), added to *frames; "" or why an input
// cannot give frames.
std::string ListFrames(const std::vector<Input>& inputs, size_t first, std::vector<FrameSource>* frames);

// Writes the animated cursor into `path`; "" or what is wrong, naming the
// frame it concerns.
std::string WriteAnimatedCursor(const std::string& path, const std::vector<Input>& inputs,
                                const std::vector<FrameSource>& frames, const AniWriteOptions& options,
                                std::vector<WrittenFrame>* written);

}  // namespace bmpf_tool
