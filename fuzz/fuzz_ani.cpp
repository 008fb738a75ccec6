// bmpf's animated cursor reader on any bytes: every step shows a frame the
// file holds, frames, steps and pages within their limits, each frame's
// bytes and pages inside the file, and what info prints made of it; never
// a read past the bytes, never time beyond their count.
#include "cursors/ani_info.h"
#include "fuzz_input.h"
#include "read/input_description.h"

// Longer inputs only make more frames and chunks, not new code.
BMPF_FUZZ_DEFAULT_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  const MemoryBytes bytes(data, size);
  const InputDescription described = DescribeInput(bytes);
  const AnimatedCursor& ani = described.ani;
  Require(ani.present == (described.kind == InputKind::kAnimatedCursor), "described as what it is");
  if (!ani.present) return 0;
  Require(ani.frames.size() <= kMaxAniFrames && ani.steps.size() <= kMaxAniSteps, "frames and steps within limits");
  Require(ani.fault.empty() || ani.steps.empty(), "a refused file has no steps");
  Require(ani.title.size() <= 2 * kMaxAniText && ani.author.size() <= 2 * kMaxAniText, "texts within limits");
  uint64_t pages = 0;
  for (const AniFrame& f : ani.frames) {
    Require(f.offset <= size, "a frame starts inside the file");
    Require(f.directory.entries.size() <= f.directory.listed, "no more entries than the frame lists");
    pages += f.directory.entries.size();
  }
  Require(pages <= kMaxAniPages, "pages within the limit");
  if (!ani.fault.empty()) return 0;
  Require(!ani.frames.empty(), "a file that reads has frames");
  for (const AniFrame& f : ani.frames) Require(!f.directory.entries.empty(), "every frame of one that reads has pages");
  for (const AniStep& s : ani.steps) Require(s.frame < ani.frames.size(), "a step shows a frame the file holds");
  Require(!AniInfoText("f", ani).empty() && !AniInfoJson(ani).empty(), "info describes it");
  return 0;
}
