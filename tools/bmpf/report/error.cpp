/*
 * Joins a failure's parts into one line and prints it. Empty words mean no failure even with a
 * code set, yet ReportError returns the failing status regardless.
 */
#include "report/error.h"

#include "report/messages.h"

namespace bmpf_tool {

std::string Error::Text() const {
  if (words.empty()) return "";
  const std::string named = file.empty() ? words : file + ": " + words;
  return code == 0 ? named : WithCode(named, code);
}

std::string WithCode(const std::string& words, int32_t code) { return words + " (code " + std::to_string(code) + ")"; }

void PrintError(const Error& error) {
  if (error.Failed()) PrintLine(error.Text());
}

int ReportError(const Error& error) {
  PrintError(error);
  return kExitFailed;
}

}  // namespace bmpf_tool
