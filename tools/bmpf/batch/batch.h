// Running one job per input file on several threads, with a progress bar,
// and what a batch settles first: output names and folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/error.h"

namespace bmpf_tool {

// Runs job(i) for every inputs[i] on up to `threads` threads; a job answers
// no error on success or the error it failed with, and counts each in the
// batch's progress. Returns the failures in input order, each about a file
// (inputs[i] where the job named none).
std::vector<Error> RunJobs(const std::vector<std::string>& inputs, int threads,
                           const std::function<Error(size_t index)>& job);

// The file name without folders and without its last extension.
std::string Stem(const std::string& path);

// Makes the output folder and any missing folders above it; "" when it
// exists afterwards, else why not.
std::string MakeFolders(const std::string& dir);

// When two inputs would be written to the same output (outputs[i] is the
// output of inputs[i]), the words naming them; "" when every output is
// distinct. Batches with a collision are refused before anything is written.
std::string FindCollision(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// The number of files a batch converts at once when -j is not given: the
// CPUs this process may use (its affinity mask and cgroup CPU quota).
int DefaultJobs();

}  // namespace bmpf_tool
