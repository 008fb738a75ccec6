// Where a PNG's bytes go: a file, or memory (a PNG-stored icon page).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace png_codec {

class PngSink {
 public:
  virtual ~PngSink() = default;
  // Appends `size` bytes; false once any write has failed.
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // After the last byte: "" when every write (and a file's close) succeeded,
  // else why not.
  virtual std::string Close() = 0;
  // Gives up what was written: an output that failed.
  virtual void Discard() = 0;
};

// Writes to the file at `path`, which Open creates (or truncates); Discard
// removes it.
class FileSink : public PngSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  // "" or why the file cannot be created.
  std::string Open();
  bool Write(const uint8_t* data, size_t size) override;
  std::string Close() override;
  void Discard() override;

 private:
  std::string path_;
  FILE* out_ = nullptr;
  bool failed_ = false;
};

// Collects the bytes in memory.
class MemorySink : public PngSink {
 public:
  bool Write(const uint8_t* data, size_t size) override;
  std::string Close() override { return ""; }
  void Discard() override { bytes_.clear(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace png_codec
