// Temporary files that a killed bmpf left next to its outputs
// (NAME.part-RANDOM that no writer holds locked): a batch removes those of
// an output before it writes that output.
#pragma once

#include <string>

namespace bmpf_tool {

// True when `name` (a file name, no folder) is the name of a temporary file
// of the output named `output` (no folder).
bool TemporaryOf(const std::string& name, const std::string& output);

// Removes the temporary files of `path` whose writer is gone: the user's
// own, which no process holds locked (every writer locks its file for the
// file's life, in whatever process namespace it runs). Each folder is read
// once per run (thread-safe); another user's files and those of a live
// writer are left alone.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace bmpf_tool
