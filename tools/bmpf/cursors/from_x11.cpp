/*
 * Turns decoded X11 images into Windows cursor files. The images are grouped into frames with one
 * page per nominal size; a still cursor writes the first frame straight to the target. For an
 * animation each frame becomes a cursor in an unnamed temporary file, is opened again as an input,
 * and goes to the animated cursor writer with its bytes kept as they are. The frames hold pointers
 * into the caller's images, which must outlive them.
 */
#include "cursors/from_x11.h"

#include <unistd.h>

#include <algorithm>

#include "cursors/ani_file.h"
#include "cursors/ani_layout.h"
#include "cursors/ani_writer.h"
#include "files/temporary_files.h"
#include "icons/icon_output.h"

namespace bmpf_tool {
namespace {

// Writes the pages of one frame as a cursor file at `path`.
std::string WriteFrame(const std::string& path, const std::vector<const X11Image*>& pages, bool strict) {
  // Only pages after the first pass PAGEOPT_INSERT, since they join the file that the first page
  // has started.
  for (size_t i = 0; i < pages.size(); ++i) {
    IconPageOptions options;
    options.hotSpotGiven = true;
    options.hotSpot = pages[i]->hotSpot;
    options.strict = strict;
    WrittenPage written;
    const std::string error =
        WriteIconPage(path, FMT_CUR, pages[i]->image, options, i == 0 ? 0 : PAGEOPT_INSERT, -1, &written);
    if (!error.empty()) return "the image of size " + std::to_string(pages[i]->nominal) + ": " + error;
  }
  return "";
}

// The files of no name the frames are made in, closed when done.
struct FrameFiles {
  // Each descriptor is added as soon as it is made, so the early error returns close it too.
  std::vector<int> fds;
  ~FrameFiles() {
    for (const int fd : fds) close(fd);
  }
};

}  // namespace

uint32_t DelayJiffies(uint32_t ms) {
  // Adding 500 before the division rounds to the nearest: 25 ms gives (1500 + 500) / 1000 = 2. The
  // product is taken in 64 bits because a large delay times 60 would overflow 32.
  return static_cast<uint32_t>((uint64_t{ms} * ani_layout::kJiffiesPerSecond + 500) / 1000);
}

std::string GroupX11Frames(const std::vector<X11Image>& images, std::vector<std::vector<const X11Image*>>* frames) {
  // The two vectors run in parallel: order[i] is the nominal size whose images are in bySize[i].
  // Sizes stand in order of first appearance, which becomes the page order of every frame.
  std::vector<uint32_t> order;
  std::vector<std::vector<const X11Image*>> bySize;
  for (const X11Image& image : images) {
    if (image.image.width > kMaxIconSide || image.image.height > kMaxIconSide) {
      return "an image of " + std::to_string(image.image.width) + " x " + std::to_string(image.image.height) +
             ", larger than a cursor page (256 x 256)";
    }
    const auto at = std::find(order.begin(), order.end(), image.nominal);
    if (at == order.end()) {
      order.push_back(image.nominal);
      bySize.push_back({&image});
    } else {
      bySize[static_cast<size_t>(at - order.begin())].push_back(&image);
    }
  }
  size_t count = 0;
  for (const auto& size : bySize) count = std::max(count, size.size());
  if (count > kMaxAniFrames) return "more than " + std::to_string(kMaxAniFrames) + " images of one size";
  frames->assign(count, {});
  for (size_t f = 0; f < count; ++f) {
    // With three images of size 32 and one of size 48, there are three frames and the single 48
    // image is repeated in each. No list in bySize is empty, so size() - 1 cannot wrap.
    for (const auto& size : bySize) (*frames)[f].push_back(size[std::min(f, size.size() - 1)]);
  }
  return "";
}

std::string WriteFromX11(const std::string& path, const std::vector<X11Image>& images, bool animated, bool strict) {
  std::vector<std::vector<const X11Image*>> frames;
  std::string error = GroupX11Frames(images, &frames);
  if (!error.empty()) return error;
  if (!animated) return WriteFrame(path, frames.front(), strict);
  // Declared before the inputs so that it is destroyed after them: the inputs are opened through
  // paths of these descriptors, which must stay open until the animated cursor is written.
  FrameFiles files;
  std::vector<Input> inputs(frames.size());
  std::vector<FrameSource> sources;
  AniWriteOptions options;
  for (size_t f = 0; f < frames.size(); ++f) {
    const int fd = MakeUnnamedFile(TemporaryFolder());
    if (fd < 0) return "cannot make a temporary file for a frame";
    files.fds.push_back(fd);
    const std::string work = DescriptorPath(fd);
    error = WriteFrame(work, frames[f], strict);
    if (error.empty()) error = inputs[f].Open(work, "image " + std::to_string(f + 1));
    if (!error.empty()) return "frame " + std::to_string(f + 1) + ": " + error;
    sources.push_back(FrameSource{f, 0, "frame " + std::to_string(f + 1), true});
    // A frame has one rate, so the delay of its first page stands for all its sizes.
    options.rates.push_back(DelayJiffies(frames[f].front()->delay));
  }
  // One rate for all steps goes in the header alone.
  if (std::all_of(options.rates.begin(), options.rates.end(), [&](uint32_t r) { return r == options.rates[0]; })) {
    options.rate = options.rates[0];
    options.rates.clear();
  }
  std::vector<WrittenFrame> written;
  return WriteAnimatedCursor(path, inputs, sources, options, &written);
}

}  // namespace bmpf_tool
