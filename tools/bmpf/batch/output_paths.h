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

// Makes the folders of a --keep-paths output one by one below DIR, each
// checked to lie inside DIR by its real path (a symlinked folder may point
// out); "" when the output's folder is there and inside, else why not.
std::string MakeOutputFolders(const std::string& dir, const std::string& output);

}  // namespace bmpf_tool
