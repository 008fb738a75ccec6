#include "read/page_count.h"

#include "bmpfilter_kernel.h"
#include "read/describe.h"
#include "read/file_kind.h"
#include "read/icon_directory.h"

namespace bmpf_tool {

int32_t CountPages(const std::string& path, std::string* why) {
  // Icon and cursor files by their directory: pages stored as PNG count too.
  const IconDirectory dir = ReadIconDirectory(path);
  if (!dir.entries.empty()) return static_cast<int32_t>(dir.entries.size());
  const int32_t handle = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) {
    *why = WhyUnreadable(path, BMPF_ERR_OPEN);
    return 0;
  }
  FileInfoRecord info;
  const int32_t known = DescribePage(handle, 1, &info);
  KernelFileClose(handle);
  if (known != BMPF_OK) {
    *why = WhyUnreadable(path, known);
    return 0;
  }
  return 1;
}

}  // namespace bmpf_tool
