/*
 * Fills a zeroed request for one page of an open file and returns the module's answer to it
 * unchanged.
 */
#include "read/module_page.h"

#include <string.h>

namespace bmpf_tool {

int32_t DescribePage(int32_t handle, int32_t page, FileInfoRecord* info) {
  memset(info, 0, sizeof *info);
  InfoRequest request;
  memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = info;
  request.pageNumber = page;
  return fltInfo(&request);
}

}  // namespace bmpf_tool
