// bmpf convert's parsed command line, shared by the one-file conversion and
// the batch that runs it on many inputs.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "cli/file_list.h"
#include "cli/output_paths.h"
#include "write/icon_output.h"
#include "write/png_stream.h"

namespace bmpf_tool {

class Input;

// The pages of each input a batch converts: page N (--page N), the largest
// (by pixels, then by depth), or every page, each into a file of its own.
enum class BatchPages { kNumber, kLargest, kAll };

struct ConvertArgs {
  std::string in;
  std::string out;
  int32_t page = 1;
  bool pageGiven = false;
  BatchPages batchPages = BatchPages::kLargest;  // -o DIR; --page N sets kNumber
  int32_t inPage = 1;
  bool inPageGiven = false;
  int32_t format = 0;  // 0: PNG, or unless formatGiven from OUT's name
  bool formatGiven = false;
  int32_t depth = 0;  // 0: the default for the image
  uint32_t pageOptions = 0;
  bool inPlace = false;  // an output may be its own input, and keeps its identity
  IconPageOptions icon;  // icon and cursor outputs
  bool thresholdGiven = false;
  std::string outDir;   // batch mode: every file given is an input
  int32_t threads = 0;  // -j: a batch's files at once, or one PNG's threads; 0: every core
  bool threadsGiven = false;
  bool pngLevelGiven = false;
  PngOptions png;  // PNG outputs: --png-level, and threads as -j says
  std::vector<std::string> inputs;
  std::string filesFrom;  // --files-from: a list of inputs, "-" for standard input
  bool nullSeparated = false;
  Shard shard;
  bool shardGiven = false;
  OutputNaming naming;  // batch outputs: flat or --keep-paths, --base
  bool skipExisting = false;
  std::string report;  // --report FILE|-
};

// Converts one input into one output; "" on success (*skipped set when -n
// kept an existing output), else the reason, starting with the name of the
// file it concerns. The output is checked before the input is read.
// `opened`, when given, is `in` opened already (a batch converting its
// pages one by one), read in place of opening it again.
std::string ConvertFile(const ConvertArgs& a, const std::string& in, const std::string& out, bool* skipped,
                        const Input* opened = nullptr);

// Converts the inputs given and listed (the shard's share of them) into
// the batch folder, a chunk at a time; the exit status.
int RunConvertBatch(const ConvertArgs& a);

}  // namespace bmpf_tool
