// The command line: common options, help, and the command table.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/commands.h"
#include "report/messages.h"
#include "files/temporary_files.h"
#include "pixels/pixel_limit.h"
#include "read/svg_sandbox.h"

namespace bmpf_tool {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"info", "show what bitmap, icon and cursor files hold", kInfoHelp, RunInfo},
      {"convert", "convert between PNG and the bitmap, icon and cursor formats", kConvertHelp, RunConvert},
      {"extract", "write the pages of an icon or cursor file as PNG", kExtractHelp, RunExtract},
      {"sheet", "draw every page of a file side by side on one PNG", kSheetHelp, RunSheet},
      {"icon", "build an icon or cursor file from several images", kIconHelp, RunIcon},
      {"delete-page", "delete one page of an icon or cursor file in place", kDeletePageHelp, RunDeletePage},
      {"compact", "drop the bytes no page uses from an icon or cursor file", kCompactHelp, RunCompact},
      {"check", "tell what an icon or cursor file lacks or gets wrong", kCheckHelp, RunCheck},
  };
  return commands;
}

int UsageError(const char* command, const std::string& message) {
  fprintf(stderr, "bmpf %s: %s (try 'bmpf %s --help')\n", command, message.c_str(), command);
  return kExitUsage;
}

Args FilesOnly(const Args& args) {
  Args files = args;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i] == "--") {
      files.erase(files.begin() + static_cast<long>(i));
      break;
    }
  }
  return files;
}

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

namespace {

// True when args ask for help (-h or --help) before any "--".
bool WantsHelp(const Args& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

// Takes the options every command has (-q, --quiet, --strict, -n,
// --no-clobber, --force, --max-pixels N) out of args, before any "--"; ""
// or what is wrong with them.
std::string TakeCommonOptions(const Args& args, Args* rest) {
  bool filesOnly = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    filesOnly = filesOnly || a == "--";
    if (!filesOnly && (a == "-q" || a == "--quiet")) {
      SetQuiet(true);
    } else if (!filesOnly && a == "--strict") {
      SetStrict(true);
    } else if (!filesOnly && (a == "-n" || a == "--no-clobber")) {
      SetNoClobber(true);
    } else if (!filesOnly && a == "--force") {
      SetForce(true);
    } else if (!filesOnly && a == "--max-pixels") {
      char* end = nullptr;
      const char* text = i + 1 < args.size() ? args[i + 1].c_str() : "";
      errno = 0;
      const unsigned long long n = strtoull(text, &end, 10);
      if (*text < '0' || *text > '9' || *end != '\0' || errno == ERANGE)
        return "--max-pixels needs a number of pixels (0: no limit)";
      SetPixelLimit(n);
      ++i;
    } else {
      rest->push_back(a);
    }
  }
  return NoClobber() && ForceGiven() ? "give -n or --force, not both" : "";
}

// True for the long options, of every command, that take a value.
bool TakesValue(const std::string& name) {
  static const char* const kNames[] = {"--page",  "--in-page", "--format",          "--depth", "--hotspot",
                                       "--sizes", "--png",     "--alpha-threshold", "--size",  "--max-pixels",
                                       "--files-from", "--shard", "--base", "--report", "--png-level",
                                       "--source", "--sharpen", "--preset", "--web", "--background",
                                       "--for", "--budget"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// Splits each --name=value of such an option, before any "--", into --name
// and value: the commands then read one form.
Args SplitOptionValues(const Args& args) {
  Args out;
  bool filesOnly = false;
  for (const std::string& a : args) {
    filesOnly = filesOnly || a == "--";
    const size_t equals = a.find('=');
    if (!filesOnly && a.compare(0, 2, "--") == 0 && equals != std::string::npos && TakesValue(a.substr(0, equals))) {
      out.push_back(a.substr(0, equals));
      out.push_back(a.substr(equals + 1));
    } else {
      out.push_back(a);
    }
  }
  return out;
}

void PrintUsage(FILE* out) {
  fprintf(out,
          "usage: bmpf [-q] [--strict] [-n | --force] [--max-pixels N] COMMAND [ARGS...]\n"
          "       bmpf --version\n\ncommands:\n");
  for (const Command& c : Commands()) fprintf(out, "  %-12s %s\n", c.name, c.summary);
  fprintf(out,
          "\n-q (--quiet) silences progress and warnings; --strict makes a warning\n"
          "(pixel data or an icon mask cut short) an error. Both may also follow\n"
          "the command. -- ends the options; - stands for standard input or output.\n"
          "-n (--no-clobber) never replaces an existing file: each one kept is\n"
          "named and skipped. --force replaces one where a command would refuse\n"
          "to (extract's pages, icon's file), and writes binary output to a\n"
          "terminal. An output that is one of the command's inputs is refused\n"
          "(convert --in-place asks for it).\n"
          "An option's value may follow it as the next argument or after '='\n"
          "(--page 2 or --page=2).\n"
          "--max-pixels N refuses any image of more than N pixels before it is\n"
          "loaded or drawn (default %llu, 2^27; 0 lifts the limit); it too may\n"
          "follow the command.\n"

          "Exit status: 0 done, 1 a file failed, 2 usage error, 130/143 interrupted.\n"
          "\nRun 'bmpf COMMAND --help' for the options of one command.\n",
          static_cast<unsigned long long>(kDefaultPixelLimit));
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // A child bmpf started to draw an SVG does only that.
  if (argc >= 2 && strcmp(argv[1], kSvgChildArgument) == 0) return RunSvgChild(argc, argv);
  UseSvgChildProgram("/proc/self/exe");
  StartInterruptCleanup();
  Args all;
  const std::string optionError = TakeCommonOptions(SplitOptionValues(Args(argv + 1, argv + argc)), &all);
  if (!optionError.empty()) {
    fprintf(stderr, "bmpf: %s (try 'bmpf --help')\n", optionError.c_str());
    return kExitUsage;
  }
  if (all.empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string& name = all[0];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (name == "-V" || name == "--version") {
    printf("bmpf %s\n", BMPF_VERSION);
    return kExitOk;
  }
  for (const Command& c : Commands()) {
    if (name != c.name) continue;
    const Args args(all.begin() + 1, all.end());
    if (WantsHelp(args)) {
      fputs(c.help, stdout);
      return kExitOk;
    }
    // The commands catch what their files throw; this is the last resort.
    int status = kExitFailed;
    const std::string error = Guarded([&] {
      status = c.run(args);
      return std::string();
    });
    if (!error.empty()) fprintf(stderr, "bmpf %s: %s\n", c.name, error.c_str());
    return status;
  }
  const char* what = name.size() > 1 && name[0] == '-' ? "option" : "command";
  fprintf(stderr, "bmpf: unknown %s '%s' (try 'bmpf --help')\n", what, name.c_str());
  return kExitUsage;
}

}  // namespace bmpf_tool
