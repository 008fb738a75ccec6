#include "cli/output_claims.h"

namespace bmpf_tool {
namespace {

// FNV-1a, 64 bits: std::hash has 32 on this platform.
uint64_t Hash64(const std::string& s) {
  uint64_t h = 14695981039346656037ULL;
  for (const unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

}  // namespace

void OutputClaims::See(uint64_t position, const std::string& input, bool own) {
  ++seen_;
  std::string refusal;
  const std::string output = OutputPath(naming_, input, &refusal);
  // An entry refused for itself claims nothing; its refusal is its own.
  if (!refusal.empty()) {
    if (own) verdicts_.push_back("");
    return;
  }
  const bool first = claimed_.insert(Hash64(output)).second;
  if (position < kWindowEntries) {
    windowInputs_.push_back(input);
    windowOutputs_.push_back(output);
  }
  if (!own) return;
  verdicts_.push_back(first ? ""
                            : "would be written as " + output +
                                  ", as an earlier input of this batch is (--keep-paths keeps inputs of one name apart)");
}

std::string OutputClaims::TakeVerdict() {
  if (verdicts_.empty()) return "";
  std::string verdict = verdicts_.front();
  verdicts_.pop_front();
  return verdict;
}

}  // namespace bmpf_tool
