// Temporary files that a killed bmpf left next to its outputs
// (NAME.part-PID-N, whose process PID no longer runs): a batch removes
// those of an output before it writes that output.
#pragma once

#include <string>

namespace bmpf_tool {

// True when `name` (a file name, no folder) is a temporary file of the
// output named `output` (no folder), made by process *pid.
bool TemporaryOf(const std::string& name, const std::string& output, long long* pid);

// Removes the temporary files of `path` whose process is gone. Each folder
// is read once per run (thread-safe); the files of a live process, another
// user's included, are left alone.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace bmpf_tool
