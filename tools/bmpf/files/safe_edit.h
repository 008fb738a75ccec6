// Safe writes of bmpf: a new output appears only when complete, and an edit
// changes the file itself, whole, or leaves it byte-identical.
#pragma once

#include <functional>
#include <string>

namespace bmpf_tool {

// Edits the file at `path` through `edit`, which works on a file it is given
// (a working copy of the file, next to it) and answers "" on success or what
// went wrong. The edited copy is then written back over the file in place,
// so that the file keeps its mode, owner and hard links; through a symlink
// the target is edited. A synced sibling backup (NAME.bmpf-backup-...) is
// kept while the write-back runs and named in the error should the file not
// be restorable from it. When the file does not exist, `edit` gets an empty
// working copy and its result becomes a new file, as WriteNewFile.
// Returns "" on success, else the error in words (without the file name);
// on failure the file is byte-identical to what it was.
std::string EditInPlace(const std::string& path, const std::function<std::string(const std::string& workPath)>& edit);

// Has `write` write a new output into an empty temporary file next to
// `path` (through a symlink: next to its target) and renames it into place
// only when complete. A target that is not a regular file (a FIFO, a device,
// anything under /dev or /proc such as /dev/stdout) and "-" (standard
// output) have the complete output copied into them instead. On failure the
// temporary file is removed and `path` is left as it was. Returns "" on
// success, else the error in words (without the file name).
std::string WriteNewFile(const std::string& path, const std::function<std::string(const std::string& workPath)>& write);

// True when an output for `path` is copied into what is there ("-", a FIFO,
// a device, anything under /dev or /proc) rather than renamed over it.
bool WrittenInto(const std::string& path);

}  // namespace bmpf_tool
