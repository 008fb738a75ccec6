// New outputs of bmpf: written complete under a temporary name, then put in
// place without replacing what they may not, keeping what a replaced file
// is (mode, owner, group, hard links; through a symlink, its target).
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bmpf_tool {

// True when `path` names an existing regular file (through links) that an
// output would replace; false for "-", a missing name, a device or a pipe.
bool ReplacesFile(const std::string& path);

// "" when an output may be written at `path`: a name in a folder the user
// may write, or a file the user may write, reached through no symlink that
// FollowLinks refuses; else why not, in words such as "cannot write:
// permission denied". Checked before any work is done.
std::string CheckWritable(const std::string& path);

// A command's inputs by file identity (device and inode), so that an output
// that is one of them is found however it is spelt or linked.
class InputFiles {
 public:
  explicit InputFiles(const std::vector<std::string>& inputs);
  // The input that `output` is, or "" when it is none of them.
  std::string Find(const std::string& output) const;

 private:
  std::map<std::pair<uint64_t, uint64_t>, std::string> byIdentity_;
};

// Whether a command's output may be one of its own inputs.
enum class OwnInput {
  kRefused,  // refused, naming both
  kOffered,  // refused, pointing at --in-place
  kAsked,    // --in-place: allowed
};

// What a command checks of its one output before any work: with
// `noClobber` (-n) an existing file is kept (*skipped set, "" returned); an
// output that is one of `inputs` is refused as `ownInput` says; so is one
// the user may not write. "" when the output may be written.
std::string CheckNewOutput(const std::string& output, const std::vector<std::string>& inputs, bool noClobber,
                           bool* skipped, OwnInput ownInput = OwnInput::kRefused);

// Has `write` write a new output into an empty temporary file and puts it at
// `path` only when complete. The temporary file is private, made next to
// the output in the folder's descriptor, and given its final owner and mode
// before `write` is called with a path that reaches it by its descriptor
// (so no one can swap it under a name); a symlink at `path` is followed as
// FollowLinks (files/file_ops.h) allows. A new name gets a new file (mode
// 0666 less the umask). An existing file is replaced by a rename that keeps its mode,
// owner and group where the process may set them; a file of several hard
// links, one in a folder the user may not write, or any with `inPlace`, is
// written over in place after the output is complete (as edits are), so it
// stays the same file. A target that is not a regular file (a character
// device, a FIFO, a socket), a file under /proc, and "-" (standard output)
// have the complete output copied into them. On failure the temporary file
// is removed and `path` is as it was. Returns "" on success, else the error
// in words (without the file name).
//
// With OutputLinks::kRefused a symlink at `path` is never followed: the
// output is refused (for outputs in a tree bmpf makes, where a planted link could
// point anywhere).
enum class OutputLinks { kFollowed, kRefused };
std::string WriteNewFile(const std::string& path, const std::function<std::string(const std::string& workPath)>& write,
                         bool inPlace = false, OutputLinks links = OutputLinks::kFollowed);

}  // namespace bmpf_tool
