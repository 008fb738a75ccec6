// The bash completion of bmpf, drawn from the option table: the commands,
// each command's options and the common ones, and for an option's value
// the words its value name lists (--format png|bmp|...), folders or files.
#pragma once

#include <string>

#include "cli/option_table.h"

namespace bmpf_tool {

// A bash script that defines the completion and registers it for bmpf.
std::string BashCompletion(const CLI::App& root);

}  // namespace bmpf_tool
