// The command line as one table per command, on CLI11: each command adds
// its options (names, value, words) to its own CLI::App, and the parser,
// --help, the manual page and the bash completion are all read from there.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "report/switches.h"

namespace bmpf_tool {

// What the command line gave an option that takes one value.
struct OptionValue {
  std::string text;
  bool given = false;
};

// The words of a command the options do not carry.
struct CommandText {
  const char* synopsis;     // the forms of its operands and options, one a line, after "bmpf NAME"
  const char* description;  // paragraphs, separated by a blank line
  const char* examples;     // one command (or one line of output) a line
};

// Adds the options and operands of a command to `app`, bound to values of
// its own, and returns what runs the command on them once they are parsed.
// What runs a command on the values parsed, given the common switches.
using CommandRun = std::function<int(const Switches& switches)>;
using DefineCommand = std::function<CommandRun(CLI::App* app)>;

struct Command {
  const char* name;
  const char* summary;
  CommandText text;
  DefineCommand define;
};

// The commands, in the order the help lists them.
const std::vector<Command>& Commands();

// A switch: "-q,--quiet" or "--strict". It takes no value (--quiet=1 is refused).
CLI::Option* AddFlag(CLI::App* app, const std::string& names, bool* value, const std::string& help);

// An option of one value, shown as `valueName` (-j N); given again, the
// last one counts.
CLI::Option* AddValue(CLI::App* app, const std::string& names, const std::string& valueName, OptionValue* value,
                      const std::string& help);

// An option that may be given more than once, each with one value.
CLI::Option* AddValues(CLI::App* app, const std::string& names, const std::string& valueName,
                       std::vector<std::string>* values, const std::string& help);

// The operands (files, and numbers where a command takes them), in order.
void AddOperands(CLI::App* app, std::vector<std::string>* operands);

// Where an option's words are listed in --help and the manual page: under
// its group's heading, the command's own options first.
constexpr const char kOptionsGroup[] = "options";

}  // namespace bmpf_tool

namespace bmpf_tool {

// What bmpf --help and the manual page say of bmpf as a whole: the
// synopsis of the common options, what they do, and the exit statuses.
extern const CommandText kGeneralText;

// The names of an option as the help shows them: "-j, --jobs N".
std::string OptionNames(const CLI::Option& option);

// The listed options of `app`, by group, in the order they were added.
struct OptionGroup {
  std::string heading;
  std::vector<const CLI::Option*> options;
};
std::vector<OptionGroup> OptionGroups(const CLI::App& app);

}  // namespace bmpf_tool
