// Text in JSON output.
#pragma once

#include <string>

namespace bmpf_tool {

// `s` as a JSON string literal: quotes, backslashes and control bytes
// escaped, well-formed UTF-8 as it is, and each byte that is not part of
// well-formed UTF-8 (a file name in another encoding) replaced by U+FFFD,
// so that the output is valid JSON for any name.
std::string JsonQuote(const std::string& s);

}  // namespace bmpf_tool
