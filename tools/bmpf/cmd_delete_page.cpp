// bmpf delete-page: removes one page of an icon or cursor file in place.
#include <stdio.h>

#include <string>

#include "commands.h"
#include "describe.h"

namespace bmpf_tool {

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
  DeletePageRequest request;
  request.fileName = args[0].c_str();
  request.pageNumber = static_cast<int32_t>(page);
  const int32_t result = fltDeletePage(&request);
  if (result != BMPF_OK) {
    fprintf(stderr, "bmpf: %s: page %d: %s (code %d)\n", args[0].c_str(), page, ResultText(result).c_str(),
            static_cast<int>(result));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace bmpf_tool
