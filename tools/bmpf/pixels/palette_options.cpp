/*
 * Turns option words into choice structs. Each parser fills a local choice and copies it out only
 * on success, so a refused word leaves the caller's value as it was. Words are matched exactly,
 * capitals included.
 */
#include "pixels/palette_options.h"

#include <stdlib.h>

namespace bmpf_tool {
namespace {

const char kDitherWords[] = "--dither needs none, fs, fs=LEVEL (0 to 1), ordered or ordered=N (2, 4 or 8)";

// The text after "name=", or false when the word is not that form.
bool ValueAfter(const std::string& word, const std::string& name, std::string* value) {
  // The comparison takes in the equals sign, so a longer name sharing the prefix does not match.
  if (word.compare(0, name.size() + 1, name + "=") != 0) return false;
  *value = word.substr(name.size() + 1);
  return true;
}

// A level from 0 to 1 written as a decimal number.
bool ParseLevel(const std::string& text, float* level) {
  // Checked first because strtod would also take spaces, signs, exponents and "nan". What still
  // passes, such as "1.2.3" or ".", stops strtod early and is refused by the *end test.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double v = strtod(text.c_str(), &end);
  if (*end != '\0' || v < 0 || v > 1) return false;
  *level = static_cast<float>(v);
  return true;
}

}  // namespace

std::string ParseDither(const std::string& word, DitherChoice* out) {
  DitherChoice choice;
  std::string value;
  if (word == "none") {
    choice.kind = DitherKind::kNone;
  } else if (word == "fs" || ValueAfter(word, "fs", &value)) {
    choice.kind = DitherKind::kFs;
    // A bare "fs" keeps the default level of 1, while "fs=" yields empty text, which ParseLevel
    // refuses.
    if (word != "fs" && !ParseLevel(value, &choice.level)) return kDitherWords;
  } else if (word == "ordered" || ValueAfter(word, "ordered", &value)) {
    choice.kind = DitherKind::kOrdered;
    if (word != "ordered") {
      if (value != "2" && value != "4" && value != "8") return kDitherWords;
      choice.orderedSize = static_cast<uint32_t>(value[0] - '0');
    }
  } else {
    return kDitherWords;
  }
  *out = choice;
  return "";
}

std::string ParsePalette(const std::string& word, PaletteChoice* out) {
  if (word.empty()) return "--palette needs windows16, web or an image file";
  PaletteChoice choice;
  if (word == "windows16") {
    choice.kind = PaletteKind::kWindows16;
  } else if (word == "web") {
    choice.kind = PaletteKind::kWeb;
  } else {
    // The file is not opened here, so a misspelt name such as "Web" succeeds as a file name.
    choice.kind = PaletteKind::kFile;
    choice.file = word;
  }
  *out = choice;
  return "";
}

}  // namespace bmpf_tool
