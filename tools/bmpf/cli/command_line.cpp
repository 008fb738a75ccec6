// The command line: common options, help, and the command table.
#include "cli/command_line.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/nearest_name.h"
#include "files/temporary_files.h"
#include "pixels/pixel_limit.h"
#include "read/svg_sandbox.h"
#include "report/messages.h"

namespace bmpf_tool {

const CommandText kGeneralText = {
    "[OPTIONS] COMMAND [ARGS...]\n"
    "help [COMMAND]\n"
    "--version",
    "Common options may come before or after the command. An option's value\n"
    "may follow it as the next argument, after '=' (--page=2) or, for a\n"
    "one-letter option, straight after the letter (-j2, -oDIR); one-letter\n"
    "switches bundle (-qn). -- ends the options; - stands for standard input\n"
    "or output. An output that is one of the command's inputs is refused\n"
    "(convert --in-place asks for it).\n"
    "\n"
    "Exit status: 0 done, 1 a file failed, 2 usage error, 130/143 interrupted.",
    ""};

bool ParseNumber(const std::string& text, int32_t* value) {
  char* end = nullptr;
  // Read in 64 bits and checked against the 32-bit range: strtol would
  // saturate at 2^31 - 1 (a 32-bit long) and pass it; past 64 bits, ERANGE.
  errno = 0;
  const long long n = strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || end == text.c_str() || errno == ERANGE || n < -2147483647LL || n > 2147483647LL) return false;
  *value = static_cast<int32_t>(n);
  return true;
}

bool ParseHotSpot(const std::string& text, HotSpot* hotSpot) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  int32_t x = 0, y = 0;
  if (!ParseNumber(text.substr(0, comma), &x) || !ParseNumber(text.substr(comma + 1), &y)) return false;
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  *hotSpot = HotSpot{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  return true;
}

void BuildCommandLine(CLI::App* root, CommonOptions* common, std::vector<CommandRun>* runs) {
  root->set_help_flag();
  root->allow_extras();
  // One command: past it, a command's name is an operand (a file "info").
  root->require_subcommand(0, 1);
  AddFlag(root, "-q,--quiet", &common->quiet, "silence progress and warnings");
  AddFlag(root, "--strict", &common->strict,
          "make a warning (pixel data or an icon mask cut short, colours or transparency lost) an error");
  AddFlag(root, "-n,--no-clobber", &common->noClobber,
          "never replace an existing file: each one kept is named and skipped");
  AddFlag(root, "--force", &common->force,
          "replace a file where a command would refuse to (extract's pages, icon's file), and write binary "
          "output to a terminal");
  AddValue(root, "--max-pixels", "N", &common->maxPixels,
           "refuse any image of more than N pixels before it is loaded or drawn (default " +
               std::to_string(kDefaultPixelLimit) + ", 2^27; 0 lifts the limit)");
  AddFlag(root, "-h,--help", &common->help, "show this help, or with a command its help");
  AddFlag(root, "-V,--version", &common->version, "show the version");
  for (CLI::Option* option : root->get_options()) option->group("common options");
  runs->clear();
  for (const Command& c : Commands()) {
    CLI::App* app = root->add_subcommand(c.name, c.summary);
    app->set_help_flag();
    app->allow_extras();
    // The common options may follow the command.
    app->fallthrough();
    runs->push_back(c.define(app));
    // Read by its count once parsed.
    app->add_flag("-h,--help", "show this help")->disable_flag_override()->group(kOptionsGroup);
  }
}

namespace {

// The names an unknown option may have meant: the command's and the common ones.
std::vector<std::string> KnownOptions(const CLI::App& root, const CLI::App* app) {
  std::vector<std::string> names;
  for (const CLI::App* a : {&root, app}) {
    if (!a) continue;
    for (const CLI::Option* o : a->get_options()) {
      for (const std::string& s : o->get_snames()) names.push_back("-" + s);
      for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    }
  }
  return names;
}

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known) {
  const std::string nearest = NearestName(typed, known);
  return nearest.empty() ? "" : "; did you mean '" + nearest + "'?";
}

// The words of a parse error of CLI11 as bmpf says them.
std::string ParseErrorWords(const CLI::ParseError& e) {
  const std::string what = e.what();
  // "--jobs: 1 required N missing"
  const size_t colon = what.find(": ");
  if (what.find(" required ") != std::string::npos && what.find(" missing") != std::string::npos &&
      colon != std::string::npos) {
    const size_t required = what.find(" required ", colon);
    const std::string value = what.substr(required + 10, what.find(" missing", required) - required - 10);
    return what.substr(0, colon) + " needs a value (" + value + ")";
  }
  // "json was given a disallowed flag override"
  const size_t given = what.find(" was given a disallowed flag override");
  if (given != std::string::npos) {
    const std::string name = what.substr(0, given);
    return (name.size() == 1 ? "-" : "--") + name + " takes no value";
  }
  return what;
}

// The common switches as given, in *switches, and the pixel limit set;
// "" or what is wrong with them.
std::string ApplyCommonOptions(const CommonOptions& common, Switches* switches) {
  switches->quiet = common.quiet;
  switches->strict = common.strict;
  switches->noClobber = common.noClobber;
  switches->force = common.force;
  if (common.maxPixels.given) {
    const std::string& text = common.maxPixels.text;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE)
      return "--max-pixels needs a number of pixels (0: no limit)";
    SetPixelLimit(n);
  }
  return common.noClobber && common.force ? "give -n or --force, not both" : "";
}

// The command `name` names, or null.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names = {"help"};
  for (const Command& c : Commands()) names.push_back(c.name);
  return names;
}

// bmpf help [COMMAND]: the help asked for, on standard output.
int PrintHelpOf(const CLI::App& root, const std::vector<std::string>& words) {
  if (words.empty()) {
    fputs(GeneralHelp(root).c_str(), stdout);
    return kExitOk;
  }
  const Command* command = FindCommand(words[0]);
  if (!command || words.size() > 1) {
    return UsageError("help", "no command '" + words[0] + "'" + DidYouMean(words[0], CommandNames()), "");
  }
  fputs(CommandHelp(root, *command).c_str(), stdout);
  return kExitOk;
}

// For "bmpf [OPTIONS] help [COMMAND]": "help" and the words after it; else
// nothing. Read before CLI11, which would take the command's name in it for
// the command.
std::vector<std::string> HelpWords(const CLI::App& root, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      if (a != "help") return {};
      return std::vector<std::string>(args.begin() + static_cast<long>(i), args.end());
    }
    // A common option's value that follows it is no command.
    const CLI::Option* option = root.get_option_no_throw(a);
    if (option && option->get_expected_min() > 0) ++i;
  }
  return {};
}

// Takes what follows the first "--" out of args: operands only, which
// CLI11 is not given.
std::vector<std::string> TakeAfterMark(std::vector<std::string>* args) {
  const auto mark = std::find(args->begin(), args->end(), "--");
  if (mark == args->end()) return {};
  std::vector<std::string> after(mark + 1, args->end());
  args->erase(mark, args->end());
  return after;
}

// Reports the first word of `extras` no table knows, an option or (before
// any command) a command, with the nearest known one; the exit status, or
// kExitOk when every word is known.
int ReportUnknown(const CLI::App& root, const CLI::App* app, const std::vector<std::string>& args,
                  const std::vector<std::string>& extras) {
  for (const std::string& e : extras) {
    const bool option = e.size() > 1 && e[0] == '-';
    if (!option && app) continue;
    const std::string words =
        option ? "unknown option '" + e + "'" + DidYouMean(e.substr(0, e.find('=')), KnownOptions(root, app))
               : "unknown command '" + e + "'" + DidYouMean(e, CommandNames());
    // An option before the command's name is a mistake of bmpf's own options.
    const bool beforeCommand =
        !app || std::find(args.begin(), args.end(), e) < std::find(args.begin(), args.end(), app->get_name());
    return UsageError(beforeCommand ? "" : app->get_name(), words);
  }
  return kExitOk;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // A child bmpf started to draw an SVG does only that.
  if (argc >= 2 && strcmp(argv[1], kSvgChildArgument) == 0) return RunSvgChild(argc, argv);
  UseSvgChildProgram("/proc/self/exe");
  StartInterruptCleanup();
  CLI::App root("bmpf", "bmpf");
  CommonOptions common;
  std::vector<CommandRun> runs;
  BuildCommandLine(&root, &common, &runs);
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<std::string> afterMark = TakeAfterMark(&args);
  const std::vector<std::string> helpWords = HelpWords(root, args);
  if (!helpWords.empty()) {
    return PrintHelpOf(root, std::vector<std::string>(helpWords.begin() + 1, helpWords.end()));
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    root.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const std::vector<CLI::App*> parsed = root.get_subcommands();
    return UsageError(parsed.empty() ? "" : parsed[0]->get_name(), ParseErrorWords(e));
  }
  const std::vector<CLI::App*> chosen = root.get_subcommands();
  CLI::App* app = chosen.empty() ? nullptr : chosen[0];
  size_t index = 0;
  while (app && Commands()[index].name != app->get_name()) ++index;
  std::vector<std::string> extras = root.remaining(true);
  if (app && !afterMark.empty()) {
    // Added to the operands given before "--", in order.
    CLI::Option* operands = app->get_option("operands");
    for (const std::string& a : afterMark) operands->add_result(a);
    operands->run_callback();
  } else {
    extras.insert(extras.end(), afterMark.begin(), afterMark.end());
  }
  const int unknown = ReportUnknown(root, app, args, extras);
  if (unknown != kExitOk) return unknown;
  if (app && (app->count("--help") > 0 || common.help)) {
    fputs(CommandHelp(root, Commands()[index]).c_str(), stdout);
    return kExitOk;
  }
  if (common.help) {
    fputs(GeneralHelp(root).c_str(), stdout);
    return kExitOk;
  }
  if (common.version) {
    printf("bmpf %s\n", BMPF_VERSION);
    return kExitOk;
  }
  Switches switches;
  const std::string optionError = ApplyCommonOptions(common, &switches);
  if (!optionError.empty()) return UsageError("", optionError);
  if (!app) {
    PrintToStandardError(GeneralHelp(root));
    return kExitUsage;
  }
  // The commands catch what their files throw; this is the last resort.
  int status = kExitFailed;
  const std::string error = Guarded([&] {
    status = runs[index](switches);
    return std::string();
  });
  if (!error.empty()) PrintCommandFailure(app->get_name(), error);
  return status;
}

}  // namespace bmpf_tool
