// Temporary files of bmpf. Each is made private (0600) under a random name
// in a folder held open by descriptor, is written and moved through its own
// descriptor only, and is locked (flock) by its writer for its whole life,
// so that a clean-up can tell a live writer's file from a dead one's. They
// are removed when the process is interrupted (SIGINT, SIGTERM, SIGHUP),
// which then exits 128 + the signal number.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <mutex>
#include <string>

namespace bmpf_tool {

// Blocks the interrupt signals in the calling thread (and the threads it
// starts later) and starts the thread that waits for them; a closed pipe
// (SIGPIPE) is a failed write instead. Call first in main.
void StartInterruptCleanup();

// The tag of a file still being written: a new output's (NAME.part-RANDOM).
constexpr char kPartTag[] = "part";

// The hexadecimal digits of the random part of a temporary file's name.
constexpr size_t kRandomDigits = 16;

// The path through which the writers reach the open file `fd` itself,
// whatever becomes of its name: "/proc/self/fd/N".
std::string DescriptorPath(int fd);

// A temporary file next to an output or file being edited.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // Removes the file unless it was moved into place.
  ~TemporaryFile();

  // Makes NEAR.TAG-RANDOM (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600) in the
  // folder open as `folder`, whose descriptor is duplicated and kept; a
  // name already taken is passed over for another. False with errno set
  // when none can be made.
  bool Make(int folder, const std::string& near, const char* tag);

  int Descriptor() const { return fd_; }
  const std::string& Name() const { return name_; }
  // Where the writers are sent: the file itself, by its descriptor.
  std::string Path() const { return DescriptorPath(fd_); }

  // Renames the file to `name` in its folder, once its own name is seen to
  // be this file still (device and inode); "" or what went wrong.
  std::string MoveTo(const std::string& name);
  // Removes the file, when its name is this file still.
  void Remove();
  // Leaves the file where it is, under its name (a backup still needed).
  void Keep() { Close(); }

 private:
  void Close();

  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  uint64_t key_ = 0;  // its entry among the files removed on interrupt
};

// A file with no name in `folder` (O_TMPFILE, or a random name removed at
// once where the file system has no O_TMPFILE): nothing of it stays once
// the process ends, however it ends. Its descriptor (read-write), or -1
// with errno set.
int MakeUnnamedFile(const std::string& folder);

// The folder for temporary files that belong next to no file: $TMPDIR, or
// /tmp when that is unset or empty.
std::string TemporaryFolder();

// The permission bits a new file gets: 0666 less the process's umask.
unsigned NewFileMode();

// While held, an interrupt waits: the steps that must not stop half-way
// (moving an output into place, writing an edit back) run under it.
std::unique_lock<std::recursive_mutex> HoldInterrupts();

}  // namespace bmpf_tool
