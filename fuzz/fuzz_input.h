// Puts a fuzz input into a file the module can open by name; the last input
// byte, when there is one, picks options (page, band, format) for the target.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bmpf_fuzz {

// Aborts on a broken invariant, so the fuzzer reports it as a crash.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

// A file in memory (a memfd) that any code opens by path(), as a file on
// disk. One per target, kept for the whole run: each input replaces the
// contents, so no file is created or removed per input.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("bmpf-fuzz", MFD_CLOEXEC)) {
    Require(fd_ >= 0, "memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const char* path() const { return path_.c_str(); }

  // The file holds exactly these bytes afterwards.
  void Reset(const uint8_t* data, size_t size) {
    Require(ftruncate(fd_, static_cast<off_t>(size)) == 0, "memory file resized");
    size_t done = 0;
    while (done < size) {
      const ssize_t put = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      Require(put > 0, "memory file written");
      done += static_cast<size_t>(put);
    }
  }

  // What the file holds now, as written by whoever opened it by name.
  std::vector<uint8_t> Contents() const {
    struct stat st;
    Require(fstat(fd_, &st) == 0, "memory file size");
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      Require(got > 0, "memory file read");
      done += static_cast<size_t>(got);
    }
    return bytes;
  }

 private:
  int fd_;
  std::string path_;
};

// For LLVMFuzzerInitialize (see BMPF_FUZZ_DEFAULT_MAX_LEN): adds -max_len=n
// to libFuzzer's flags unless they name a length, for a target whose larger
// inputs reach no further code and only cost time. libFuzzer reads its flags
// after this call.
inline void DefaultMaxLen(int* argc, char*** argv, size_t n) {
  static std::vector<char*> args;
  static std::string flag;
  for (int i = 1; i < *argc; ++i) {
    if (strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  }
  args.assign(*argv, *argv + *argc);
  flag = "-max_len=" + std::to_string(n);
  args.push_back(&flag[0]);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

}  // namespace bmpf_fuzz

// Defines the target's LLVMFuzzerInitialize, which gives it a default
// -max_len of `bytes` (one on the command line wins).
#define BMPF_FUZZ_DEFAULT_MAX_LEN(bytes)                            \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {   \
    bmpf_fuzz::DefaultMaxLen(argc, argv, (bytes));                  \
    return 0;                                                       \
  }

namespace bmpf_fuzz {

// The target's memory file holding these bytes.
inline MemoryFile& InputFile(const uint8_t* data, size_t size) {
  static MemoryFile file;
  file.Reset(data, size);
  return file;
}

}  // namespace bmpf_fuzz
