// bmpf info: one line per file (per page for icons and cursors).
#include <stdio.h>
#include <string.h>

#include <string>

#include "commands.h"
#include "describe.h"
#include "imgkernel_host.h"

namespace bmpf_tool {
namespace {

// Prints what fltInfo reports about each file. ShowFile opens the file once and asks about page 1,
// which both identifies the format and gives the page count; icons and cursors then get one more
// query per page on the same handle. A file or page that fails does not stop the others, but it
// makes the exit status a failure.
constexpr char kInfoHelp[] =
    "usage: bmpf info FILE...\n"
    "\n"
    "Shows the format, size, depth, compression, row order, pages and\n"
    "resolution of each bitmap, icon or cursor file.\n"
    "\n"
    "example:\n"
    "  bmpf info photo.bmp app.ico\n"
    "  app.ico: Windows icon (91), 2 pages\n"
    "    page 1: 16 x 16, 8 bits, compression none, bottom row first\n";

// Asks the module about one page of an open file.
int32_t Describe(int32_t handle, int32_t page, FileInfoRecord* info) {
  // Both records are cleared first, so fields left unset read as zero and nothing carries over
  // from the previous page.
  memset(info, 0, sizeof *info);
  InfoRequest request;
  memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = info;
  request.pageNumber = page;
  return fltInfo(&request);
}

std::string ImageLine(const FileInfoRecord& info) {
  std::string line = std::to_string(info.width) + " x " + std::to_string(info.height) + ", " +
                     std::to_string(info.bitsPerPixel) + " bits, compression " + CompressionText(info) + ", " +
                     (info.rowOrder == BMPF_ROWS_TOP_FIRST ? "top row first" : "bottom row first");
  // The resolution is left out only when both values are zero; one nonzero value shows the pair.
  if (info.xResolution || info.yResolution) {
    line += ", " + std::to_string(info.xResolution) + " x " + std::to_string(info.yResolution) + " dpi";
  }
  return line;
}

// Prints one file; false when it could not be identified.
bool ShowFile(const std::string& path) {
  const int32_t handle = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) {
    fprintf(stderr, "bmpf: %s: cannot open the file\n", path.c_str());
    return false;
  }
  FileInfoRecord info;
  const int32_t result = Describe(handle, 1, &info);
  bool ok = result == BMPF_OK;
  if (!ok) {
    fprintf(stderr, "bmpf: %s: %s\n", path.c_str(), ResultText(BMPF_NOT_MINE).c_str());
  } else if (info.format == FMT_ICO || info.format == FMT_CUR) {
    // The count is copied out because the loop reuses info, and Describe clears it on each call.
    const int32_t pages = info.pageCount;
    printf("%s: %s (%d), %d page%s\n", path.c_str(), FormatName(info.format), info.format, pages, pages == 1 ? "" : "s");
    for (int32_t page = 1; page <= pages; ++page) {
      if (Describe(handle, page, &info) == BMPF_OK) {
        printf("  page %d: %s\n", page, ImageLine(info).c_str());
      } else {
        printf("  page %d: unreadable image\n", page);
        ok = false;
      }
    }
  } else {
    printf("%s: %s (%d), %s\n", path.c_str(), FormatName(info.format), info.format, ImageLine(info).c_str());
  }
  // Every path after a successful open comes through here, so the handle is closed once, whether
  // or not the file was identified. An early return above would leak it.
  KernelFileClose(handle);
  return ok;
}

}  // namespace

int RunInfo(const Args& args) {
  // Requested help goes to stdout with success; a call without arguments gets the same text on
  // stderr with the usage status.
  if (WantsHelp(args)) {
    fputs(kInfoHelp, stdout);
    return kExitOk;
  }
  if (args.empty()) {
    fputs(kInfoHelp, stderr);
    return kExitUsage;
  }
  bool allOk = true;
  // ShowFile stands left of && so that it runs for each path even after an earlier one has failed.
  for (const std::string& path : args) allOk = ShowFile(path) && allOk;
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace bmpf_tool
