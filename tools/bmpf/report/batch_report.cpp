#include "report/batch_report.h"

#include <errno.h>
#include <inttypes.h>
#include <string.h>
#include <sys/stat.h>

#include "report/json_text.h"

namespace bmpf_tool {

BatchReport::~BatchReport() {
  if (file_ && file_ != stdout) fclose(file_);
}

std::string BatchReport::Open(const std::string& path) {
  file_ = path == "-" ? stdout : fopen(path.c_str(), "w");
  return file_ ? "" : std::string("cannot write the report: ") + strerror(errno);
}

void BatchReport::Write(const ReportLine& line) {
  if (!file_) return;
  const std::string text = "{\"input\": " + JsonQuote(line.input) + ", \"output\": " + JsonQuote(line.output) +
                           ", \"status\": \"" + line.status + "\", \"reason\": " + JsonQuote(line.reason);
  std::lock_guard<std::mutex> lock(mutex_);
  const int written = fprintf(file_, "%s, \"bytes_in\": %" PRIu64 ", \"bytes_out\": %" PRIu64 ", \"ms\": %" PRIu64 "}\n",
                              text.c_str(), line.bytesIn, line.bytesOut, line.ms);
  if (written < 0 || fflush(file_) != 0) failed_ = true;
}

std::string BatchReport::Error() const { return failed_ ? "a line of the report could not be written" : ""; }

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace bmpf_tool
