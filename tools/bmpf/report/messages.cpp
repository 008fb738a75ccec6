/*
 * Builds and prints bmpf's messages. Most paths escape the text with Printable and then reach
 * standard error, either through PrintLine, which goes by way of the batch's progress line, or
 * through PrintToStandardError directly. The Guarded forms print nothing: they turn exceptions
 * into words that the caller can report like any other failure.
 */
#include "report/messages.h"

#include <stdio.h>

#include <exception>
#include <new>

#include "report/batch_progress.h"

namespace bmpf_tool {

std::string Printable(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // C1 controls are U+0080 to U+009F, 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    const bool c1 = c == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80;
    if (c >= 0x20 && c != 0x7f && !c1) {
      shown += text[i];
      continue;
    }
    const size_t count = c1 ? 2 : 1;
    for (size_t k = 0; k < count; ++k) {
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i + k]));
      shown += hex;
    }
    // The loop's own ++i passes one byte, so only the second byte of a C1 pair is skipped here.
    i += count - 1;
  }
  return shown;
}

// Each line goes above a batch's progress line, when one is drawn.
void PrintLine(const std::string& message) { PrintAboveProgress(Printable(message)); }

int UsageError(const std::string& command, const std::string& words) { return UsageError(command, words, command); }

int UsageError(const std::string& command, const std::string& words, const std::string& helpOf) {
  const std::string bmpf = command.empty() ? "bmpf" : "bmpf " + command;
  const std::string help = helpOf.empty() ? "bmpf" : "bmpf " + helpOf;
  // The newline is added after Printable, which would otherwise show it as \x0a.
  PrintToStandardError(Printable(bmpf + ": " + words + " (try '" + help + " --help')") + "\n");
  return kExitUsage;
}

void PrintCommandFailure(const std::string& command, const std::string& words) {
  PrintToStandardError(Printable("bmpf " + command + ": " + words) + "\n");
}

void ReportNote(const Switches& switches, const std::string& file, const std::string& words) {
  if (!switches.quiet) PrintLine(Error{file, words}.Text());
}

void ReportWarning(const Switches& switches, const std::string& file, const std::string& words) {
  ReportNote(switches, file, "warning: " + words);
}

void PrintToStandardError(const std::string& text) { fputs(text.c_str(), stderr); }

void PrintSummary(const std::string& text, bool outputOnStandardOutput) {
  FILE* out = outputOnStandardOutput ? stderr : stdout;
  fputs(text.c_str(), out);
  fflush(out);
}

std::string WarnOfLoss(const Switches& switches, const std::string& file, const std::string& words) {
  if (words.empty()) return "";
  // Tested before the warning is made, so under --strict nothing is printed here, even without -q;
  // the caller gets the words to report as an error.
  if (switches.strict) return words + " (--strict)";
  ReportWarning(switches, file, words);
  return "";
}

void ReportSkipped(const std::string& file) { PrintLine(file + ": exists; skipped (-n)"); }

std::string Guarded(const std::function<std::string()>& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  } catch (...) {
    return "failed for an unknown reason";
  }
}

Error Guarded(const std::function<Error()>& step) {
  Error error;
  // The lambda answers "" whenever the step returns, even with an error, so `thrown` holds words
  // only after an exception.
  const std::string thrown = Guarded([&] {
    error = step();
    return std::string();
  });
  return thrown.empty() ? error : Error{"", thrown};
}

}  // namespace bmpf_tool
