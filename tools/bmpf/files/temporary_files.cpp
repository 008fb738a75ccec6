#include "files/temporary_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <thread>

#include "report/batch_progress.h"

namespace bmpf_tool {
namespace {

constexpr int kNameAttempts = 100;

// A temporary file as the interrupt handler removes it.
struct Registered {
  int folder;
  std::string name;
  dev_t device;
  ino_t inode;
};

// Never destroyed: exit handlers and the interrupt thread may use them
// while static objects are destroyed.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

std::map<uint64_t, Registered>& Registry() {
  static std::map<uint64_t, Registered>* files = new std::map<uint64_t, Registered>;
  return *files;
}

// True when `name` in `folder` is the file of that device and inode (not a
// file or link put in its place).
bool NameIsFile(int folder, const std::string& name, dev_t device, ino_t inode) {
  struct stat st;
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device && st.st_ino == inode;
}

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Writes "bmpf: interrupted", with how far a batch got, to standard error;
// on a terminal on a line of its own, since a progress bar may be on the
// last one. Formatted on the stack: nothing is allocated while exiting.
void TellInterrupted() {
  char message[4200];
  const BatchCounts batch = BatchProgress();
  const char* newline = isatty(STDERR_FILENO) ? "\n" : "";
  int length = 0;
  if (batch.total == 0) {
    length = snprintf(message, sizeof message, "%sbmpf: interrupted\n", newline);
  } else if (batch.failed == 0) {
    length = snprintf(message, sizeof message, "%sbmpf: interrupted: %zu of %zu converted into %s\n", newline,
                      batch.converted, batch.total, batch.folder);
  } else {
    length = snprintf(message, sizeof message, "%sbmpf: interrupted: %zu of %zu converted into %s, %zu failed\n",
                      newline, batch.converted, batch.total, batch.folder, batch.failed);
  }
  const size_t size = length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof message - 1);
  const ssize_t told = write(STDERR_FILENO, message, size);
  static_cast<void>(told);  // exiting either way
}

// Waits for an interrupt, then removes every registered file and exits. The
// lock is never given back, so no step under HoldInterrupts is cut short and
// no new temporary file appears after the removal.
void WaitForInterrupt() {
  const sigset_t set = InterruptSignals();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
    // only an interrupted wait fails: wait again
  }
  RegistryLock().lock();
  for (const auto& entry : Registry()) {
    const Registered& file = entry.second;
    if (NameIsFile(file.folder, file.name, file.device, file.inode)) unlinkat(file.folder, file.name.c_str(), 0);
  }
  TellInterrupted();
  _exit(128 + signal);
}

// kRandomDigits hexadecimal digits from the kernel's random source; false
// with errno set when it gives none.
bool RandomDigits(std::string* digits) {
  uint8_t bytes[kRandomDigits / 2];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  digits->clear();
  for (const uint8_t b : bytes) {
    digits->push_back(kHex[b >> 4]);
    digits->push_back(kHex[b & 15]);
  }
  return true;
}

// Creates a new private file NEAR.TAG-RANDOM in `folder`; its descriptor and
// *name, or -1 with errno set.
int CreatePrivate(int folder, const std::string& near, const char* tag, std::string* name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string digits;
    if (!RandomDigits(&digits)) return -1;
    *name = near + "." + tag + "-" + digits;
    const int fd = openat(folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void StartInterruptCleanup() {
  // A reader that closes the pipe of standard output makes a write fail
  // (EPIPE) like any other, so the output's temporary file is removed; by
  // default the signal would end the process and leave that file behind.
  signal(SIGPIPE, SIG_IGN);
  const sigset_t set = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(WaitForInterrupt).detach();
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

TemporaryFile::~TemporaryFile() { Remove(); }

bool TemporaryFile::Make(int folder, const std::string& near, const char* tag) {
  static uint64_t keys = 0;
  Remove();
  const std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name;
    const int fd = CreatePrivate(folder, near, tag, &name);
    if (fd < 0) return false;
    // Locked for its whole life. A clean-up that took the lock first has
    // removed the name (the file has no link left): then another is made.
    struct stat st;
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0) {
      const int saved = errno;
      unlinkat(folder, name.c_str(), 0);
      close(fd);
      errno = saved;
      return false;
    }
    if (st.st_nlink == 0) {
      close(fd);
      continue;
    }
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) {
      const int saved = errno;
      unlinkat(folder, name.c_str(), 0);
      close(fd);
      errno = saved;
      return false;
    }
    fd_ = fd;
    name_ = name;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    key_ = ++keys;
    Registry().emplace(key_, Registered{folder_, name_, device_, inode_});
    return true;
  }
  errno = EEXIST;
  return false;
}

std::string TemporaryFile::MoveTo(const std::string& name) {
  const std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  if (!NameIsFile(folder_, name_, device_, inode_)) {
    return "the temporary file " + name_ + " was removed or replaced by another while it was written";
  }
  if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) {
    return std::string("cannot move it into place: ") + strerror(errno);
  }
  Close();
  return "";
}

void TemporaryFile::Remove() {
  if (fd_ < 0) return;
  const std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  if (NameIsFile(folder_, name_, device_, inode_)) unlinkat(folder_, name_.c_str(), 0);
  Close();
}

void TemporaryFile::Close() {
  if (fd_ < 0) return;
  const std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  Registry().erase(key_);
  close(fd_);
  close(folder_);
  fd_ = folder_ = -1;
}

int MakeUnnamedFile(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without O_TMPFILE: a private file whose name goes at once.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  std::string name;
  const int made = CreatePrivate(dir, "bmpf", "unnamed", &name);
  if (made >= 0) unlinkat(dir, name.c_str(), 0);
  const int saved = errno;
  close(dir);
  errno = saved;
  return made;
}

std::string TemporaryFolder() {
  const char* dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

unsigned NewFileMode() {
  // Read from /proc, since asking umask() changes it for every thread.
  static const unsigned mode = [] {
    unsigned mask = 022;
    if (FILE* status = fopen("/proc/self/status", "r")) {
      char line[256];
      while (fgets(line, sizeof line, status)) {
        if (sscanf(line, "Umask: %o", &mask) == 1) break;
      }
      fclose(status);
    }
    return 0666u & ~mask;
  }();
  return mode;
}

std::unique_lock<std::recursive_mutex> HoldInterrupts() {
  return std::unique_lock<std::recursive_mutex>(RegistryLock());
}

}  // namespace bmpf_tool
