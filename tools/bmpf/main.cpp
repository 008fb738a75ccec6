// bmpf: identify, convert and edit bitmap, icon and cursor files.
#include <stdio.h>
#include <string.h>

#include "commands.h"

namespace bmpf_tool {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"info", "show what bitmap, icon and cursor files hold", RunInfo},
      {"convert", "convert between PNG and the bitmap, icon and cursor formats", RunConvert},
      {"extract", "write every page of an icon or cursor file as PNG", RunExtract},
      {"sheet", "draw every page of a file side by side on one PNG", RunSheet},
      {"icon", "build an icon or cursor file from several images", RunIcon},
      {"delete-page", "delete one page of an icon or cursor file in place", RunDeletePage},
  };
  return commands;
}

bool WantsHelp(const Args& args) {
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

namespace {

void PrintUsage(FILE* out) {
  fprintf(out, "usage: bmpf COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : Commands()) fprintf(out, "  %-12s %s\n", c.name, c.summary);
  fprintf(out, "\nRun 'bmpf COMMAND --help' for the options of one command.\n");
}

}  // namespace
}  // namespace bmpf_tool

int main(int argc, char** argv) {
  using namespace bmpf_tool;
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
    if (name == c.name) return c.run(Args(argv + 2, argv + argc));
  }
  fprintf(stderr, "bmpf: unknown command '%s' (try 'bmpf --help')\n", name.c_str());
  return kExitUsage;
}
