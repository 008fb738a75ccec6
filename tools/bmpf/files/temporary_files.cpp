#include "files/temporary_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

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
  static const char message[] = "\nbmpf: interrupted\n";
  const ssize_t told = write(STDERR_FILENO, message, sizeof message - 1);
  static_cast<void>(told);  // exiting either way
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
