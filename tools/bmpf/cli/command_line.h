// The whole command line, built from the table: the options every command
// has, and each command as a CLI11 subcommand.
#pragma once

#include <functional>
#include <vector>

#include "cli/option_table.h"

namespace bmpf_tool {

// The common options as parsed.
struct CommonOptions {
  bool quiet = false, strict = false, noClobber = false, force = false;
  bool help = false, version = false;
  OptionValue maxPixels;
};

// Adds the common options to `root` and every command as a subcommand of
// it, with -h, --help; (*runs)[i] runs Commands()[i] on what was parsed.
void BuildCommandLine(CLI::App* root, CommonOptions* common, std::vector<CommandRun>* runs);

}  // namespace bmpf_tool
