#include "read/svg_sandbox.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>

#include <functional>

namespace bmpf_tool {
namespace {

constexpr uint32_t kDefaultSeconds = 20;
// Address space a child may take beyond what it starts with.
constexpr uint64_t kChildMemory = uint64_t{1} << 30;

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

// What a child hands back at the start of the shared memory; its pixels follow.
struct ChildAnswer {
  int32_t finished;  // 1 once the child has written its answer
  SvgSize size;
  char error[480];  // "" on success
};

// The memory shared with a child, unmapped when it goes.
class SharedMemory {
 public:
  explicit SharedMemory(size_t bytes) : bytes_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~SharedMemory() {
    if (base_) munmap(base_, bytes_);
  }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  uint8_t* Base() const { return base_; }

 private:
  size_t bytes_;
  uint8_t* base_;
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

// Runs `work` in a child over `shared` (a ChildAnswer, then room for the
// work's pixels), waits for it at most the time limit, and returns the
// child's error, or why it gave none.
std::string RunInChild(const SharedMemory& shared, const std::function<std::string()>& work) {
  ChildAnswer* answer = reinterpret_cast<ChildAnswer*>(shared.Base());
  const uint32_t seconds = SvgTimeLimit();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return std::string("cannot start a process to draw it: ") + strerror(errno);
  if (child == 0) {
    LimitChild(parent, seconds);
    g_log_set_default_handler(Quiet, nullptr);
    const std::string error = work();
    snprintf(answer->error, sizeof answer->error, "%s", error.c_str());
    __atomic_store_n(&answer->finished, 1, __ATOMIC_RELEASE);
    _exit(0);
  }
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
  if (__atomic_load_n(&answer->finished, __ATOMIC_ACQUIRE) == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    answer->error[sizeof answer->error - 1] = 0;
    const std::string error = answer->error;
    // librsvg's word for an allocation the address-space limit refused.
    if (error.find("NoMemory") != std::string::npos) return error + " (a drawing may take 1 GiB)";
    return error;
  }
  return WhyChildEnded(status);
}

uint8_t Unpremultiply(uint32_t value, uint32_t alpha) {
  const uint32_t c = (value * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(c > 255 ? 255 : c);
}

}  // namespace

uint32_t SvgTimeLimit() {
  const char* text = getenv("BMPF_SVG_TIME_LIMIT");
  if (!text || !*text) return kDefaultSeconds;
  char* end = nullptr;
  const unsigned long seconds = strtoul(text, &end, 10);
  return *end == 0 && seconds >= 1 && seconds <= 86400 ? static_cast<uint32_t>(seconds) : kDefaultSeconds;
}

std::string MeasureSvg(const std::vector<uint8_t>& document, SvgSize* size) {
  SharedMemory shared(sizeof(ChildAnswer));
  if (!shared.Base()) return "out of memory";
  ChildAnswer* answer = reinterpret_cast<ChildAnswer*>(shared.Base());
  const std::string error =
      RunInChild(shared, [&] { return MeasureSvgDocument(document.data(), document.size(), &answer->size); });
  if (error.empty()) *size = answer->size;
  return error;
}

std::string RenderSvg(const std::vector<uint8_t>& document, uint32_t width, uint32_t height, RgbaImage* out) {
  const size_t pixelBytes = static_cast<size_t>(width) * height * 4;
  SharedMemory shared(sizeof(ChildAnswer) + pixelBytes);
  if (!shared.Base()) return "out of memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  // Fresh anonymous memory is already cleared, as cairo expects.
  uint8_t* pixels = shared.Base() + sizeof(ChildAnswer);
  const std::string error =
      RunInChild(shared, [&] { return DrawSvgDocument(document.data(), document.size(), width, height, pixels); });
  if (!error.empty()) return error;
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
