// Temporary files of bmpf, removed when the process is interrupted (SIGINT,
// SIGTERM, SIGHUP), which then exits 128 + the signal number.
#pragma once

#include <mutex>
#include <string>

namespace bmpf_tool {

// Blocks the interrupt signals in the calling thread (and the threads it
// starts later) and starts the thread that waits for them; a closed pipe
// (SIGPIPE) is a failed write instead. Call first in main.
void StartInterruptCleanup();

// Creates a new empty file named after `near` (same folder, so that a rename
// stays on one file system) with permission bits `mode` (narrowed by the
// umask), and registers it for removal on interrupt. "" when none can be made.
// Its name is NEAR.TAG-PID-N: the process and a serial of it, so that a
// later run can tell the files of a process that is gone.
std::string MakeTemporary(const std::string& near, const char* tag, unsigned mode);

// The tag of a file still being written: a new output's, or an input's
// copy (NAME.part-PID-N).
constexpr char kPartTag[] = "part";

// The folder for temporary files that belong next to no file: $TMPDIR, or
// /tmp when that is unset or empty.
std::string TemporaryFolder();

// Stops tracking a temporary file; removes it when `remove` is true.
void ForgetTemporary(const std::string& name, bool remove);

// While held, an interrupt waits: the steps that must not stop half-way
// (moving an output into place, writing an edit back) run under it.
std::unique_lock<std::recursive_mutex> HoldInterrupts();

}  // namespace bmpf_tool
