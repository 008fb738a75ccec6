// bmpf convert's parsed command line, shared by the one-file conversion and
// the batch that runs it on many inputs.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "batch/file_list.h"
#include "batch/output_paths.h"
#include "icons/icon_output.h"
#include "png/png_writer.h"
#include "report/error.h"
#include "report/switches.h"
#include "save/reduction.h"

namespace bmpf_tool {

class Input;

// The pages of each input a conversion takes: page N (--page N), the
// largest (by pixels, then by depth), or (a batch) every page, each into a
// file of its own.
enum class BatchPages { kNumber, kLargest, kAll };

// --format x11 or ani: the batch converts files whole between Windows and
// X11 cursors (cli/cursor_convert.h); kNone: the format is a page's.
enum class CursorFormat { kNone, kX11, kAni };

struct ConvertArgs {
  Switches switches;  // the common ones
  std::string in;
  std::string out;
  int32_t page = 1;
  bool pageGiven = false;
  int32_t frame = 0;  // of an animated cursor input, from 1; 0: none given (the first)
  BatchPages batchPages = BatchPages::kLargest;  // --page N sets kNumber
  int32_t inPage = 1;
  bool inPageGiven = false;
  int32_t format = 0;  // 0: PNG, or unless formatGiven from OUT's name
  bool formatGiven = false;
  CursorFormat cursorFormat = CursorFormat::kNone;
  int32_t depth = 0;  // 0: the default for the image
  uint32_t pageOptions = 0;
  bool inPlace = false;  // an output may be its own input, and keeps its identity
  IconPageOptions icon;  // icon and cursor outputs
  bool thresholdGiven = false;
  std::string outDir;   // batch mode: every file given is an input
  int32_t threads = 0;  // -j: a batch's files at once, or one PNG's threads; 0: every core
  bool threadsGiven = false;
  bool pngLevelGiven = false;
  png_codec::PngOptions png;  // PNG outputs: --png-level, and threads as -j says
  std::vector<std::string> inputs;
  std::string filesFrom;  // --files-from: a list of inputs, "-" for standard input
  bool nullSeparated = false;
  Shard shard;
  bool shardGiven = false;
  OutputNaming naming;  // batch outputs: flat or --keep-paths, --base
  bool skipExisting = false;
  std::string report;  // --report FILE|-
  Reduction reduction;  // --dither, --palette: reductions to a palette
  bool reductionGiven = false;
  // --size N or WxH: the size an SVG input is drawn at (N: its longer side);
  // all 0: its own size.
  uint32_t sizeSide = 0, sizeWidth = 0, sizeHeight = 0;
};

// Converts one input into one output; no error on success (*skipped set
// when -n kept an existing output), else the error about the file it
// concerns. The output is checked before the input is read. It is
// written at `writeAt` when given (the same file reached through a folder's
// descriptor, where a symlink at its name is refused), and named `out` in
// messages. `opened`, when given, is `in` opened already (a batch
// converting its pages one by one), read in place of opening it again.
Error ConvertFile(const ConvertArgs& a, const std::string& in, const std::string& out, bool* skipped,
                  const std::string& writeAt = "", const Input* opened = nullptr);

// Converts the inputs given and listed (the shard's share of them) into
// the batch folder, a chunk at a time; the exit status.
int RunConvertBatch(const ConvertArgs& a);

}  // namespace bmpf_tool
