#include "files/new_output.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_ops.h"
#include "files/temporary_files.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

bool StartsWith(const std::string& s, const char* head) { return s.compare(0, strlen(head), head) == 0; }

// True when an output for `path` is copied into what is there rather than
// renamed over it: standard output, anything but a regular file or a
// folder, and the files of /proc (whose folders take no new names).
bool WrittenInto(const std::string& path) {
  if (path == "-") return true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) || StartsWith(path, "/proc/");
}

// "cannot write: permission denied" and the like, for errno.
std::string CannotWrite() {
  if (errno == EACCES || errno == EPERM) return "cannot write: permission denied";
  std::string words = strerror(errno);
  if (!words.empty()) words[0] = static_cast<char>(tolower(static_cast<unsigned char>(words[0])));
  return "cannot write: " + words;
}

bool FolderWritable(const std::string& target) { return access(Folder(target).c_str(), W_OK | X_OK) == 0; }

// Gives the finished temporary file the replaced file's permission bits,
// owner and group, as far as the process may.
void TakeOwnership(const std::string& temporary, const struct stat& old) {
  const int modeKept = chmod(temporary.c_str(), old.st_mode & 07777);
  static_cast<void>(modeKept);  // at worst the new file keeps 0666 less the umask
  if (chown(temporary.c_str(), old.st_uid, old.st_gid) != 0) {
    const int groupKept = chown(temporary.c_str(), static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(groupKept);  // a user in another group cannot give it
  }
}

// Writes into a temporary file, then renames it over `target`.
std::string WriteByRename(const std::string& target, const struct stat* old,
                          const std::function<std::string(const std::string& workPath)>& write) {
  const std::string temporary = MakeTemporary(target, kPartTag, 0666);
  if (temporary.empty()) {
    if (errno == ENOENT) return "cannot create the file: the folder " + Folder(target) + " does not exist";
    return CannotWrite();
  }
  std::string error = RunChecked(write, temporary);
  if (error.empty()) {
    if (old) TakeOwnership(temporary, *old);
    const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
    if (rename(temporary.c_str(), target.c_str()) == 0) {
      ForgetTemporary(temporary, false);
      return "";
    }
    error = SystemError("cannot move the output into place");
  }
  ForgetTemporary(temporary, true);
  return error;
}

// Writes into a temporary file elsewhere, then the finished bytes over
// `target` in place, with a backup, as an edit is written back.
std::string WriteOver(const std::string& target, const struct stat& old,
                      const std::function<std::string(const std::string& workPath)>& write) {
  const std::string temporary = MakeTemporary(TemporaryFolder() + "/bmpf-output", kPartTag, 0600);
  if (temporary.empty()) return SystemError("cannot create a temporary file in " + TemporaryFolder());
  std::string error = RunChecked(write, temporary);
  std::vector<uint8_t> made, before;
  if (error.empty() && !ReadWhole(temporary, &made)) error = SystemError("cannot read the finished output");
  if (error.empty() && !ReadWhole(target, &before)) error = SystemError("cannot read the file it replaces");
  if (error.empty() && made != before) error = WriteBack(target, before, made, old);
  ForgetTemporary(temporary, true);
  return error;
}

// Writes into a temporary file elsewhere, then copies it into `path`.
std::string WriteInto(const std::string& path, const std::function<std::string(const std::string& workPath)>& write) {
  const std::string temporary = MakeTemporary(TemporaryFolder() + "/bmpf-output", kPartTag, 0600);
  if (temporary.empty()) return SystemError("cannot create a temporary file in " + TemporaryFolder());
  std::string error = RunChecked(write, temporary);
  if (error.empty()) {
    const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
    error = CopyInto(path, temporary);
  }
  ForgetTemporary(temporary, true);
  return error;
}

}  // namespace

bool ReplacesFile(const std::string& path) {
  struct stat st;
  return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !WrittenInto(path);
}

std::string CheckWritable(const std::string& path) {
  if (path == "-") return "";
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    return access(path.c_str(), W_OK) == 0 ? "" : CannotWrite();
  }
  const std::string target = FollowLinks(path);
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

std::string CheckNewOutput(const std::string& output, const std::vector<std::string>& inputs, bool* skipped,
                           OwnInput ownInput) {
  *skipped = NoClobber() && ReplacesFile(output);
  if (*skipped) return "";
  const std::string input = ownInput == OwnInput::kAsked ? "" : InputFiles(inputs).Find(output);
  if (!input.empty()) {
    return "is the input " + input + "; nothing was written (give another output" +
           (ownInput == OwnInput::kOffered ? ", or --in-place)" : ")");
  }
  return CheckWritable(output);
}

std::string WriteNewFile(const std::string& path, const std::function<std::string(const std::string& workPath)>& write,
                         bool inPlace) {
  const std::string unwritable = CheckWritable(path);
  if (!unwritable.empty()) return unwritable;
  if (WrittenInto(path)) return WriteInto(path, write);
  const std::string target = FollowLinks(path);
  struct stat old;
  if (stat(target.c_str(), &old) != 0) return WriteByRename(target, nullptr, write);
  // A rename would make a new file: not for one known by other names, nor
  // where the folder takes no new name, nor when the file itself is asked for.
  if (inPlace || old.st_nlink > 1 || !FolderWritable(target)) return WriteOver(target, old, write);
  return WriteByRename(target, &old, write);
}

}  // namespace bmpf_tool
