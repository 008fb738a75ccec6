/*
 * Keeps reads inside the input, with a block of memory and an open file behind the same calls.
 * ReadSome and Head cut a request down to what is left and pass it to the virtual ReadAt, which
 * refuses a range that Holds rejects. A failed file read also sets a flag that CheckUnchanged
 * reports later, so a caller left with no data can ask what happened.
 */
#include "read/byte_source.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imgkernel_host.h"

namespace bmpf_tool {

size_t ByteSource::ReadSome(uint64_t offset, void* out, size_t n) const {
  const uint64_t left = offset < Size() ? Size() - offset : 0;
  const size_t count = left < n ? static_cast<size_t>(left) : n;
  return ReadAt(offset, out, count) ? count : 0;
}

std::vector<uint8_t> ByteSource::Head(uint64_t offset, size_t n) const {
  const uint64_t left = offset < Size() ? Size() - offset : 0;
  std::vector<uint8_t> bytes(left < n ? static_cast<size_t>(left) : n);
  // A failed read gives an empty vector, not one full of zeros.
  if (!ReadAt(offset, bytes.data(), bytes.size())) bytes.clear();
  return bytes;
}

bool MemoryBytes::ReadAt(uint64_t offset, void* out, size_t n) const {
  if (!Holds(offset, n)) return false;
  if (n) memcpy(out, data_ + offset, n);
  return true;
}

FileBytes::FileBytes(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // For anything but a regular file size_ stays 0: IsOpen() may be true, yet no byte can be read.
  if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = static_cast<uint64_t>(st.st_size);
  }
}

FileBytes::~FileBytes() {
  if (!moduleName_.empty()) HostForgetFile(moduleName_.c_str());
  if (fd_ >= 0) close(fd_);
}

const std::string& FileBytes::ModuleName() {
  char name[64];
  if (moduleName_.empty() && fd_ >= 0 && HostLendFile(fd_, name, sizeof name) == 1) moduleName_ = name;
  return moduleName_;
}

int FileBytes::Duplicate() const { return fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1; }

std::string FileBytes::CheckUnchanged() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return "the file cannot be read any more";
  // Tested before readFailed_, so that a read that failed because the file shrank is reported as
  // the shrinking.
  if (static_cast<uint64_t>(st.st_size) < size_) {
    return "the file was cut short while it was read (" + std::to_string(size_) + " bytes, now " +
           std::to_string(st.st_size) + ")";
  }
  if (readFailed_) return "a read of the file failed (input/output error)";
  return "";
}

bool FileBytes::ReadAt(uint64_t offset, void* out, size_t n) const {
  if (fd_ < 0 || !Holds(offset, n)) return false;
  uint8_t* to = static_cast<uint8_t*>(out);
  while (n > 0) {
    const ssize_t got = pread(fd_, to, n, static_cast<off_t>(offset));
    // pread may return fewer bytes than asked, hence the loop; 0 means the file now ends sooner
    // than size_ says.
    if (got <= 0) {
      readFailed_ = true;
      return false;
    }
    to += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace bmpf_tool
