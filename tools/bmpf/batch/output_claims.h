// Which entry of a batch's whole list claims each output name, every
// shard's entries included: each worker sees every entry (it skips the
// others' shares), so each decides alike, and a batch's outcome does not
// depend on how many shards run it.
//   - The first window (the first kWindowEntries entries of the list, all
//     shards') is checked whole: two of its inputs of one output, or an
//     output that is one of its inputs, refuse the batch before anything
//     is written, in every shard.
//   - Past it, the first entry of an output name takes it, and a later one
//     fails alone.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "batch/output_paths.h"

namespace bmpf_tool {

constexpr uint64_t kWindowEntries = 4096;

// A set of 64-bit hashes in one table of slots, open addressing with
// linear probing, at most three quarters full: 11 to 21 bytes an entry
// (32 while the table doubles), where std::unordered_set took 38.
class HashSet64 {
 public:
  // True when `hash` was not in the set (and is now).
  bool Insert(uint64_t hash);

 private:
  void Grow();

  std::vector<uint64_t> slots_;  // 0: empty; a hash of 0 is kept as 1
  size_t count_ = 0;
};

class OutputClaims {
 public:
  // With `everyPage` (--page all) an input's name claims every page's
  // output (NAME-N-WxH), whatever pages it has.
  OutputClaims(const OutputNaming& naming, bool everyPage) : naming_(naming), everyPage_(everyPage) {}

  // Records the entry at `position` (the order of the whole list); for
  // an entry of this shard (`own`) also whether an earlier one claimed
  // its output, for TakeVerdict.
  void See(uint64_t position, const std::string& input, bool own);

  // Why the next of this shard's entries, in order, may not be converted
  // because an earlier entry of the list takes its output; "" when not.
  std::string TakeVerdict();

  // How many entries were seen, of every shard.
  uint64_t Seen() const { return seen_; }

  // The inputs and outputs of the first window, in order (entries whose
  // output is refused for itself left out).
  const std::vector<std::string>& WindowInputs() const { return windowInputs_; }
  const std::vector<std::string>& WindowOutputs() const { return windowOutputs_; }

 private:
  const OutputNaming& naming_;
  const bool everyPage_;
  // 64-bit hashes of the names claimed. Two names of one hash would make
  // the later entry fail; for a million entries the odds are about 1 in 30
  // million.
  HashSet64 claimed_;
  std::deque<std::string> verdicts_;
  std::vector<std::string> windowInputs_, windowOutputs_;
  uint64_t seen_ = 0;
};

}  // namespace bmpf_tool
