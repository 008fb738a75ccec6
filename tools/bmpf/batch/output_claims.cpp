/*
 * Works out, entry by entry, whether an earlier input of the batch already took the same output
 * name. See turns an input into its output path, puts the path's hash in claimed_ and queues a
 * verdict for each entry of this shard. TakeVerdict hands the verdicts out in that same order, so
 * it has to be called once for each own entry, after its See.
 */
#include "batch/output_claims.h"

namespace bmpf_tool {
namespace {

// FNV-1a, 64 bits: std::hash has 32 on this platform.
uint64_t Hash64(const std::string& s) {
  uint64_t h = 14695981039346656037ULL;
  for (const unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

}  // namespace

bool HashSet64::Insert(uint64_t hash) {
  if (hash == 0) hash = 1;
  // Growing first keeps a free slot, which ends the probing below. An empty table becomes 1024
  // slots, and the 769th hash doubles it (769 * 4 > 3072); sizes stay powers of two, as the mask
  // needs.
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  const size_t mask = slots_.size() - 1;
  // The low bits of FNV-1a mix poorly: the slot is taken from the high ones.
  for (size_t i = static_cast<size_t>(hash >> 32) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == hash) return false;
    if (slots_[i] == 0) {
      slots_[i] = hash;
      ++count_;
      return true;
    }
  }
}

void HashSet64::Grow() {
  std::vector<uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  old.swap(slots_);
  count_ = 0;
  for (const uint64_t hash : old) {
    if (hash != 0) Insert(hash);
  }
}

void OutputClaims::See(uint64_t position, const std::string& input, bool own) {
  ++seen_;
  std::string refusal;
  const std::string output = OutputPath(naming_, input, &refusal);
  // An entry refused for itself claims nothing; its refusal is its own.
  if (!refusal.empty()) {
    // Queued even here, or later verdicts would go to the wrong entries.
    if (own) verdicts_.push_back("");
    return;
  }
  const bool first = claimed_.Insert(Hash64(output));
  if (position < kWindowEntries) {
    windowInputs_.push_back(input);
    windowOutputs_.push_back(output);
  }
  if (!own) return;
  if (first) {
    verdicts_.push_back("");
    return;
  }
  const std::string bare = output.substr(0, output.size() - naming_.extension.size());
  const std::string as = everyPage_ ? "would write its pages as " + bare + "-N-WxH" + naming_.extension +
                                          ", as an earlier input of this batch does"
                                    : "would be written as " + output + ", as an earlier input of this batch is";
  verdicts_.push_back(as + " (--keep-paths keeps inputs of one name apart)");
}

std::string OutputClaims::TakeVerdict() {
  if (verdicts_.empty()) return "";
  std::string verdict = verdicts_.front();
  verdicts_.pop_front();
  return verdict;
}

}  // namespace bmpf_tool
