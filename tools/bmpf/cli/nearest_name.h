// The known name nearest to a mistyped one, for "did you mean" in the
// message about an unknown option or command.
#pragma once

#include <string>
#include <vector>

namespace bmpf_tool {

// The name of `known` that `typed` begins, or else the one fewest edits
// (a letter added, dropped, changed or two swapped) away when that is
// close enough to be a slip; "" when none is.
std::string NearestName(const std::string& typed, const std::vector<std::string>& known);

}  // namespace bmpf_tool
