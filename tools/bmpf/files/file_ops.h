// File steps the safe writes and edits share: links followed, whole reads
// and writes, synced copies, and writing new bytes over a file in place with
// a backup kept until they are there.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace bmpf_tool {

// The folder of a path ("." when it names none).
std::string Folder(const std::string& path);

// The path with every symlink at its end followed (also a dangling one), so
// that the file written is the link's target.
std::string FollowLinks(const std::string& path);

// "what: the system's words for errno".
std::string SystemError(const std::string& what);

// Reads a whole file; false with errno set when it cannot.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes);

// Writes `bytes` to an existing (new, empty) file and syncs it and its folder.
bool WriteSynced(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes `edited` over the file `target` in place (same inode, mode, owner,
// links), keeping a synced backup of `old` next to it until the new bytes
// are in place; `st` is the file's status. "" on success; on failure the
// file holds `old` again, or the error names the backup that does.
std::string WriteBack(const std::string& target, const std::vector<uint8_t>& old, const std::vector<uint8_t>& edited,
                      const struct stat& st);

// Copies a finished output into a file that is not renamed over ("-" is
// standard output). "" or what failed.
std::string CopyInto(const std::string& path, const std::string& from);

// Runs a write or edit on `work` and answers its error, or the first write,
// flush or close failure the stand-in's files met meanwhile, which a close
// cannot answer itself.
std::string RunChecked(const std::function<std::string(const std::string& workPath)>& write, const std::string& work);

}  // namespace bmpf_tool
