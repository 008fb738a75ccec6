// bmpf delete-page: removes one page of an icon or cursor file in place.
#include <stdio.h>

#include <string>

#include "commands.h"
#include "describe.h"
#include "safe_edit.h"

namespace bmpf_tool {

// Checks the two arguments, tries opening the file, then hands EditInPlace a callback that calls
// fltDeletePage on the path it receives. Errors travel back as text, with an empty string for
// success, so the caller prints one message and picks the exit status.
const char kDeletePageHelp[] =
    "usage: bmpf delete-page FILE N\n"
    "\n"
    "Deletes page N (counted from 1) of an icon or cursor file in place. The\n"
    "only page of a file cannot be deleted. The page's image bytes stay in the\n"
    "file, belonging to no page.\n"
    "\n"
    "example:\n"
    "  bmpf delete-page app.ico 2\n";

int RunDeletePage(const Args& args) {
  if (args.size() != 2) return UsageError("delete-page", "give a file and a page number");
  int32_t page = 0;
  if (!ParseNumber(args[1], &page)) return UsageError("delete-page", "the page must be a number, not '" + args[1] + "'");
  // This open is only a probe: the handle is closed before the edit starts, and a failure returns
  // before EditInPlace is reached.
  FILE* exists = fopen(args[0].c_str(), "rb");
  if (!exists) {
    fprintf(stderr, "bmpf: %s: cannot open the file (it is missing)\n", args[0].c_str());
    return kExitFailed;
  }
  fclose(exists);
  const std::string error = EditInPlace(args[0], [&](const std::string& work) -> std::string {
    DeletePageRequest request;
    // The request borrows the characters of work, which outlive the call because it finishes
    // inside the callback.
    request.fileName = work.c_str();
    request.pageNumber = page;
    const int32_t result = fltDeletePage(&request);
    if (result == BMPF_OK) return "";
    return "page " + std::to_string(page) + ": " + ResultText(result) + " (code " + std::to_string(result) + ")";
  });
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s: %s\n", args[0].c_str(), error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace bmpf_tool
