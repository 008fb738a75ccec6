// Binary output is not written to a terminal, as compressors refuse to:
// the bytes would garble it and be lost.
#pragma once

#include <string>

namespace bmpf_tool {

// "" when the output `path` may be written, else the words refusing it:
// "-" while standard output is a terminal, unless `force` (--force).
std::string RefuseTerminal(const std::string& path, bool force);

}  // namespace bmpf_tool
