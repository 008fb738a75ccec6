// The bmpf subcommands. Each takes its own arguments (after the command
// name) and returns the exit status: 0 done, 1 some files failed, 2 usage.
#pragma once

#include <string>
#include <vector>

namespace bmpf_tool {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const Args& args);
};

// The command table, in the order --help lists them.
const std::vector<Command>& Commands();

int RunInfo(const Args& args);
int RunConvert(const Args& args);
int RunExtract(const Args& args);
int RunSheet(const Args& args);
int RunIcon(const Args& args);
int RunDeletePage(const Args& args);

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// True when args ask for help (-h or --help).
bool WantsHelp(const Args& args);

}  // namespace bmpf_tool
