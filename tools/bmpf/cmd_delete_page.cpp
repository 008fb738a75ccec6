// bmpf delete-page: removes one page of an icon or cursor file in place.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "commands.h"
#include "describe.h"

namespace bmpf_tool {
namespace {

constexpr char kDeletePageHelp[] =
    "usage: bmpf delete-page FILE N\n"
    "\n"
    "Deletes page N (counted from 1) of an icon or cursor file in place. The\n"
    "only page of a file cannot be deleted. The page's image bytes stay in the\n"
    "file, belonging to no page.\n"
    "\n"
    "example:\n"
    "  bmpf delete-page app.ico 2\n";

}  // namespace

int RunDeletePage(const Args& args) {
  if (WantsHelp(args)) {
    fputs(kDeletePageHelp, stdout);
    return kExitOk;
  }
  if (args.size() != 2) {
    fprintf(stderr, "bmpf delete-page: give a file and a page number (try 'bmpf delete-page --help')\n");
    return kExitUsage;
  }
  char* end = nullptr;
  const long page = strtol(args[1].c_str(), &end, 10);
  if (*end != '\0' || end == args[1].c_str() || page < -2147483647L || page > 2147483647L) {
    fprintf(stderr, "bmpf delete-page: the page must be a number, not '%s'\n", args[1].c_str());
    return kExitUsage;
  }
  DeletePageRequest request;
  request.fileName = args[0].c_str();
  request.pageNumber = static_cast<int32_t>(page);
  const int32_t result = fltDeletePage(&request);
  if (result != BMPF_OK) {
    fprintf(stderr, "bmpf: %s: page %ld: %s (code %d)\n", args[0].c_str(), page, ResultText(result).c_str(),
            static_cast<int>(result));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace bmpf_tool
