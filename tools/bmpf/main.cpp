// bmpf: identify, convert and edit bitmap, icon and cursor files.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands.h"
#include "temporary_files.h"

namespace bmpf_tool {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"info", "show what bitmap, icon and cursor files hold", kInfoHelp, RunInfo},
      {"convert", "convert between PNG and the bitmap, icon and cursor formats", kConvertHelp, RunConvert},
      {"extract", "write the pages of an icon or cursor file as PNG", kExtractHelp, RunExtract},
      {"sheet", "draw every page of a file side by side on one PNG", kSheetHelp, RunSheet},
      {"icon", "build an icon or cursor file from several images", kIconHelp, RunIcon},
      {"delete-page", "delete one page of an icon or cursor file in place", kDeletePageHelp, RunDeletePage},
  };
  return commands;
}

int UsageError(const char* command, const std::string& message) {
  fprintf(stderr, "bmpf %s: %s (try 'bmpf %s --help')\n", command, message.c_str(), command);
  return kExitUsage;
}

bool ParseNumber(const std::string& text, int32_t* value) {
  char* end = nullptr;
  const long n = strtol(text.c_str(), &end, 10);
  if (*end != '\0' || end == text.c_str() || n < -2147483647L || n > 2147483647L) return false;
  *value = static_cast<int32_t>(n);
  return true;
}

namespace {

// True when args ask for help (-h or --help).
bool WantsHelp(const Args& args) {
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

void PrintUsage(FILE* out) {
  fprintf(out, "usage: bmpf COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : Commands()) fprintf(out, "  %-12s %s\n", c.name, c.summary);
  fprintf(out, "\nRun 'bmpf COMMAND --help' for the options of one command.\n");
}

}  // namespace
}  // namespace bmpf_tool

int main(int argc, char** argv) {
  using namespace bmpf_tool;
  StartInterruptCleanup();
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  for (const Command& c : Commands()) {
    if (name != c.name) continue;
    const Args args(argv + 2, argv + argc);
    if (WantsHelp(args)) {
      fputs(c.help, stdout);
      return kExitOk;
    }
    return c.run(args);
  }
  fprintf(stderr, "bmpf: unknown command '%s' (try 'bmpf --help')\n", name.c_str());
  return kExitUsage;
}
