// bmpf convert between Windows cursors and X11 cursor files: the glue
// over cursors/x11_cursor and cursors/from_x11, for one file and for each
// file of a batch.
#pragma once

#include <string>

#include "cli/commands.h"
#include "report/error.h"

namespace bmpf_tool {

struct ConvertArgs;

// A conversion of a whole file, every page and frame: to an X11 cursor,
// or of an X11 cursor to an animated cursor or a cursor; kNone: a
// conversion of one page.
enum class WholeFile { kNone, kToX11, kToAni, kToCur };

// True when convert's format (`format`, "" when none is given) and files
// ask for such a conversion: --format x11, or an input that is an X11
// cursor file.
bool IsCursorConversion(const std::string& format, const Args& files);

// Runs it on IN OUT (`x11`: to an X11 cursor); `others` says some option
// such a conversion does not take was given. The exit status.
int RunCursorConversion(const Args& files, bool x11, bool others, const Switches& switches);

// The conversion a batch gives the input `in`: --format x11 or ani asks
// for it, and --format cur takes an X11 cursor input whole.
WholeFile BatchWholeFile(const ConvertArgs& a, const std::string& in);

// Why the options of `a` do not fit a whole-file conversion (they choose
// or shape one page); "" when they do.
std::string RefusePageOptions(const ConvertArgs& a);

// The error of a page conversion that failed on the input `in`, told
// again when `in` is an X11 cursor: which formats convert it.
Error ExplainX11Input(const std::string& in, const Error& error);

// Converts `in` whole into `out`, written at `writeAt` when given (a
// symlink at its name then refused, as a batch under --keep-paths writes);
// no error on success (*skipped set when -n kept an existing output), else
// the error about the file it concerns. *done says what was written.
Error ConvertWholeFile(WholeFile kind, const std::string& in, const std::string& out, const std::string& writeAt,
                       const Switches& switches, bool* skipped, std::string* done);

}  // namespace bmpf_tool
