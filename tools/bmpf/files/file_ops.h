// File steps the safe writes and edits share: links followed as the kernel
// follows them in shared folders, whole reads and synced writes through a
// descriptor, and writing new bytes over a file in place with a backup kept
// until they are there.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace bmpf_tool {

// The folder of a path ("." when it names none).
std::string Folder(const std::string& path);

// The last name of a path.
std::string BaseName(const std::string& path);

// The words refusing the first symlink on the way to `path` (in a folder
// of it, at its end, or anywhere these lead) that may not be followed: a
// link in a sticky folder that others may write (as /tmp) is followed only
// when it belongs to the user or to the folder's owner, as the kernel's
// protected_symlinks rule has it. "" when there is none.
std::string RefusedLinkOnPath(const std::string& path);

// The path with every symlink at its end followed (also a dangling one), so
// that the file written is the link's target; "" with *refusal set when
// RefusedLinkOnPath refuses a link on the way.
std::string FollowLinks(const std::string& path, std::string* refusal);

// True when the open file `fd` is the file of status `st` (device, inode).
bool SameFile(int fd, const struct stat& st);

// "what: the system's words for errno".
std::string SystemError(const std::string& what);

// Reads the whole open file from its start; false with errno set when it
// cannot.
bool ReadWhole(int fd, std::vector<uint8_t>* bytes);

// Writes `bytes` into the open, empty file and syncs it; false with errno
// set when it cannot.
bool WriteSynced(int fd, const std::vector<uint8_t>& bytes);

// Writes `edited` over the open file `fd` in place (same inode, mode, owner,
// links), keeping a synced backup of `old` next to it, in `folder` (a
// descriptor), until the new bytes are in place; `target` names the file in
// messages and `st` is its status. "" on success; on failure the file holds
// `old` again, or the error names the backup that does.
std::string WriteBack(const std::string& target, int folder, int fd, const std::vector<uint8_t>& old,
                      const std::vector<uint8_t>& edited, const struct stat& st);

// Copies a finished output (the open file `from`) into a file that is not
// renamed over ("-" is standard output), never creating one. "" or what
// failed.
std::string CopyInto(const std::string& path, int from);

// Runs a write or edit on `work` and answers its error, or the first write,
// flush or close failure the stand-in's files met meanwhile, which a close
// cannot answer itself.
std::string RunChecked(const std::function<std::string(const std::string& workPath)>& write, const std::string& work);

}  // namespace bmpf_tool
