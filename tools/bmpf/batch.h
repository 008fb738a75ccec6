// Running one job per input file on several threads, with a progress bar,
// and writing outputs so that a failed job never leaves a partial file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bmpf_tool {

struct JobFailure {
  std::string input;
  std::string reason;
};

// Runs job(input) for every input on up to `threads` threads; a job answers
// "" on success or the reason it failed. Shows a progress bar on stderr when
// that is a terminal. Returns the failures in input order.
std::vector<JobFailure> RunJobs(const std::vector<std::string>& inputs, int threads,
                                const std::function<std::string(const std::string& input)>& job);

// The file name without folders and without its last extension.
std::string Stem(const std::string& path);

// Makes the output folder unless it exists; false when it cannot.
bool MakeFolder(const std::string& dir);

// The number of threads to use when none is asked for: every core.
int AllCores();

}  // namespace bmpf_tool
