#include "files/new_output.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "files/descriptor.h"
#include "files/file_ops.h"
#include "files/temporary_files.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

const char kLinkNotFollowed[] = "is a symlink, which this output is never written through";

// True when `path` is in a folder of /proc, which takes no new names.
bool InProcFolder(const std::string& path) {
  struct statfs fs;
  return statfs(Folder(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// True when an output for `path` is copied into what is there rather than
// renamed over it: standard output, anything but a regular file or a
// folder, and the files in a folder of /proc.
bool WrittenInto(const std::string& path) {
  if (path == "-") return true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) || InProcFolder(path);
}

// "cannot write: permission denied" and the like, for errno.
std::string CannotWrite() {
  if (errno == EACCES || errno == EPERM) return "cannot write: permission denied";
  std::string words = strerror(errno);
  if (!words.empty()) words[0] = static_cast<char>(tolower(static_cast<unsigned char>(words[0])));
  return "cannot write: " + words;
}

bool FolderWritable(const std::string& target) { return access(Folder(target).c_str(), W_OK | X_OK) == 0; }

// The words for a missing folder or for errno, when no file can be made.
std::string CannotCreate(const std::string& target) {
  if (errno == ENOENT) return "cannot create the file: the folder " + Folder(target) + " does not exist";
  return CannotWrite();
}

// Gives the temporary file the replaced file's owner and group, as far as
// the process may.
void TakeOwnership(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    const int groupKept = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(groupKept);  // a user in another group cannot give it
  }
}

// Writes into a temporary file next to `name` (in `folder`), then renames
// it over `name`. Owner and permission bits are the final ones before any
// byte is written: those of the file replaced (`old`), or a new file's.
std::string WriteByRename(int folder, const std::string& name, const std::string& target, const struct stat* old,
                          const std::function<std::string(const std::string& workPath)>& write) {
  TemporaryFile temporary;
  if (!temporary.Make(folder, name, kPartTag)) return CannotCreate(target);
  const int fd = temporary.Descriptor();
  const unsigned mode = old ? old->st_mode & 07777 : NewFileMode();
  if (old) TakeOwnership(fd, *old);
  // The writers reopen the file through its descriptor, which takes the
  // owner's write bit (a read-only file is replaced by a read-only one).
  if (fchmod(fd, (mode & 0777) | S_IWUSR) != 0) return SystemError("cannot set the mode of the output");
  std::string error = RunChecked(write, temporary.Path());
  // Again once written: a write takes the set-ID bits off.
  if (error.empty() && fchmod(fd, mode) != 0) error = SystemError("cannot set the mode of the output");
  if (!error.empty()) return error;
  const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
  return temporary.MoveTo(name);
}

// Writes into a file with no name elsewhere, then the finished bytes over
// `name` (in `folder`, status `old`) in place, with a backup, as an edit is
// written back.
std::string WriteOver(int folder, const std::string& name, const std::string& target, const struct stat& old,
                      const std::function<std::string(const std::string& workPath)>& write) {
  const Descriptor made(MakeUnnamedFile(TemporaryFolder()));
  if (!made.Valid()) return SystemError("cannot create a temporary file in " + TemporaryFolder());
  const std::string error = RunChecked(write, DescriptorPath(made.Get()));
  if (!error.empty()) return error;
  std::vector<uint8_t> output, before;
  if (!ReadWhole(made.Get(), &output)) return SystemError("cannot read the finished output");
  const Descriptor file(openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return SystemError("cannot open the file to write the output over it");
  if (!SameFile(file.Get(), old)) return "was replaced by another file while the output was made";
  if (!ReadWhole(file.Get(), &before)) return SystemError("cannot read the file it replaces");
  return output == before ? "" : WriteBack(target, folder, file.Get(), before, output, old);
}

// Writes into a file with no name elsewhere, then copies it into `path`.
std::string WriteInto(const std::string& path, const std::function<std::string(const std::string& workPath)>& write) {
  const Descriptor made(MakeUnnamedFile(TemporaryFolder()));
  if (!made.Valid()) return SystemError("cannot create a temporary file in " + TemporaryFolder());
  const std::string error = RunChecked(write, DescriptorPath(made.Get()));
  if (!error.empty()) return error;
  const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
  return CopyInto(path, made.Get());
}

}  // namespace

bool ReplacesFile(const std::string& path) {
  struct stat st;
  return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !WrittenInto(path);
}

std::string CheckWritable(const std::string& path) {
  if (path == "-") return "";
  std::string refusal;
  const std::string target = FollowLinks(path, &refusal);
  if (!refusal.empty()) return refusal;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    return access(path.c_str(), W_OK) == 0 ? "" : CannotWrite();
  }
  struct stat folder;
  const bool found = stat(Folder(target).c_str(), &folder) == 0;
  if (!found && errno != ENOENT && errno != ENOTDIR) return CannotWrite();
  if (!found || !S_ISDIR(folder.st_mode)) {
    return "cannot create the file: the folder " + Folder(target) + " does not exist";
  }
  return FolderWritable(target) ? "" : CannotWrite();
}

InputFiles::InputFiles(const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs) {
    struct stat st;
    if (in != "-" && stat(in.c_str(), &st) == 0) byIdentity_.emplace(std::make_pair(st.st_dev, st.st_ino), in);
  }
}

std::string InputFiles::Find(const std::string& output) const {
  struct stat st;
  if (output == "-" || stat(output.c_str(), &st) != 0) return "";
  const auto found = byIdentity_.find(std::make_pair(st.st_dev, st.st_ino));
  return found == byIdentity_.end() ? "" : found->second;
}

std::string CheckNewOutput(const std::string& output, const std::vector<std::string>& inputs, bool noClobber,
                           bool* skipped, OwnInput ownInput) {
  *skipped = noClobber && ReplacesFile(output);
  if (*skipped) return "";
  const std::string input = ownInput == OwnInput::kAsked ? "" : InputFiles(inputs).Find(output);
  if (!input.empty()) {
    return "is the input " + input + "; nothing was written (give another output" +
           (ownInput == OwnInput::kOffered ? ", or --in-place)" : ")");
  }
  return CheckWritable(output);
}

std::string WriteNewFile(const std::string& path, const std::function<std::string(const std::string& workPath)>& write,
                         bool inPlace, OutputLinks links) {
  const bool follow = links == OutputLinks::kFollowed;
  struct stat st;
  if (!follow && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return kLinkNotFollowed;
  const std::string unwritable = CheckWritable(path);
  if (!unwritable.empty()) return unwritable;
  if (follow && WrittenInto(path)) return WriteInto(path, write);
  std::string refusal;
  const std::string target = follow ? FollowLinks(path, &refusal) : path;
  if (!refusal.empty()) return refusal;
  // Every later step goes through the folder's descriptor.
  const Descriptor folder(open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return CannotCreate(target);
  const std::string name = BaseName(target);
  struct stat old;
  if (fstatat(folder.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return SystemError("cannot look at the file");
    return WriteByRename(folder.Get(), name, target, nullptr, write);
  }
  if (S_ISLNK(old.st_mode)) return kLinkNotFollowed;
  if (!S_ISREG(old.st_mode)) return "not a regular file, so it is not written over";
  // A rename would make a new file: not for one known by other names, nor
  // where the folder takes no new name, nor when the file itself is asked for.
  if (inPlace || old.st_nlink > 1 || !FolderWritable(target)) return WriteOver(folder.Get(), name, target, old, write);
  return WriteByRename(folder.Get(), name, target, &old, write);
}

}  // namespace bmpf_tool
