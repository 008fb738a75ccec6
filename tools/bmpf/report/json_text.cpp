#include "report/json_text.h"

#include <stdint.h>
#include <stdio.h>

namespace bmpf_tool {
namespace {

// The length of the well-formed UTF-8 sequence at p (of `left` bytes), 1
// to 4, or 0 when the bytes there are not one: a stray continuation byte,
// an overlong form, a surrogate, past U+10FFFF, or cut short.
size_t Utf8Length(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonQuote(const std::string& s) {
  std::string out = "\"";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = bytes[i];
    const size_t length = Utf8Length(bytes + i, s.size() - i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // Control characters are escaped, C1 ones (U+0080 to U+009F, two bytes
    // in UTF-8) too, so that a report shown on a terminal cannot drive it.
    const bool c1 = length == 2 && c == 0xC2 && bytes[i + 1] < 0xA0;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c1) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c1 ? bytes[i + 1] : c);
      out += buf;
    } else {
      out.append(s, i, length);
    }
    i += length;
  }
  return out + "\"";
}

}  // namespace bmpf_tool
