#include "cli/nearest_name.h"

#include <algorithm>

namespace bmpf_tool {
namespace {

// Edits from a to b: insertions, deletions, substitutions and swaps of
// two neighbours, each counting one.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& known) {
  // "--jo" is the start of "--jobs"; a bare "-" or "--" starts every name.
  if (typed.find_first_not_of('-') != std::string::npos) {
    for (const std::string& name : known) {
      if (name.size() > typed.size() && name.compare(0, typed.size(), typed) == 0) return name;
    }
  }
  // One letter is too little to guess from.
  const size_t letters = typed.size() - std::min(typed.find_first_not_of('-'), typed.size());
  if (letters < 2) return "";
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& name : known) {
    const size_t distance = EditDistance(typed, name);
    if (best.empty() || distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  // A slip: at most two edits, and no more than a third of the letters.
  return !best.empty() && bestDistance <= 2 && bestDistance * 3 <= std::max<size_t>(letters, 3) ? best : "";
}

}  // namespace bmpf_tool
