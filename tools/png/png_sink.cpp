#include "png/png_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace png_codec {
namespace {

// The stream's own buffer: chunks are small or strips of deflate output,
// which pass it by.
constexpr size_t kFileBuffer = 1 << 16;
constexpr char kWriteFailed[] = "write failed (disk full?)";

// Opens `path` for writing from its start, as fopen's "wb" does, but
// truncates only a file that holds bytes: ext4 flushes a file truncated to
// nothing to the disk when it is closed (its guard for files rewritten in
// place), a synchronous write for each new, empty output.
FILE* OpenEmptied(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  FILE* out = fstat(fd, &st) == 0 && (st.st_size == 0 || ftruncate(fd, 0) == 0) ? fdopen(fd, "wb") : nullptr;
  if (!out) close(fd);
  return out;
}

}  // namespace

FileSink::~FileSink() {
  if (out_) fclose(out_);
}

std::string FileSink::Open() {
  out_ = OpenEmptied(path_);
  if (!out_) return "cannot create the file";
  setvbuf(out_, nullptr, _IOFBF, kFileBuffer);
  return "";
}

bool FileSink::Write(const uint8_t* data, size_t size) {
  if (failed_ || !out_) return false;
  failed_ = fwrite(data, 1, size, out_) != size;
  return !failed_;
}

std::string FileSink::Close() {
  if (!out_) return "cannot create the file";
  const bool flushed = !failed_ && !ferror(out_);
  const bool closed = fclose(out_) == 0;
  out_ = nullptr;
  return flushed && closed ? "" : kWriteFailed;
}

void FileSink::Discard() {
  if (out_) fclose(out_);
  out_ = nullptr;
  remove(path_.c_str());
}

bool MemorySink::Write(const uint8_t* data, size_t size) {
  bytes_.insert(bytes_.end(), data, data + size);
  return true;
}

}  // namespace png_codec
