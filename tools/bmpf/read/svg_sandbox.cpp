#include "read/svg_sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>

#include <memory>
#include <mutex>

extern char** environ;

namespace bmpf_tool {
namespace {

constexpr uint32_t kDefaultSeconds = 20;
// Address space a child may take beyond what it holds once it has mapped
// the shared memory.
constexpr uint64_t kChildMemory = uint64_t{1} << 30;
constexpr int kSharedFd = 3;  // where the child finds the shared memory file

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;  // the sanitizer's shadow needs its own
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// The head of the shared memory: the request, then the child's answer.
// The pixels follow it (when drawing), then the document.
struct Shared {
  int32_t draw;  // 1: draw at width x height; 0: measure
  uint32_t width, height;
  uint64_t documentAt, documentBytes;
  int32_t finished;  // 1 once the child has written its answer
  SvgSize size;
  char error[480];  // "" on success
};
constexpr uint64_t kPixelsAt = (sizeof(Shared) + 63) / 64 * 64;

std::mutex programLock;
std::string childProgram;  // "": fork without a new program

// A memory file and its mapping, closed and unmapped when it goes.
class SharedMemory {
 public:
  explicit SharedMemory(uint64_t bytes) : bytes_(static_cast<size_t>(bytes)) {
    fd_ = memfd_create("bmpf-svg", MFD_CLOEXEC);
    if (fd_ < 0 || bytes > SIZE_MAX || ftruncate(fd_, static_cast<off_t>(bytes)) != 0) return;
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~SharedMemory() {
    if (base_) munmap(base_, bytes_);
    if (fd_ >= 0) close(fd_);
  }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  uint8_t* Base() const { return base_; }
  Shared* Head() const { return reinterpret_cast<Shared*>(base_); }
  int Fd() const { return fd_; }

 private:
  size_t bytes_;
  int fd_ = -1;
  uint8_t* base_ = nullptr;
};

// In the child: it ends with bmpf (should bmpf be killed or interrupted
// while it draws), the address space it holds now plus kChildMemory
// becomes its limit, and processor time past what every core could spend
// in the time limit ends it.
void LimitChild(pid_t parent, uint32_t seconds) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // bmpf ended before that took hold
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const rlim_t cpuSeconds = static_cast<rlim_t>(seconds) * static_cast<rlim_t>(cores > 0 ? cores : 1) + 1;
  struct rlimit cpu = {cpuSeconds, cpuSeconds};
  setrlimit(RLIMIT_CPU, &cpu);
  if (!kLimitAddressSpace) return;
  FILE* statm = fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm) {
    if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
    fclose(statm);
  }
  const uint64_t limit = uint64_t{pages} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + kChildMemory;
  struct rlimit as = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  if (limit <= RLIM_INFINITY) setrlimit(RLIMIT_AS, &as);
}

// librsvg's and GLib's warnings are not bmpf's messages.
void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The child's work on shared memory of `bytes`: measure or draw the
// document, then the answer.
void DoChildWork(uint8_t* base, uint64_t bytes) {
  g_log_set_default_handler(Quiet, nullptr);
  Shared* head = reinterpret_cast<Shared*>(base);
  const uint64_t pixelBytes = head->draw ? uint64_t{head->width} * head->height * 4 : 0;
  std::string error;
  if (head->documentAt < kPixelsAt + pixelBytes || head->documentAt > bytes ||
      head->documentBytes > bytes - head->documentAt) {
    error = "the request to draw it is damaged";
  } else if (head->draw) {
    error = DrawSvgDocument(base + head->documentAt, static_cast<size_t>(head->documentBytes), head->width,
                            head->height, base + kPixelsAt);
  } else {
    error = MeasureSvgDocument(base + head->documentAt, static_cast<size_t>(head->documentBytes), &head->size);
  }
  snprintf(head->error, sizeof head->error, "%s", error.c_str());
  __atomic_store_n(&head->finished, 1, __ATOMIC_RELEASE);
}

// Sleeps `ms` milliseconds.
void Nap(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// Why a child that ended without an answer ended, in words.
std::string WhyChildEnded(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) {
      return "drawing it took longer than " + std::to_string(SvgTimeLimit()) + " s (BMPF_SVG_TIME_LIMIT); stopped";
    }
    return "librsvg failed on it (out of memory or a fault in the library: signal " + std::to_string(sig) + ")";
  }
  return "librsvg failed on it (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

// Starts the child over `shared`: a new copy of the program, or a fork
// that works at once. Its process id, or -1 with errno set.
pid_t StartChild(const SharedMemory& shared, uint64_t bytes, uint32_t seconds) {
  std::string program;
  {
    std::lock_guard<std::mutex> lock(programLock);
    program = childProgram;
  }
  const pid_t parent = getpid();
  if (program.empty()) {
    const pid_t child = fork();
    if (child == 0) {
      LimitChild(parent, seconds);
      DoChildWork(shared.Base(), bytes);
      _exit(0);
    }
    return child;
  }
  const std::string parentText = std::to_string(parent), secondsText = std::to_string(seconds);
  char* argv[] = {const_cast<char*>("bmpf"), const_cast<char*>(kSvgChildArgument),
                  const_cast<char*>(parentText.c_str()), const_cast<char*>(secondsText.c_str()), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attributes);
  // The shared memory at a known descriptor; nothing read from or written
  // to bmpf's own standard streams.
  posix_spawn_file_actions_adddup2(&files, shared.Fd(), kSharedFd);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  const int failed = posix_spawn(&child, program.c_str(), &files, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (failed) {
    errno = failed;
    return -1;
  }
  return child;
}

// Runs the request in `shared` in a child, waits for it at most the time
// limit, and returns the child's error, or why it gave none.
std::string RunInChild(const SharedMemory& shared, uint64_t bytes) {
  Shared* head = shared.Head();
  const uint32_t seconds = SvgTimeLimit();
  const pid_t child = StartChild(shared, bytes, seconds);
  if (child < 0) return std::string("cannot start a process to draw it: ") + strerror(errno);
  // Polled, not waited on with a signal: bmpf's other threads may run
  // children of their own at the same time.
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status = 0;
  long nap = 1;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return std::string("lost the process drawing it: ") + strerror(errno);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = (int64_t{now.tv_sec} - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (ms >= int64_t{seconds} * 1000) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    Nap(nap);
    if (nap < 20) nap *= 2;
  }
  if (__atomic_load_n(&head->finished, __ATOMIC_ACQUIRE) == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    head->error[sizeof head->error - 1] = 0;
    const std::string error = head->error;
    // librsvg's word for an allocation the address-space limit refused.
    if (error.find("NoMemory") != std::string::npos) return error + " (a drawing may take 1 GiB)";
    return error;
  }
  return WhyChildEnded(status);
}

// Shared memory holding the request and the document, with room for
// `pixelBytes` of pixels; null Base() when it cannot be had.
std::unique_ptr<SharedMemory> Request(const std::vector<uint8_t>& document, bool draw, uint32_t width, uint32_t height,
                                      uint64_t* bytes) {
  const uint64_t pixelBytes = draw ? uint64_t{width} * height * 4 : 0;
  *bytes = kPixelsAt + pixelBytes + document.size();
  auto shared = std::make_unique<SharedMemory>(*bytes);
  if (!shared->Base()) return shared;
  Shared* head = shared->Head();
  head->draw = draw ? 1 : 0;
  head->width = width;
  head->height = height;
  head->documentAt = kPixelsAt + pixelBytes;
  head->documentBytes = document.size();
  memcpy(shared->Base() + head->documentAt, document.data(), document.size());
  return shared;
}

uint8_t Unpremultiply(uint32_t value, uint32_t alpha) {
  const uint32_t c = (value * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(c > 255 ? 255 : c);
}

}  // namespace

void UseSvgChildProgram(const std::string& program) {
  std::lock_guard<std::mutex> lock(programLock);
  childProgram = program;
}

int RunSvgChild(int argc, char** argv) {
  if (argc != 4) return 2;
  const pid_t parent = static_cast<pid_t>(strtol(argv[2], nullptr, 10));
  const uint32_t seconds = static_cast<uint32_t>(strtoul(argv[3], nullptr, 10));
  struct stat st;
  if (fstat(kSharedFd, &st) != 0 || static_cast<uint64_t>(st.st_size) < kPixelsAt) return 2;
  const size_t bytes = static_cast<size_t>(st.st_size);
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, kSharedFd, 0);
  if (base == MAP_FAILED) return 2;
  LimitChild(parent, seconds);
  DoChildWork(static_cast<uint8_t*>(base), bytes);
  // Its answer is in the shared memory: the process ends at once, with no
  // clean-up of what the libraries hold.
  _exit(0);
}

uint32_t SvgTimeLimit() {
  const char* text = getenv("BMPF_SVG_TIME_LIMIT");
  if (!text || !*text) return kDefaultSeconds;
  char* end = nullptr;
  const unsigned long seconds = strtoul(text, &end, 10);
  return *end == 0 && seconds >= 1 && seconds <= 86400 ? static_cast<uint32_t>(seconds) : kDefaultSeconds;
}

std::string MeasureSvg(const std::vector<uint8_t>& document, SvgSize* size) {
  uint64_t bytes = 0;
  const std::unique_ptr<SharedMemory> shared = Request(document, false, 0, 0, &bytes);
  if (!shared->Base()) return "out of memory";
  const std::string error = RunInChild(*shared, bytes);
  if (error.empty()) *size = shared->Head()->size;
  return error;
}

std::string RenderSvg(const std::vector<uint8_t>& document, uint32_t width, uint32_t height, RgbaImage* out) {
  uint64_t bytes = 0;
  const std::unique_ptr<SharedMemory> shared = Request(document, true, width, height, &bytes);
  if (!shared->Base()) return "out of memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  // A new memory file is cleared already, as cairo expects.
  const std::string error = RunInChild(*shared, bytes);
  if (!error.empty()) return error;
  const uint8_t* pixels = shared->Base() + kPixelsAt;
  const size_t pixelBytes = size_t{width} * height * 4;
  out->width = width;
  out->height = height;
  out->xDpi = out->yDpi = 0;
  out->pixels.resize(pixelBytes);
  uint8_t* o = out->pixels.data();
  for (size_t i = 0; i < pixelBytes; i += 4, o += 4) {
    uint32_t word;
    memcpy(&word, pixels + i, 4);
    const uint32_t a = word >> 24;
    o[3] = static_cast<uint8_t>(a);
    if (a == 0) {
      o[0] = o[1] = o[2] = 0;
      continue;
    }
    o[0] = Unpremultiply((word >> 16) & 0xFF, a);
    o[1] = Unpremultiply((word >> 8) & 0xFF, a);
    o[2] = Unpremultiply(word & 0xFF, a);
  }
  return "";
}

}  // namespace bmpf_tool
