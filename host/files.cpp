// Files for the module over the host's file API, with a user-space buffer per
// file so that the module's many small reads and writes cost little.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host_state.h"

namespace imgk {
namespace {

// Reads ahead this much; writes gather up to the larger size, so that a
// file written row by row reaches the OS in few large writes.
constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kWriteBufferSize = 1024 * 1024;

#if defined(_WIN32)
int OsOpen(const char* name, int flags, int mode) { return _open(name, flags, mode); }
int OsClose(int fd) { return _close(fd); }
long long OsSeek(int fd, long long offset, int origin) { return _lseeki64(fd, offset, origin); }
int OsRead(int fd, void* p, unsigned n) { return _read(fd, p, n); }
int OsWrite(int fd, const void* p, unsigned n) { return _write(fd, p, n); }
int OsTruncate(int fd, long long size) { return _chsize_s(fd, size) == 0 ? 0 : -1; }
int OsDuplicate(int fd) { return _dup(fd); }
// Seeks and reads: handles that share a lent descriptor read in turn.
int OsReadAt(int fd, long long at, void* p, unsigned n) {
  return OsSeek(fd, at, SEEK_SET) == at ? OsRead(fd, p, n) : -1;
}
constexpr int kOsBinary = _O_BINARY;
constexpr int kOsCreateMode = _S_IREAD | _S_IWRITE;
#else
int OsOpen(const char* name, int flags, int mode) { return open(name, flags, mode); }
int OsClose(int fd) { return close(fd); }
long long OsSeek(int fd, long long offset, int origin) { return lseek(fd, static_cast<off_t>(offset), origin); }
int OsWrite(int fd, const void* p, unsigned n) { return static_cast<int>(write(fd, p, n)); }
int OsTruncate(int fd, long long size) { return ftruncate(fd, static_cast<off_t>(size)); }
int OsDuplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }
// Positional: handles that share a lent descriptor never move each other.
int OsReadAt(int fd, long long at, void* p, unsigned n) {
  return static_cast<int>(pread(fd, p, n, static_cast<off_t>(at)));
}
constexpr int kOsBinary = 0;
constexpr int kOsCreateMode = 0666;  // narrowed by the umask, as any new file
#endif

// The kernel's open flags as the host's, but for truncation (see
// OpenDescriptor). Windows files are always readable,
// so a permission of "write" means read and write there; new files get the
// usual mode on either system.
int OsOpenFlags(int32_t flags) {
  int os = (flags & KFILE_RDWR) ? O_RDWR : O_RDONLY;
  if (flags & KFILE_CREATE) os |= O_CREAT;
  if (flags & KFILE_BINARY) os |= kOsBinary;
  return os;
}

// The first write, flush or close error met on this thread, until
// HostTakeFileError answers it.
thread_local int32_t t_file_error = 0;

void NoteFileError() {
  if (t_file_error == 0) t_file_error = BMPF_ERR_WRITE;
}

// Set when a read failed on this thread, until HostTakeReadError answers it.
thread_local int32_t t_read_error = 0;

// An OS file descriptor, closed when it goes unless Close came first.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  int get() const { return fd_; }
  // False when the OS refused the close.
  bool Close() {
    if (fd_ < 0) return true;
    const bool closed = OsClose(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

// A file's buffer: uninitialised bytes. The largest one a thread gave back
// waits for the thread's next file, so that saving many files neither maps
// nor faults in a new megabyte for each.
class FileBuffer {
 public:
  explicit FileBuffer(size_t size) {
    if (Spare().size_ >= size) {
      std::swap(bytes_, Spare().bytes_);
      std::swap(size_, Spare().size_);
    } else {
      Grow(size);
    }
  }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer() {
    if (size_ > Spare().size_) {
      std::swap(bytes_, Spare().bytes_);
      std::swap(size_, Spare().size_);
    }
  }

  uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  // Makes room for size bytes, not keeping what the buffer held. Throws
  // bad_alloc when memory has run out.
  void Grow(size_t size) {
    bytes_.reset(new uint8_t[size]);
    size_ = size;
  }

 private:
  FileBuffer() = default;
  static FileBuffer& Spare() {
    static thread_local FileBuffer spare;
    return spare;
  }

  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

// Copies 1 to 16 bytes with a few fixed-size moves, 17 and more with memcpy:
// most writes of the module are packets of 2 to a few bytes.
inline void CopyBytes(uint8_t* out, const uint8_t* in, uint32_t n) {
  if (n >= 4 && n <= 16) {
    if (n >= 8) {
      memcpy(out, in, 8);
      memcpy(out + n - 8, in + n - 8, 8);
    } else {
      memcpy(out, in, 4);
      memcpy(out + n - 4, in + n - 4, 4);
    }
  } else if (n < 4) {
    out[0] = in[0];
    if (n >= 2) memcpy(out + n - 2, in + n - 2, 2);
  } else {
    memcpy(out, in, n);
  }
}

// One open file: the OS descriptor, the logical position, and one buffer that
// holds either bytes read ahead or bytes not yet written.
class BufferedFile {
 public:
  BufferedFile(Descriptor fd, bool writable) : fd_(std::move(fd)), writable_(writable), buffer_(kBufferSize) {}
  ~BufferedFile() { Close(); }
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Writes out what is pending and closes; false when a write of this file
  // failed, now or before, or the OS refused the close.
  bool Close() {
    if (fd_.get() < 0) return true;
    const bool flushed = Flush() && !failed_;
    const bool closed = fd_.Close();
    return !writable_ || (flushed && closed);
  }

  // Writes counted on this file, by the one thread that uses it at a time:
  // a load and a store, not a locked add, on every write.
  void CountWrite() { writes_.store(writes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  int32_t Writes() const { return writes_.load(std::memory_order_relaxed); }
  void ResetWrites() { writes_.store(0, std::memory_order_relaxed); }

  int32_t Read(uint8_t* out, uint32_t count) {
    if (!Flush()) return -1;
    uint32_t done = 0;
    while (done < count) {
      if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<long long>(bufferLength_)) {
        const size_t at = static_cast<size_t>(position_ - bufferStart_);
        const size_t n = std::min<size_t>(bufferLength_ - at, count - done);
        memcpy(out + done, buffer_.data() + at, n);
        done += static_cast<uint32_t>(n);
        position_ += static_cast<long long>(n);
        continue;
      }
      const uint32_t wanted = count - done;
      if (wanted >= kBufferSize) {  // large reads bypass the buffer
        const int got = ReadAt(position_, out + done, wanted);
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
        position_ += got;
        continue;
      }
      const int got = ReadAt(position_, buffer_.data(), kBufferSize);
      bufferStart_ = position_;
      bufferLength_ = got > 0 ? static_cast<size_t>(got) : 0;
      if (got <= 0) break;
    }
    return static_cast<int32_t>(done);
  }

  // The common write inline: bytes that fit go on the end of those pending
  // (room_ is 0 whenever the next write may not simply append).
  int32_t Write(const uint8_t* data, uint32_t count) {
    if (count - 1u < room_) {
      CopyBytes(buffer_.data() + pending_, data, count);
      pending_ += count;
      position_ += count;
      room_ -= count;
      return static_cast<int32_t>(count);
    }
    return WriteAny(data, count);
  }

  int32_t Seek(int32_t offset, int32_t origin) {
    if (failed_) return -1;
    room_ = 0;  // the next write checks where it lands
    long long base;
    if (origin == KSEEK_SET) {
      base = 0;
    } else if (origin == KSEEK_CUR) {
      base = position_;
    } else if (origin == KSEEK_END) {
      if (!Flush()) return -1;
      base = OsSeek(fd_.get(), 0, SEEK_END);
      if (base < 0) return -1;
    } else {
      return -1;
    }
    const long long target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    position_ = target;
    return static_cast<int32_t>(target);
  }

 private:
  // Any write: after a seek or a read, into a full buffer, a large one, or
  // none. Buffered bytes that the OS later refuses fail every later write,
  // seek and close, the nearest a deferred write can come to reporting
  // their loss.
  __attribute__((noinline)) int32_t WriteAny(const uint8_t* data, uint32_t count) {
    if (!writable_ || failed_) return -1;
    if (count == 0) return Truncate();
    if (pending_ == 0 || position_ != bufferStart_ + static_cast<long long>(pending_) ||
        pending_ + count > kWriteBufferSize) {
      if (!Flush()) return -1;
      bufferLength_ = 0;  // read-ahead bytes may be overwritten now
    }
    if (count >= kWriteBufferSize) {
      const int put = WriteAt(position_, data, count);
      if (put < 0) return -1;
      position_ += put;
      return put;
    }
    if (buffer_.size() < kWriteBufferSize) {  // nothing in the buffer is valid here
      try {
        buffer_.Grow(kWriteBufferSize);
      } catch (const std::bad_alloc&) {
        return -1;
      }
    }
    if (pending_ == 0) bufferStart_ = position_;
    memcpy(buffer_.data() + pending_, data, count);
    pending_ += count;
    position_ += count;
    room_ = static_cast<uint32_t>(kWriteBufferSize - pending_);
    return static_cast<int32_t>(count);
  }

  // A write of no bytes ends the file at the position.
  int32_t Truncate() {
    if (!Flush()) return -1;
    if (OsTruncate(fd_.get(), position_) == 0) return 0;
    NoteFileError();
    return -1;
  }

  // Writes out bytes not yet written; false when the OS refused them.
  bool Flush() {
    room_ = 0;
    if (pending_ == 0) return true;
    const size_t n = pending_;
    pending_ = 0;
    bufferLength_ = 0;
    if (WriteAt(bufferStart_, buffer_.data(), static_cast<uint32_t>(n)) == static_cast<int>(n)) return true;
    failed_ = true;
    return false;
  }

  // Bytes read at `at`; -1, noted, when the OS refused the seek or the read.
  int ReadAt(long long at, uint8_t* out, uint32_t n) {
    const int got = OsReadAt(fd_.get(), at, out, n);
    if (got < 0) t_read_error = -1;
    return got;
  }

  // Bytes written; less than n (and the error noted) when the OS refused.
  int WriteAt(long long at, const uint8_t* data, uint32_t n) {
    ++GlobalCounters().osWrites;
    if (OsWriteFault().Hit() || OsSeek(fd_.get(), at, SEEK_SET) != at) {
      NoteFileError();
      return -1;
    }
    uint32_t done = 0;
    while (done < n) {
      const int put = OsWrite(fd_.get(), data + done, n - done);
      if (put <= 0) {
        NoteFileError();
        break;
      }
      done += static_cast<uint32_t>(put);
    }
    return static_cast<int>(done);
  }

  Descriptor fd_;
  bool writable_;
  bool failed_ = false;
  FileBuffer buffer_;
  long long position_ = 0;
  long long bufferStart_ = 0;
  size_t bufferLength_ = 0;  // read-ahead bytes valid from bufferStart_
  size_t pending_ = 0;       // unwritten bytes from bufferStart_
  uint32_t room_ = 0;        // bytes a write may append at once
  std::atomic<int32_t> writes_{0};
};

// Handles are 1 + an index into this table. Looking a handle up takes no
// lock, since every read and write of the module does it; opening and
// closing are serialised.
class FileTable {
 public:
  static constexpr size_t kMaxFiles = 4096;

  // The handle, or -1 when every slot is taken (the file is then closed).
  int32_t Add(std::unique_ptr<BufferedFile> file) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < kMaxFiles; ++i) {
      if (!slots_[i].load(std::memory_order_relaxed)) {
        slots_[i].store(file.release(), std::memory_order_release);
        used_ = std::max(used_, i + 1);
        return static_cast<int32_t>(i + 1);
      }
    }
    return -1;
  }

  BufferedFile* Find(int32_t handle) {
    std::atomic<BufferedFile*>* slot = Slot(handle);
    return slot ? slot->load(std::memory_order_acquire) : nullptr;
  }

  // Takes the file out of the table; its writes go to the global count.
  std::unique_ptr<BufferedFile> Remove(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::atomic<BufferedFile*>* slot = Slot(handle);
    if (!slot) return nullptr;
    std::unique_ptr<BufferedFile> file(slot->exchange(nullptr));
    if (file) GlobalCounters().writes += file->Writes();
    return file;
  }

  // Writes counted on open files; or, with reset, their counts set to 0.
  // Only the slots used so far are looked at: the counters are read often,
  // the table is mostly empty.
  int32_t OpenWrites(bool reset) {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t sum = 0;
    for (size_t i = 0; i < used_; ++i) {
      BufferedFile* file = slots_[i].load(std::memory_order_acquire);
      if (!file) continue;
      sum += file->Writes();
      if (reset) file->ResetWrites();
    }
    return sum;
  }

 private:
  // The handle's slot, or null when no slot has that handle; one unsigned
  // compare, since handles below 1 wrap past the table.
  std::atomic<BufferedFile*>* Slot(int32_t handle) {
    const uint32_t index = static_cast<uint32_t>(handle) - 1u;
    return index < kMaxFiles ? &slots_[index] : nullptr;
  }

  std::mutex mutex_;
  size_t used_ = 0;  // slots from here on have never held a file
  std::atomic<BufferedFile*> slots_[kMaxFiles] = {};
};

// Constant-initialised, so that a lookup needs no guard of a local static.
FileTable g_files;

// Open descriptors lent to later read-only opens by name (HostLendFile).
class FileLoans {
 public:
  static constexpr size_t kMaxLoans = 1024;  // as many inputs as a process usually may hold open

  bool Lend(int fd, const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Loan& loan : loans_) {
      if (loan.fd < 0) {
        loan.fd = fd;
        snprintf(loan.name, sizeof loan.name, "%s", name);
        return true;
      }
    }
    return false;
  }

  void Forget(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Loan& loan : loans_) {
      if (loan.fd >= 0 && strcmp(loan.name, name) == 0) loan.fd = -1;
    }
  }

  // A duplicate of the descriptor lent under `name`; -1 when none is.
  int Duplicate(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Loan& loan : loans_) {
      if (loan.fd >= 0 && strcmp(loan.name, name) == 0) return OsDuplicate(loan.fd);
    }
    return -1;
  }

  bool Any() const { return any_.load(std::memory_order_relaxed); }
  void MarkUsed() { any_.store(true, std::memory_order_relaxed); }

 private:
  struct Loan {
    int fd = -1;
    char name[32] = {};
  };
  std::mutex mutex_;
  std::atomic<bool> any_{false};
  Loan loans_[kMaxLoans];
};

FileLoans g_loans;

constexpr int32_t kWritingFlags = KFILE_RDWR | KFILE_CREATE | KFILE_TRUNCATE;

// The OS descriptor for an open: a lent one's duplicate for a read-only
// open of its name, else the file the name finds.
int OpenDescriptor(const char* name, int32_t flags) {
  if ((flags & kWritingFlags) == 0 && g_loans.Any()) {
    const int lent = g_loans.Duplicate(name);
    if (lent >= 0) return lent;
  }
  const int fd = OsOpen(name, OsOpenFlags(flags), kOsCreateMode);
  // Only a file that holds bytes is truncated: ext4 flushes a file truncated
  // to nothing to the disk when it is closed (its guard for files rewritten
  // in place), a synchronous write for each new, empty output.
  if (fd < 0 || !(flags & KFILE_TRUNCATE) || OsSeek(fd, 0, SEEK_END) == 0) return fd;
  if (OsTruncate(fd, 0) == 0 && OsSeek(fd, 0, SEEK_SET) == 0) return fd;
  OsClose(fd);
  return -1;
}

}  // namespace

int32_t OpenFileWrites(bool reset) { return g_files.OpenWrites(reset); }

}  // namespace imgk

using namespace imgk;

extern "C" {

BMPF_KERNEL_API int32_t BMPF_CALL KernelFileOpen(const char* name, int32_t flags, int32_t /*mode*/) {
  Counters& c = GlobalCounters();
  ++c.opens;
  Descriptor fd(OpenDescriptor(name, flags));
  if (fd.get() < 0) return -1;
  int32_t handle;
  try {
    handle = g_files.Add(std::make_unique<BufferedFile>(std::move(fd), (flags & KFILE_RDWR) != 0));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (handle > 0) ++c.openFiles;
  return handle;
}

BMPF_KERNEL_API void BMPF_CALL KernelFileClose(int32_t handle) {
  Counters& c = GlobalCounters();
  ++c.closes;
  std::unique_ptr<BufferedFile> file = g_files.Remove(handle);
  if (!file) return;
  --c.openFiles;
  if (!file->Close()) NoteFileError();
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelFileRead(int32_t handle, void* buffer, uint32_t count) {
  ++GlobalCounters().reads;
  BufferedFile* file = g_files.Find(handle);
  if (count > 0 && ReadFault().Hit()) {
    if (ReadFaultAnswer() < 0) t_read_error = -1;
    return Journaled('R', handle, static_cast<int32_t>(count), 0, ReadFaultAnswer());
  }
  return Journaled('R', handle, static_cast<int32_t>(count), 0,
                   file ? file->Read(static_cast<uint8_t*>(buffer), count) : -1);
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelFileWrite(int32_t handle, const void* buffer, uint32_t count) {
  BufferedFile* file = g_files.Find(handle);
  if (!file) {
    ++GlobalCounters().writes;
    return -1;
  }
  file->CountWrite();
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  if (count > 0 && ShortWriteFault().Hit()) {  // a disk that filled up mid-write
    NoteFileError();
    const uint32_t part = count / 2;
    return Journaled('W', handle, static_cast<int32_t>(count), 0, part ? file->Write(data, part) : 0);
  }
  return Journaled('W', handle, static_cast<int32_t>(count), 0, file->Write(data, count));
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelFileSeek(int32_t handle, int32_t offset, int32_t origin) {
  ++GlobalCounters().seeks;
  if (SeekFault().Hit()) return Journaled('S', handle, offset, origin, -1);
  BufferedFile* file = g_files.Find(handle);
  return Journaled('S', handle, offset, origin, file ? file->Seek(offset, origin) : -1);
}

IMGK_API int32_t HostTakeFileError(void) {
  const int32_t error = t_file_error;
  t_file_error = 0;
  return error;
}

IMGK_API int32_t HostLendFile(int32_t descriptor, char* name, uint32_t size) {
  char made[32];
  snprintf(made, sizeof made, "<open file %d>", static_cast<int>(descriptor));
  if (descriptor < 0 || strlen(made) >= size) return 0;
  g_loans.MarkUsed();
  if (!g_loans.Lend(descriptor, made)) return 0;
  memcpy(name, made, strlen(made) + 1);
  return 1;
}

IMGK_API void HostForgetFile(const char* name) { g_loans.Forget(name); }

IMGK_API int32_t HostTakeReadError(void) {
  const int32_t error = t_read_error;
  t_read_error = 0;
  return error;
}

}  // extern "C"
