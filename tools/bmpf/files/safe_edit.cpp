/*
 * Runs an edit on a temporary copy and touches the original only when the copy comes back without
 * error and with different bytes. The bytes read before the edit serve twice: they fill the copy,
 * and they are what the result is compared with. A missing folder or file sends the work to
 * WriteNewFile instead.
 */
#include "files/safe_edit.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "files/descriptor.h"
#include "files/file_ops.h"
#include "files/new_output.h"
#include "files/temporary_files.h"

namespace bmpf_tool {

std::string EditInPlace(const std::string& path, const std::function<std::string(const std::string& workPath)>& edit) {
  std::string refusal;
  const std::string target = FollowLinks(path, &refusal);
  if (!refusal.empty()) return refusal;
  // Every later step goes through the folder's descriptor and the file's.
  const Descriptor folder(open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid() && errno == ENOENT) return WriteNewFile(path, edit);
  if (!folder.Valid()) return SystemError("cannot look at the file");
  const std::string name = BaseName(target);
  struct stat st;
  if (fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return WriteNewFile(path, edit);
    return SystemError("cannot look at the file");
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file, so it cannot be edited";
  // A file that may not be written is refused before the copies are made.
  const std::string unwritable = CheckWritable(path);
  if (!unwritable.empty()) return unwritable;
  // Opened for writing as well, since WriteBack gets this same descriptor; O_NOFOLLOW makes the
  // open fail if a symlink has taken the name since fstatat.
  const Descriptor file(openat(folder.Get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return SystemError("cannot open the file");
  if (!SameFile(file.Get(), st)) return "was replaced by another file while it was looked at";
  std::vector<uint8_t> old;
  if (!ReadWhole(file.Get(), &old)) return SystemError("cannot read the file");
  // Its destructor removes the copy on each return below.
  TemporaryFile work;
  if (!work.Make(folder.Get(), name, "bmpf-edit") || !WriteSynced(work.Descriptor(), old)) {
    return SystemError("cannot make a working copy next to the file");
  }
  const std::string error = RunChecked(edit, work.Path());
  if (!error.empty()) return error;
  // Read through the descriptor, so the edit must change the file behind work.Path() itself.
  std::vector<uint8_t> edited;
  if (!ReadWhole(work.Descriptor(), &edited)) return SystemError("cannot read the edited copy");
  // An edit that changes nothing succeeds without a write.
  return edited == old ? "" : WriteBack(target, folder.Get(), file.Get(), old, edited, st);
}

}  // namespace bmpf_tool
