// Text in JSON output.
#pragma once

#include <string>

namespace bmpf_tool {

// `s` as a JSON string literal: quotes, backslashes and control bytes
// escaped, other bytes as they are.
std::string JsonQuote(const std::string& s);

}  // namespace bmpf_tool
