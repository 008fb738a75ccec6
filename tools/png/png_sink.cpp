#include "png/png_sink.h"

namespace png_codec {
namespace {

// The stream's own buffer: chunks are small or strips of deflate output,
// which pass it by.
constexpr size_t kFileBuffer = 1 << 16;
constexpr char kWriteFailed[] = "write failed (disk full?)";

}  // namespace

FileSink::~FileSink() {
  if (out_) fclose(out_);
}

std::string FileSink::Open() {
  out_ = fopen(path_.c_str(), "wb");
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
