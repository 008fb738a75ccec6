// bmpf convert between Windows and X11 cursors: an animated cursor, cursor
// or icon to an X11 cursor file (--format x11), and an X11 cursor file to
// an animated cursor (OUT.ani) or a cursor (OUT.cur).
#include "cli/cursor_convert.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "cursors/from_x11.h"
#include "cursors/x11_cursor.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "read/input_image.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

bool EndsWith(const std::string& s, const char* end) {
  const std::string e(end);
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// True when the file at `path` is an X11 cursor file.
bool IsX11File(const std::string& path) {
  uint8_t head[4] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  if (fd >= 0) close(fd);
  return read && HasX11CursorSignature(head, sizeof head);
}

}  // namespace

bool IsCursorConversion(const std::string& format, const Args& files) {
  return format == "x11" || (!files.empty() && IsX11File(files[0]));
}

int RunCursorConversion(const Args& files, bool x11, bool others, const Switches& switches) {
  if (files.size() != 2 || others) {
    return UsageError("convert", "--format x11, and an X11 cursor input, take IN OUT and no other option");
  }
  const std::string& in = files[0];
  const std::string& out = files[1];
  std::string error;
  const bool fromX11 = !x11;
  if (fromX11 && !EndsWith(out, ".ani") && !EndsWith(out, ".cur")) {
    return ReportError({out, "an X11 cursor converts to an animated cursor (.ani) or a cursor (.cur)"});
  }
  if (x11 && IsX11File(in)) return ReportError({InputName(in), "is an X11 cursor already"});
  bool skipped = false;
  error = CheckNewOutput(out, {in}, switches.noClobber, &skipped);
  if (!error.empty()) return ReportError({out, error});
  if (skipped) {
    ReportSkipped(out);
    return kExitOk;
  }
  if (fromX11) {
    std::vector<X11Image> images;
    error = ReadX11Cursor(in, &images);
    if (!error.empty()) return ReportError({InputName(in), error});
    error = WriteNewFile(out, [&](const std::string& work) {
      return WriteFromX11(work, images, EndsWith(out, ".ani"), switches.strict);
    });
    if (!error.empty()) return ReportError({out, error});
    printf("%s: from %zu X11 image%s\n", out.c_str(), images.size(), images.size() == 1 ? "" : "s");
    return kExitOk;
  }
  Input input;
  error = input.Open(in);
  if (!error.empty()) return ReportError({InputName(in), error});
  size_t images = 0, sizes = 0;
  error = WriteNewFile(out,
                       [&](const std::string& work) { return WriteX11Cursor(work, input, switches, &images, &sizes); });
  if (!error.empty()) return ReportError({out == "-" ? "standard output" : out, error});
  printf("%s: X11 cursor of %zu image%s in %zu size%s\n", out.c_str(), images, images == 1 ? "" : "s", sizes,
         sizes == 1 ? "" : "s");
  return kExitOk;
}

}  // namespace bmpf_tool
