// Puts a fuzz input into a file the module can open by name; the last input
// byte, when there is one, picks options (page, band, format) for the target.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace bmpf_fuzz {

class InputFile {
 public:
  InputFile(const uint8_t* data, size_t size) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(dir) + "/bmpf-fuzz-" + std::to_string(getpid());
    FILE* f = fopen(path_.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
  }
  ~InputFile() { remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Aborts on a broken invariant, so the fuzzer reports it as a crash.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

}  // namespace bmpf_fuzz
