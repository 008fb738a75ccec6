#include "files/safe_edit.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "imgkernel_host.h"
#include "report/messages.h"
#include "files/file_ops.h"
#include "files/new_output.h"
#include "files/temporary_files.h"

namespace bmpf_tool {
std::string EditInPlace(const std::string& path, const std::function<std::string(const std::string& workPath)>& edit) {
  const std::string target = FollowLinks(path);
  struct stat st;
  if (stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return WriteNewFile(path, edit);
    return SystemError("cannot look at the file");
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file, so it cannot be edited";
  // A file that may not be written is refused before the copies are made.
  const std::string unwritable = CheckWritable(path);
  if (!unwritable.empty()) return unwritable;
  std::vector<uint8_t> old;
  if (!ReadWhole(target, &old)) return SystemError("cannot read the file");
  const std::string work = MakeTemporary(target, "bmpf-edit", 0600);
  if (work.empty()) return SystemError("cannot make a working copy next to the file");
  std::string error;
  if (!WriteSynced(work, old)) error = SystemError("cannot make a working copy next to the file");
  if (error.empty()) error = RunChecked(edit, work);
  std::vector<uint8_t> edited;
  if (error.empty() && !ReadWhole(work, &edited)) error = SystemError("cannot read the edited copy");
  if (error.empty() && edited != old) error = WriteBack(target, old, edited, st);
  ForgetTemporary(work, true);
  return error;
}

}  // namespace bmpf_tool
