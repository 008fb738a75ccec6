/*
 * Opens one frame of an animated cursor as an Input by copying its byte range into a file in
 * memory and opening that through its /proc/self/fd name. PickAniFrame goes through OpenAniFrame,
 * which asks AniFault first, so a refused cursor yields its fault and no frame. Failures come back
 * as text, and "" means success.
 */
#include "cursors/ani_frames.h"

#include <sys/mman.h>
#include <unistd.h>

#include "report/page_numbers.h"

namespace bmpf_tool {
namespace {

// Copies [offset, offset + bytes) of `from` into the descriptor; "" or why not.
std::string CopyBytes(const ByteSource& from, uint64_t offset, uint64_t bytes, int fd) {
  std::vector<uint8_t> buffer(64 * 1024);
  for (uint64_t done = 0; done < bytes;) {
    // The last block is cut to what is left: 70000 bytes go as 65536 and then 4464.
    const size_t n = static_cast<size_t>(bytes - done < buffer.size() ? bytes - done : buffer.size());
    if (!from.ReadAt(offset + done, buffer.data(), n)) return "a read of the file failed";
    for (size_t put = 0; put < n;) {
      // pwrite may take fewer bytes than asked, so the loop goes on from `put`.
      const ssize_t w = pwrite(fd, buffer.data() + put, n - put, static_cast<off_t>(done + put));
      if (w <= 0) return "out of memory for a frame";
      put += static_cast<size_t>(w);
    }
    done += n;
  }
  return "";
}

}  // namespace

std::string AniFault(const Input& ani) {
  const AnimatedCursor& a = ani.Description().ani;
  return a.fault.empty() ? "" : "an animated cursor that bmpf does not read: " + a.fault;
}

std::string OpenAniFrame(const Input& ani, uint32_t frame, Input* out) {
  const AnimatedCursor& a = ani.Description().ani;
  std::string error = AniFault(ani);
  if (!error.empty()) return error;
  if (frame < 1 || frame > a.frames.size()) {
    return "no frame " + std::to_string(frame) + " (it has " + FrameCount(a.frames.size()) + ")";
  }
  const AniFrame& f = a.frames[frame - 1];
  // The frame's bytes go into a file in memory that the module and every
  // reader open by name, and that goes away with its last descriptor.
  const int fd = memfd_create("bmpf-frame", MFD_CLOEXEC);
  if (fd < 0) return "cannot hold a frame in memory";
  // A frame that claims more than the file holds is cut at the file's end: offset 900 and 200
  // bytes in a file of 1000 give 100. The subtraction needs an offset within the file.
  const uint64_t held = f.offset + f.bytes <= ani.Bytes().Size() ? f.bytes : ani.Bytes().Size() - f.offset;
  error = CopyBytes(ani.Bytes(), f.offset, held, fd);
  if (error.empty()) {
    *out = Input();
    error = out->Open("/proc/self/fd/" + std::to_string(fd), ani.MessageName() + " frame " + std::to_string(frame));
  }
  // The /proc name resolves only while fd is open, so the close has to follow Open.
  close(fd);
  // On an error here *out is already open, so callers must go by the returned text.
  if (error.empty()) error = ani.CheckUnchanged();
  return error;
}

std::string PickAniFrame(Input* input, int32_t frame) {
  const bool ani = input->Description().kind == InputKind::kAnimatedCursor;
  if (!ani) return frame == 0 ? "" : "--frame is for animated cursors (.ani); this input has no frames";
  Input picked;
  // A negative number turns into a huge unsigned one (-1 is 4294967295) and falls to
  // OpenAniFrame's range check.
  const std::string error = OpenAniFrame(*input, frame == 0 ? 1 : static_cast<uint32_t>(frame), &picked);
  // OpenAniFrame resets its output while it still reads its source, hence the separate Input; on
  // failure *input stays as it was.
  if (error.empty()) *input = std::move(picked);
  return error;
}

}  // namespace bmpf_tool
