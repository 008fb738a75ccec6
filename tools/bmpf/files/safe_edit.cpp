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
#include "files/temporary_files.h"

namespace bmpf_tool {
namespace {

constexpr int kMaxLinks = 40;

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path with every symlink at its end followed (also a dangling one), so
// that the file written is the link's target.
std::string FollowLinks(const std::string& path) {
  std::string at = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    char target[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) return at;
    target[n] = '\0';
    at = target[0] == '/' ? std::string(target) : Folder(at) + "/" + target;
  }
  return at;
}

bool StartsWith(const std::string& s, const char* head) { return s.compare(0, strlen(head), head) == 0; }

std::string SystemError(const std::string& what) { return what + ": " + strerror(errno); }

// Reads a whole file; false with errno set when it cannot.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes->clear();
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(fd);
      errno = saved;
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  close(fd);
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Makes the file hold exactly `bytes`, in place, and syncs it. Space is
// taken before anything is overwritten, so that a full disk fails first,
// with the file as it was (space taken in part is given back).
bool Overwrite(int fd, const std::vector<uint8_t>& bytes) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const off_t size = static_cast<off_t>(bytes.size());
  if (size > st.st_size) {
    const int rc = posix_fallocate(fd, 0, size);
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
      const int givenBack = ftruncate(fd, st.st_size);
      static_cast<void>(givenBack);  // the allocation's error is the one to tell
      errno = rc;
      return false;
    }
  }
  return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ftruncate(fd, size) == 0 &&
         fsync(fd) == 0;
}

// Writes `bytes` to a new file and syncs it and its folder.
bool WriteSynced(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return false;
  }
  if (close(fd) != 0) return false;
  const int dir = open(Folder(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

// Writes the edited bytes over the file, keeping a synced backup of the old
// ones until they are in place. "" on success.
std::string WriteBack(const std::string& target, const std::vector<uint8_t>& old, const std::vector<uint8_t>& edited,
                      const struct stat& st) {
  const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
  const std::string backup = MakeTemporary(target, "bmpf-backup", st.st_mode & 0777);
  if (backup.empty()) return SystemError("cannot make a backup next to the file");
  if (!WriteSynced(backup, old)) {
    const std::string error = SystemError("cannot write a backup next to the file");
    ForgetTemporary(backup, true);
    return error;
  }
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    const std::string error = SystemError("cannot open the file to write the edit back");
    ForgetTemporary(backup, true);
    return error;
  }
  // Should the write-back fail and the old bytes not go back either, the
  // backup holds the only good copy and stays.
  std::string error;
  bool keepBackup = false;
  if (!Overwrite(fd, edited)) {
    error = SystemError("cannot write the edit back");
    keepBackup = !Overwrite(fd, old);
  }
  if (close(fd) != 0 && error.empty()) {
    error = SystemError("cannot write the edit back");
    keepBackup = true;
  }
  if (!error.empty()) error += keepBackup ? "; the old file is kept as " + backup : "; the file is unchanged";
  ForgetTemporary(backup, !keepBackup);
  return error;
}

// Copies a finished output into a file that is not renamed over.
std::string CopyInto(const std::string& path, const std::string& from) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(from, &bytes)) return SystemError("cannot read the finished output");
  const int fd = path == "-" ? STDOUT_FILENO : open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return SystemError("cannot open for writing");
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  const int saved = errno;
  if (fd != STDOUT_FILENO && close(fd) != 0) ok = false;
  if (!ok) {
    errno = saved;
    return SystemError("cannot write");
  }
  return "";
}

// Runs a write or edit on `work` and answers its error, or the first write,
// flush or close failure the stand-in's files met meanwhile, which a close
// cannot answer itself.
std::string RunChecked(const std::function<std::string(const std::string& workPath)>& write, const std::string& work) {
  HostTakeFileError();
  std::string error = Guarded([&] { return write(work); });
  const int32_t fileError = HostTakeFileError();
  if (error.empty() && fileError != 0) error = "a write to the file failed (disk full?)";
  return error;
}

}  // namespace

bool WrittenInto(const std::string& path) {
  if (path == "-" || StartsWith(path, "/dev/") || StartsWith(path, "/proc/")) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string WriteNewFile(const std::string& path,
                         const std::function<std::string(const std::string& workPath)>& write) {
  struct stat st;
  if (path != "-" && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "a folder, not a file";
  const bool into = WrittenInto(path);
  const std::string target = into ? path : FollowLinks(path);
  const std::string temporary =
      into ? MakeTemporary(TemporaryFolder() + "/bmpf-output", "part", 0600) : MakeTemporary(target, "part", 0666);
  if (temporary.empty()) {
    if (errno == ENOENT) return "cannot create the file: the folder " + Folder(target) + " does not exist";
    return SystemError("cannot create a temporary file next to it");
  }
  std::string error = RunChecked(write, temporary);
  if (error.empty()) {
    const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
    if (into) {
      error = CopyInto(path, temporary);
    } else if (rename(temporary.c_str(), target.c_str()) != 0) {
      error = SystemError("cannot move the output into place");
    } else {
      ForgetTemporary(temporary, false);
      return "";
    }
  }
  ForgetTemporary(temporary, true);
  return error;
}

std::string EditInPlace(const std::string& path, const std::function<std::string(const std::string& workPath)>& edit) {
  const std::string target = FollowLinks(path);
  struct stat st;
  if (stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return WriteNewFile(path, edit);
    return SystemError("cannot look at the file");
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file, so it cannot be edited";
  // A file that may not be written is refused before the copies are made.
  if (access(target.c_str(), W_OK) != 0) return SystemError("cannot write to the file");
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
