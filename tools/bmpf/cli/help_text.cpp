/*
 * Builds the --help text, for the whole program or for one command, as a single string that the
 * caller prints. Both forms start with the synopsis, then pass the description through Wrap and
 * the options through OptionList, which reads them back from the CLI11 objects the parser uses.
 * The help of a command ends with the names of the root's options and its examples. Nothing is
 * kept between calls.
 */
#include "cli/help_text.h"

#include <sstream>

namespace bmpf_tool {
namespace {

constexpr size_t kWidth = 79;
constexpr size_t kNameColumn = 24;  // where an option's words start

// "usage: bmpf NAME " before the first line of a synopsis, aligned spaces
// before the others.
std::string Synopsis(const std::string& name, const char* synopsis) {
  // The later lines are padded to the length of this prefix: "usage: bmpf convert " has 20
  // characters, so they start with 20 spaces.
  const std::string first = "usage: bmpf " + name + (name.empty() ? "" : " ");
  std::string out;
  std::istringstream lines(synopsis);
  std::string line;
  bool isFirst = true;
  while (std::getline(lines, line)) {
    out += (isFirst ? first : std::string(first.size(), ' ')) + line + "\n";
    isFirst = false;
  }
  return out;
}

// Each option under its group's heading, its names in a column and its
// words beside them (below them, when the names are long).
std::string OptionList(const CLI::App& app) {
  std::string out;
  for (const OptionGroup& group : OptionGroups(app)) {
    out += "\n" + group.heading + ":\n";
    for (const CLI::Option* option : group.options) {
      const std::string names = "  " + OptionNames(*option);
      // Wrap indents the first line too, and cutting as many characters as the names take puts
      // both on one line: "  -j, --jobs N" has 14, so 10 spaces remain and the words start at
      // column 24. Names over 22 characters leave no gap of two and get their own line.
      const std::string words = Wrap(option->get_description(), kNameColumn, kWidth);
      if (names.size() + 2 <= kNameColumn) {
        out += names + words.substr(names.size());
      } else {
        out += names + "\n" + words;
      }
    }
  }
  return out;
}

std::string Examples(const char* examples) {
  if (!examples || !*examples) return "";
  std::string out = "\nexamples:\n";
  std::istringstream lines(examples);
  std::string line;
  while (std::getline(lines, line)) out += "  " + line + "\n";
  return out;
}

}  // namespace

std::string Wrap(const std::string& text, size_t indent, size_t width) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == ' ') {
      out += std::string(indent, ' ') + line + "\n";
      continue;
    }
    std::istringstream words(line);
    std::string word, current(indent, ' ');
    bool empty = true;
    while (words >> word) {
      // `current` already holds the indent, so the width covers it. A word too long for any line
      // is still placed, since an empty line takes its first word untested.
      if (!empty && current.size() + 1 + word.size() > width) {
        out += current + "\n";
        current.assign(indent, ' ');
        empty = true;
      }
      current += (empty ? "" : " ") + word;
      empty = false;
    }
    // A line without words gives a bare line break, not trailing spaces; this keeps paragraphs
    // apart.
    out += (empty ? std::string() : current) + "\n";
  }
  return out;
}

std::string GeneralHelp(const CLI::App& root) {
  std::string out = Synopsis("", kGeneralText.synopsis) + "\ncommands:\n";
  for (const Command& c : Commands()) {
    std::string name = "  " + std::string(c.name);
    // A name that reaches the column still gets one space before its summary.
    out += name + std::string(kNameColumn > name.size() ? kNameColumn - name.size() : 1, ' ') + c.summary + "\n";
  }
  out += "\n" + Wrap(kGeneralText.description, 0, kWidth);
  out += OptionList(root);
  out +=
      "\nRun 'bmpf help COMMAND' (or 'bmpf COMMAND --help') for the options of one command,\n"
      "and 'man bmpf' for the whole reference.\n";
  return out;
}

std::string CommandHelp(const CLI::App& root, const Command& command) {
  // The command must be registered on `root` under its table name; CLI11 throws for an unknown
  // one.
  const CLI::App* app = root.get_subcommand(command.name);
  std::string out = Synopsis(command.name, command.text.synopsis) + "\n" + Wrap(command.text.description, 0, kWidth);
  out += OptionList(*app);
  std::string common;
  for (const OptionGroup& group : OptionGroups(root)) {
    for (const CLI::Option* option : group.options) {
      // The command has its own -h; --version is no option of a command's run.
      if (option->check_lname("help") || option->check_lname("version")) continue;
      common += (common.empty() ? "" : ", ") + OptionNames(*option);
    }
  }
  out += "\n" + Wrap("common options (see 'bmpf --help'), before or after the command: " + common, 0, kWidth);
  return out + Examples(command.text.examples);
}

}  // namespace bmpf_tool
