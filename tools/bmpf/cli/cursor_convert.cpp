// bmpf convert between Windows and X11 cursors: an animated cursor, cursor
// or icon to an X11 cursor file (--format x11), and an X11 cursor file to
// an animated cursor (OUT.ani, --format ani) or a cursor (OUT.cur), one
// file or each file of a batch.
#include "cli/cursor_convert.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "cli/convert.h"
#include "cursors/from_x11.h"
#include "cursors/x11_cursor.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "read/input_image.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

// Case counts: OUT.ANI does not end in ".ani" here. The length test comes first, since for a name
// shorter than the ending the unsigned subtraction would wrap round and compare would throw.
bool EndsWith(const std::string& s, const char* end) {
  const std::string e(end);
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// True when the file at `path` is an X11 cursor file.
bool IsX11File(const std::string& path) {
  // A file that cannot be opened, or that gives fewer than four bytes, counts as not X11 rather
  // than as an error; the caller learns only true or false.
  uint8_t head[4] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  if (fd >= 0) close(fd);
  return read && HasX11CursorSignature(head, sizeof head);
}

}  // namespace

bool IsCursorConversion(const std::string& format, const Args& files) {
  // The format is tested first, so --format x11 opens no file here. Otherwise the first name alone
  // decides, and the test for an empty list keeps files[0] valid.
  return format == "x11" || (!files.empty() && IsX11File(files[0]));
}

int RunCursorConversion(const Args& files, bool x11, bool others, const Switches& switches) {
  if (files.size() != 2 || others) {
    return UsageError("convert", "--format x11, and an X11 cursor input, take IN OUT and no other option");
  }
  const std::string& in = files[0];
  const std::string& out = files[1];
  WholeFile kind = WholeFile::kToX11;
  // With `x11` false the kind comes from the output's name: arrow.ani gives kToAni, arrow.cur
  // gives kToCur, and another ending is refused before the conversion starts.
  if (!x11) {
    if (!EndsWith(out, ".ani") && !EndsWith(out, ".cur")) {
      return ReportError({out, "an X11 cursor converts to an animated cursor (.ani) or a cursor (.cur)"});
    }
    kind = EndsWith(out, ".ani") ? WholeFile::kToAni : WholeFile::kToCur;
  }
  bool skipped = false;
  std::string done;
  const Error error = ConvertWholeFile(kind, in, out, "", switches, &skipped, &done);
  if (error.Failed()) return ReportError(error);
  if (skipped) {
    ReportSkipped(out);
    return kExitOk;
  }
  printf("%s: %s\n", out.c_str(), done.c_str());
  return kExitOk;
}

WholeFile BatchWholeFile(const ConvertArgs& a, const std::string& in) {
  // Only the last case looks into the file; the formats that settle the matter by themselves cost
  // no read. An input of "-" is not opened as a file of that name.
  if (a.cursorFormat == CursorFormat::kX11) return WholeFile::kToX11;
  if (a.cursorFormat == CursorFormat::kAni) return WholeFile::kToAni;
  return a.format == FMT_CUR && in != "-" && IsX11File(in) ? WholeFile::kToCur : WholeFile::kNone;
}

std::string RefusePageOptions(const ConvertArgs& a) {
  // The chain stops at the first option found, so --page with --depth gives a message about --page
  // alone.
  const char* given = a.pageGiven                 ? "--page"
                      : a.frame != 0              ? "--frame"
                      : a.depth != 0              ? "--depth"
                      : a.icon.hotSpotGiven       ? "--hotspot"
                      : a.thresholdGiven          ? "--alpha-threshold"
                      : a.reductionGiven          ? "--dither and --palette"
                      : a.sizeSide || a.sizeWidth ? "--size"
                      : a.pngLevelGiven           ? "--png-level"
                      : a.inPlace                 ? "--in-place"
                                                  : nullptr;
  if (!given) return "";
  return std::string(given) +
         " does not apply between Windows and X11 cursors: each file is converted whole, every frame and page";
}

Error ExplainX11Input(const std::string& in, const Error& error) {
  // Only an error about the input itself is told anew; one about the output passes through
  // unchanged. The signature test comes last because it opens the file.
  if (!error.Failed() || in == "-" || error.file != InputName(in) || !IsX11File(in)) return error;
  return {InputName(in),
          "is an X11 cursor, converted whole to an animated cursor (--format ani) or a cursor "
          "(--format cur)"};
}

Error ConvertWholeFile(WholeFile kind, const std::string& in, const std::string& out, const std::string& writeAt,
                       const Switches& switches, bool* skipped, std::string* done) {
  const std::string outName = out == "-" ? "standard output" : out;
  const std::string& at = writeAt.empty() ? out : writeAt;
  // As for a page conversion: a link at a name reached through a folder's
  // descriptor is refused, not followed out of the tree.
  const OutputLinks links = writeAt.empty() ? OutputLinks::kFollowed : OutputLinks::kRefused;
  // Each kind but kToX11 counts as from X11 here, so a caller must turn kNone away beforehand.
  const bool fromX11 = kind != WholeFile::kToX11;
  const bool x11Input = in != "-" && IsX11File(in);
  if (!fromX11 && x11Input) return {InputName(in), "is an X11 cursor already"};
  if (fromX11 && !x11Input) {
    return {InputName(in), "is not an X11 cursor (only X11 cursors convert to an animated cursor, --format ani)"};
  }
  // The kind of the input is settled above, so a wrong input is reported even where the output
  // exists. When *skipped is set, the run ends before any image is decoded and *done stays
  // untouched.
  std::string error = CheckNewOutput(at, {in}, switches.noClobber, skipped);
  if (!error.empty()) return {outName, error};
  if (*skipped) return {};
  if (fromX11) {
    // All images are read before WriteNewFile is called, so an unreadable cursor is blamed on the
    // input and starts no output.
    std::vector<X11Image> images;
    error = ReadX11Cursor(in, &images);
    if (!error.empty()) return {InputName(in), error};
    error = WriteNewFile(
        at,
        [&](const std::string& work) { return WriteFromX11(work, images, kind == WholeFile::kToAni, switches.strict); },
        false, links);
    if (!error.empty()) return {outName, error};
    *done = "from " + std::to_string(images.size()) + " X11 image" + (images.size() == 1 ? "" : "s");
    return {};
  }
  Input input;
  error = input.Open(in);
  if (!error.empty()) return {InputName(in), error};
  // The writer fills both counts through the lambda's references, so they are used only after
  // success: 12 and 3 give "X11 cursor of 12 images in 3 sizes".
  size_t images = 0, sizes = 0;
  error = WriteNewFile(
      at, [&](const std::string& work) { return WriteX11Cursor(work, input, switches, &images, &sizes); }, false,
      links);
  if (!error.empty()) return {outName, error};
  *done = "X11 cursor of " + std::to_string(images) + " image" + (images == 1 ? "" : "s") + " in " +
          std::to_string(sizes) + " size" + (sizes == 1 ? "" : "s");
  return {};
}

}  // namespace bmpf_tool
