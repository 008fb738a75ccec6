// What --help prints, drawn from the option table: the synopsis, the
// command's words, each option with its own words, and the examples.
#pragma once

#include <string>

#include "cli/option_table.h"

namespace bmpf_tool {

// bmpf --help: the common options and the list of commands.
std::string GeneralHelp(const CLI::App& root);

// bmpf COMMAND --help (and bmpf help COMMAND).
std::string CommandHelp(const CLI::App& root, const Command& command);

// `text` filled into lines of at most `width` columns, each after `indent`
// spaces; a line break in `text` is kept, and a line that starts with a
// space (a table, a command) is kept as it is.
std::string Wrap(const std::string& text, size_t indent, size_t width);

}  // namespace bmpf_tool
