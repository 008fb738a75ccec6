// The frames of an animated cursor as inputs of their own: each frame is
// a whole icon or cursor file, opened as any other, so that its pages load,
// convert and extract as an .ico or .cur file's pages do. One frame is held
// at a time.
#pragma once

#include <stdint.h>

#include <string>

#include "read/input_image.h"

namespace bmpf_tool {

// Opens frame `frame` (from 1) of the animated cursor `ani` as an input of
// its own, named in messages "NAME frame N"; "" or why it cannot be.
std::string OpenAniFrame(const Input& ani, uint32_t frame, Input* out);

// For a command that reads one frame (convert --frame N): an animated
// cursor's frame `frame` (from 1; 0 when none was given, the first) takes
// the place of *input; any other input stays, and a frame given for it is
// an error. "" or why not.
std::string PickAniFrame(Input* input, int32_t frame);

// "" when the animated cursor reads, else why not, in words.
std::string AniFault(const Input& ani);

}  // namespace bmpf_tool
