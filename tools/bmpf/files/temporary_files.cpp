#include "files/temporary_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "report/batch_progress.h"

namespace bmpf_tool {
namespace {

// Never destroyed: exit handlers and the interrupt thread may use them
// while static objects are destroyed.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

std::set<std::string>& Registry() {
  static std::set<std::string>* names = new std::set<std::string>;
  return *names;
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
  for (const std::string& name : Registry()) unlink(name.c_str());
  TellInterrupted();
  _exit(128 + signal);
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

std::string MakeTemporary(const std::string& near, const char* tag, unsigned mode) {
  static std::atomic<unsigned> serial{0};
  std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = near + "." + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      close(fd);
      Registry().insert(name);
      return name;
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

std::string TemporaryFolder() {
  const char* dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

void ForgetTemporary(const std::string& name, bool remove) {
  std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  if (remove) unlink(name.c_str());
  Registry().erase(name);
}

std::unique_lock<std::recursive_mutex> HoldInterrupts() {
  return std::unique_lock<std::recursive_mutex>(RegistryLock());
}

}  // namespace bmpf_tool
