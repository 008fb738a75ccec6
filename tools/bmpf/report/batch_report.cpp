/*
 * Writes a batch's report as JSON lines in two stages: Open checks and remembers a path, and Start
 * empties that file and takes its handle. Standard output needs no second stage. Write drops its
 * line while there is no handle, and a failed write sets a flag that stays set, which Error turns
 * into words.
 */
#include "report/batch_report.h"

#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_ops.h"
#include "files/new_output.h"

#include "report/json_text.h"

namespace bmpf_tool {

BatchReport::~BatchReport() {
  // Standard output is only borrowed, so it stays open.
  if (file_ && file_ != stdout) fclose(file_);
}

std::string BatchReport::Open(const std::string& path) {
  if (path == "-") {
    file_ = stdout;
    return "";
  }
  const std::string unwritable = CheckWritable(path);
  if (!unwritable.empty()) return unwritable;
  path_ = path;
  return "";
}

std::string BatchReport::Start() {
  if (path_.empty()) return "";
  // The link rule of outputs holds for the report too; a link swapped in
  // after that check is not followed.
  std::string refusal;
  const std::string target = FollowLinks(path_, &refusal);
  if (!refusal.empty()) return "cannot write the report: " + refusal;
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  file_ = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!file_) {
    if (fd >= 0) close(fd);
    return std::string("cannot write the report: ") + strerror(errno);
  }
  // With the path empty, a second Start returns early instead of truncating lines already written;
  // Asked then answers from file_.
  path_.clear();
  return "";
}

void BatchReport::Write(const ReportLine& line) {
  if (!file_) return;
  // The status goes in unescaped, so it must be plain text without quotes or backslashes.
  const std::string text = "{\"input\": " + JsonQuote(line.input) + ", \"output\": " + JsonQuote(line.output) +
                           ", \"status\": \"" + line.status + "\", \"reason\": " + JsonQuote(line.reason);
  std::lock_guard<std::mutex> lock(mutex_);
  const int written = fprintf(file_, "%s, \"bytes_in\": %" PRIu64 ", \"bytes_out\": %" PRIu64 ", \"ms\": %" PRIu64 "}\n",
                              text.c_str(), line.bytesIn, line.bytesOut, line.ms);
  // A full disk may show only at the flush, since fprintf can succeed into the buffer.
  if (written < 0 || fflush(file_) != 0) failed_ = true;
}

std::string BatchReport::Error() const { return failed_ ? "a line of the report could not be written" : ""; }

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace bmpf_tool
