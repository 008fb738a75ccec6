// The bmpf subcommands. Each takes its own arguments (after the command
// name) and returns the exit status: 0 done, 1 some files failed, 2 usage;
// an interrupt exits 128 + the signal (130 for Ctrl-C, 143 for SIGTERM).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/icon_directory.h"
#include "report/messages.h"

namespace bmpf_tool {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;
  const char* help;  // what --help prints, with an example
  int (*run)(const Args& args);
};

// Runs bmpf with the program's arguments; returns the exit status.
int RunCommandLine(int argc, char** argv);

// The command table, in the order --help lists them.
const std::vector<Command>& Commands();

int RunInfo(const Args& args);
int RunConvert(const Args& args);
int RunExtract(const Args& args);
int RunSheet(const Args& args);
int RunIcon(const Args& args);
int RunDeletePage(const Args& args);
int RunCompact(const Args& args);
int RunCheck(const Args& args);

extern const char kInfoHelp[], kConvertHelp[], kExtractHelp[], kSheetHelp[], kIconHelp[], kDeletePageHelp[],
    kCompactHelp[], kCheckHelp[];

// Prints "bmpf COMMAND: message (try 'bmpf COMMAND --help')" and returns
// the usage exit status.
int UsageError(const char* command, const std::string& message);

// The arguments of a command that takes only files: all of them, with the
// first "--" (which ends options) left out.
Args FilesOnly(const Args& args);

// Reads a whole 32-bit number; false when the text is not one.
bool ParseNumber(const std::string& text, int32_t* value);

// Reads "X,Y", both 0 to 65535; false when the text is not that.
bool ParseHotSpot(const std::string& text, HotSpot* hotSpot);

}  // namespace bmpf_tool
