#include "files/file_ops.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <deque>

#include "files/descriptor.h"
#include "files/temporary_files.h"
#include "imgkernel_host.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

constexpr int kMaxLinks = 40;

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

}  // namespace

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// True when the link `link` (its status `st`) may be followed: it is not in
// a sticky folder others may write, or it belongs to the user or to the
// folder's owner.
bool MayFollow(const std::string& link, const struct stat& st) {
  struct stat folder;
  if (stat(Folder(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || st.st_uid == geteuid() || st.st_uid == folder.st_uid;
}

// The names of a path, in order, without empty ones.
void PushNames(const std::string& path, std::deque<std::string>* names) {
  std::deque<std::string> more;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) more.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  names->insert(names->begin(), more.begin(), more.end());
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::string RefusedLinkOnPath(const std::string& path) {
  std::deque<std::string> names;
  PushNames(path, &names);
  std::string at = "/";
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    at = cwd;
  }
  for (int links = 0; !names.empty() && links <= kMaxLinks;) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    // `at` never passes through a link, so ".." is its folder.
    if (name == "..") {
      at = Folder(at);
      continue;
    }
    const std::string next = Joined(at, name);
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) return "";
    if (!S_ISLNK(st.st_mode)) {
      at = next;
      continue;
    }
    if (!MayFollow(next, st)) {
      return "the symlink " + next +
             " belongs to another user in a shared sticky folder, so it is not followed (remove it, or give "
             "another name)";
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
    if (n < 0) return "";
    target[n] = '\0';
    if (target[0] == '/') at = "/";
    PushNames(target, &names);
    ++links;
  }
  return "";
}

std::string FollowLinks(const std::string& path, std::string* refusal) {
  *refusal = RefusedLinkOnPath(path);
  if (!refusal->empty()) return "";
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

bool SameFile(int fd, const struct stat& st) {
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

std::string SystemError(const std::string& what) { return what + ": " + strerror(errno); }

bool ReadWhole(int fd, std::vector<uint8_t>* bytes) {
  bytes->clear();
  uint8_t chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, chunk, sizeof chunk, at);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
    at += got;
  }
}

bool WriteSynced(int fd, const std::vector<uint8_t>& bytes) {
  return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
}

std::string WriteBack(const std::string& target, int folder, int fd, const std::vector<uint8_t>& old,
                      const std::vector<uint8_t>& edited, const struct stat& st) {
  const std::unique_lock<std::recursive_mutex> hold = HoldInterrupts();
  TemporaryFile backup;
  if (!backup.Make(folder, BaseName(target), "bmpf-backup")) {
    return SystemError("cannot make a backup next to the file");
  }
  // The backup holds the file's bytes, so it is no more open than the file.
  if (fchmod(backup.Descriptor(), st.st_mode & NewFileMode()) != 0 || !WriteSynced(backup.Descriptor(), old) ||
      fsync(folder) != 0) {
    return SystemError("cannot write a backup next to the file");
  }
  // Should the write-back fail and the old bytes not go back either, the
  // backup holds the only good copy and stays.
  if (!Overwrite(fd, edited)) {
    std::string error = SystemError("cannot write the edit back");
    if (Overwrite(fd, old)) return error + "; the file is unchanged";
    backup.Keep();
    return error + "; the old file is kept as " + Folder(target) + "/" + backup.Name();
  }
  return "";
}

std::string CopyInto(const std::string& path, int from) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(from, &bytes)) return SystemError("cannot read the finished output");
  Descriptor opened;
  int fd = STDOUT_FILENO;
  if (path != "-") {
    opened.Reset(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    fd = opened.Get();
  }
  if (fd < 0) return SystemError("cannot open for writing");
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  const int saved = errno;
  if (opened.Valid() && close(opened.Release()) != 0) ok = false;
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

}  // namespace bmpf_tool
