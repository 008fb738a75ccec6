// bmpf's messages on standard error, all of one shape:
//   bmpf: FILE: what is wrong, in words (report/error.h)
//   bmpf: FILE: warning: what is not quite right
// Usage errors are "bmpf COMMAND: ... (try 'bmpf COMMAND --help')". Every
// write to standard error is made here.
#pragma once

#include <functional>
#include <string>

#include "report/error.h"
#include "report/switches.h"

namespace bmpf_tool {

// Exit statuses: done, some files failed, usage error (an interrupt exits
// 128 + the signal).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The text with the terminal's control characters (C0, DEL and C1) shown
// as \xHH, so that a file's name cannot move the cursor or recolour the
// terminal when it is printed.
std::string Printable(const std::string& text);

// Prints "bmpf: MESSAGE" on standard error, printable.
void PrintLine(const std::string& message);

// Prints "bmpf COMMAND: words (try 'bmpf HELPOF --help')" ("bmpf: words
// (try 'bmpf --help')" for no command) and returns the usage exit status.
int UsageError(const std::string& command, const std::string& words);
int UsageError(const std::string& command, const std::string& words, const std::string& helpOf);

// Prints "bmpf COMMAND: words", a command stopped by what nothing caught.
void PrintCommandFailure(const std::string& command, const std::string& words);

// Prints a note about `file` ("bmpf: FILE: words"), unless quiet.
void ReportNote(const Switches& switches, const std::string& file, const std::string& words);

// Prints text (help, or a summary) on standard error.
void PrintToStandardError(const std::string& text);

// Prints a command's summary of what it wrote: on standard output, or on
// standard error when the output itself went to standard output.
void PrintSummary(const std::string& text, bool outputOnStandardOutput);

// Prints a warning about `file`, unless quiet.
void ReportWarning(const Switches& switches, const std::string& file, const std::string& words);

// Words of something lost in writing `file` (transparency, colours): a
// warning, and "" to go on; with --strict the words, as the file's error.
std::string WarnOfLoss(const Switches& switches, const std::string& file, const std::string& words);

// Names a file that -n kept: "bmpf: FILE: exists; skipped (-n)".
void ReportSkipped(const std::string& file);

// Runs a step that answers "" or what went wrong, and turns any exception
// it throws (out of memory above all) into such words, so that no exception
// leaves a command.
std::string Guarded(const std::function<std::string()>& step);
Error Guarded(const std::function<Error()>& step);

}  // namespace bmpf_tool
