// The one value a failure of the tool travels in, and its printer. Every
// message about a file has one shape:
//   bmpf: FILE: what is wrong, in words (code N)
// where "(code N)" is the module's answer when one is the cause.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// A failure: the file it is about ("" when it is about none, or the words
// name it already), what went wrong in words ("" when nothing did), and
// the module's result code when an answer of the module is the cause (0:
// none).
struct Error {
  std::string file;
  std::string words;
  int32_t code = 0;

  bool Failed() const { return !words.empty(); }
  // "FILE: words (code N)", without the parts it lacks; "" for no failure.
  std::string Text() const;
};

// The words of an answer of the module, ended by its code: "no such page
// (code -12)".
std::string WithCode(const std::string& words, int32_t code);

// Prints "bmpf: FILE: words (code N)" on standard error, printable (above
// a batch's progress line, when one is drawn). Nothing for no failure.
void PrintError(const Error& error);

// Prints the error and returns the exit status for it (1).
int ReportError(const Error& error);

}  // namespace bmpf_tool
