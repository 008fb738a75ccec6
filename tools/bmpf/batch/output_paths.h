// Where a batch writes each input's output: flat in -o DIR, or with
// --keep-paths at the input's path (relative to --base DIR) under it,
// never outside it.
#pragma once

#include <string>

namespace bmpf_tool {

struct OutputNaming {
  std::string dir;        // -o DIR
  std::string extension;  // ".png", ".bmp", ...
  bool keepPaths = false;
  std::string base;  // --base DIR; "" for none
};

// The output of `input`; "" with *refusal set when the input may not be
// written under DIR as asked (an absolute path without --base, a path with
// "..", one outside --base, a list entry too long or holding a NUL byte).
std::string OutputPath(const OutputNaming& naming, const std::string& input, std::string* refusal);

// The output folder of a --keep-paths batch, opened once, and the folders
// below it, each entered by descriptor (never through a symlink) and made
// there when missing, so that a folder swapped for a link meanwhile cannot
// lead an output out of it.
class OutputTree {
 public:
  OutputTree() = default;
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;
  ~OutputTree();
  // Opens DIR; "" or why it cannot be.
  std::string Open(const std::string& dir);
  // Enters the folders of `output` (a path below DIR, as OutputPath names
  // it) one by one, making those that are missing; *folder gets the
  // descriptor of the output's folder, to be closed by the caller. "" or
  // why the output may not be written there.
  std::string Enter(const std::string& output, int* folder) const;

 private:
  std::string dir_;
  int top_ = -1;
};

}  // namespace bmpf_tool
