/*
 * Settles a batch's output names and folders, then runs its jobs. The helpers answer with words,
 * an empty string meaning success. RunJobs' threads share an atomic index and one result slot per
 * input, so the job it is given must itself bear concurrent calls.
 */
#include "batch/batch.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <thread>

#include "files/file_ops.h"
#include "png/cpus_given.h"
#include "report/batch_progress.h"
#include "report/messages.h"

namespace bmpf_tool {

std::string Stem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot starts a name, not an extension: ".icon" stays whole, while "a/b.tar.gz" gives
  // "b.tar".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string MakeFolders(const std::string& dir) {
  const std::string refused = RefusedLinkOnPath(dir);
  if (!refused.empty()) return refused;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : "exists and is not a folder";
  // The search skips the last character, so that a trailing slash is not taken for the parent's:
  // "a/b/" goes on with "a". A slash at position 0 ends the recursion, as the root needs no
  // making.
  const size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    const std::string error = MakeFolders(dir.substr(0, slash));
    if (!error.empty()) return error;
  }
  // Another process may make the folder after the stat above; EEXIST is then success if a folder
  // is there.
  if (mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    return "";
  }
  return std::string("cannot make the folder: ") + strerror(errno);
}

std::string FindCollision(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  // Every output name shared, with all the inputs that share it.
  std::map<std::string, std::vector<size_t>> sharing;
  for (size_t i = 0; i < outputs.size(); ++i) sharing[outputs[i]].push_back(i);
  std::string named;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::vector<size_t>& same = sharing[outputs[i]];
    // Each shared name is told once, at its first input, which keeps the message in input order.
    if (same.size() < 2 || same.front() != i) continue;
    std::string who;
    for (size_t k = 0; k < same.size(); ++k) {
      who += (k == 0 ? "" : k + 1 == same.size() ? " and " : ", ") + inputs[same[k]];
    }
    named += (named.empty() ? "" : "; ") + who + (same.size() == 2 ? " would both" : " would all") +
             " be written as " + outputs[i];
  }
  if (named.empty()) return "";
  return named + "; nothing was converted (give --keep-paths, or convert them into different folders)";
}

int DefaultJobs() { return png_codec::CpusGiven(); }

std::vector<Error> RunJobs(const std::vector<std::string>& inputs, int threads,
                           const std::function<Error(size_t index)>& job) {
  std::vector<Error> reasons(inputs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < inputs.size(); i = next++) {
      reasons[i] = Guarded([&] { return job(i); });
      // A job that threw names no file yet.
      if (reasons[i].Failed() && reasons[i].file.empty()) reasons[i].file = inputs[i];
      CountBatchFile(reasons[i].Failed());
    }
  };
  const size_t count = std::min<size_t>(threads > 0 ? static_cast<size_t>(threads) : 1, inputs.size());
  std::vector<std::thread> pool;
  // The calling thread works too: 8 threads for 3 inputs give a count of 3 and a pool of 2.
  for (size_t t = 1; t < count; ++t) pool.emplace_back(work);
  work();
  // The joins must come before reasons is read, since its slots are written without a lock.
  for (std::thread& t : pool) t.join();
  std::vector<Error> failures;
  for (const Error& reason : reasons) {
    if (reason.Failed()) failures.push_back(reason);
  }
  return failures;
}

}  // namespace bmpf_tool
