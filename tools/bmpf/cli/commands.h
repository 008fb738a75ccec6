// The bmpf subcommands. Each adds its options to the command line's table
// and returns what runs it on the values parsed; a run returns the exit
// status: 0 done, 1 some files failed, 2 usage; an interrupt exits 128 +
// the signal (130 for Ctrl-C, 143 for SIGTERM).
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "read/icon_directory.h"
#include "report/messages.h"

namespace bmpf_tool {

using Args = std::vector<std::string>;

// Runs bmpf with the program's arguments; returns the exit status.
int RunCommandLine(int argc, char** argv);

CommandRun DefineInfo(CLI::App* app);
CommandRun DefineConvert(CLI::App* app);
CommandRun DefineExtract(CLI::App* app);
CommandRun DefineSheet(CLI::App* app);
CommandRun DefineIcon(CLI::App* app);
CommandRun DefineDeletePage(CLI::App* app);
CommandRun DefineCompact(CLI::App* app);
CommandRun DefineAnimate(CLI::App* app);
CommandRun DefineTheme(CLI::App* app);
CommandRun DefineCheck(CLI::App* app);

// bmpf info on `paths`, as text or JSON, once the command line is read.
int RunInfo(bool json, const Args& paths);
// bmpf check on `paths` with no platform and no budget, as text or JSON.
int RunCheck(bool json, const Args& paths);

extern const CommandText kInfoText, kConvertText, kExtractText, kSheetText, kIconText, kDeletePageText,
    kCompactText, kAnimateText, kThemeText, kCheckText;

// bmpf compact of an animated cursor: the file written anew in place, its
// frames byte for byte; the exit status.
int CompactAnimatedCursor(const std::string& path, const Switches& switches);

// Reads a whole 32-bit number; false when the text is not one.
bool ParseNumber(const std::string& text, int32_t* value);

// Reads "X,Y", both 0 to 65535; false when the text is not that.
bool ParseHotSpot(const std::string& text, HotSpot* hotSpot);

}  // namespace bmpf_tool
