// --report FILE|-: one JSON object per line per input of a batch, written
// and flushed as each input is done, so that a killed run's report holds
// every file it finished.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <mutex>
#include <string>

namespace bmpf_tool {

struct ReportLine {
  std::string input, output;
  const char* status = "converted";  // converted, failed or skipped
  std::string reason;                // "" when converted
  uint64_t bytesIn = 0, bytesOut = 0;
  uint64_t ms = 0;
};

class BatchReport {
 public:
  BatchReport() = default;
  BatchReport(const BatchReport&) = delete;
  BatchReport& operator=(const BatchReport&) = delete;
  ~BatchReport();
  // Takes the report's file ("-": standard output), checked to be one the
  // user may write; an existing file is left as it is until Start. "" or
  // why it cannot be written.
  std::string Open(const std::string& path);
  // Replaces the file with the report's own, once the batch starts its
  // first file (a batch refused before any work leaves it as it was). ""
  // or why it cannot be written.
  std::string Start();
  bool Asked() const { return file_ != nullptr || !path_.empty(); }
  bool ToStandardOutput() const { return file_ == stdout; }
  // Writes one line and flushes it (from any thread); nothing when no
  // report was asked for.
  void Write(const ReportLine& line);
  // "" unless a line could not be written.
  std::string Error() const;

 private:
  std::string path_;  // a file not yet started
  FILE* file_ = nullptr;
  std::mutex mutex_;
  bool failed_ = false;
};

// The size of a file, 0 when it has none.
uint64_t FileSize(const std::string& path);

}  // namespace bmpf_tool
