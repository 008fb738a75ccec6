/*
 * Holds the table of output formats and answers questions about it: which format a code, word or
 * file name means, which extension to give, and which depths are allowed or chosen. Each lookup is
 * a linear search of the one table, so a new row reaches the messages and the name checks without
 * further changes. Code 0 is both PNG's own code and the answer for a word or name that matches
 * nothing, so callers cannot tell the two apart by the code alone.
 */
#include "outputs/output_formats.h"

#include <ctype.h>

#include "bmpfilter.h"

namespace bmpf_tool {

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. PNG must stay first, because OutputFormatOf falls back to the front entry.
const std::vector<OutputFormat>& OutputFormats() {
  // RLE compresses 4 and 8 bits and writes the other depths uncompressed
  // (past 256 colours, 24 bits keep them all); icons and cursors take 32
  // bits through the tool's own writer.
  static const std::vector<OutputFormat> formats = {
      {"png", 0, OutputKind::kPng, {"png"}, {}, 0, 0, "PNG (the default)"},
      {"bmp", FMT_BMP, OutputKind::kBitmap, {"bmp", "dib"}, {1, 4, 8, 16, 24, 32}, 1, 24,
       "Windows bitmap, uncompressed (or bit fields at 16 and 32)"},
      {"rle", FMT_BMP_RLE, OutputKind::kBitmap, {"rle"}, {1, 4, 8, 16, 24, 32}, 4, 24,
       "Windows bitmap, run-length compressed at 4 and 8 bits"},
      {"os2", FMT_OS2, OutputKind::kBitmap, {}, {1, 4, 8, 24}, 1, 24, "OS/2 1.x bitmap"},
      {"os2v2", FMT_OS2_V2, OutputKind::kBitmap, {}, {1, 4, 8, 24}, 1, 24, "OS/2 2.x bitmap"},
      {"ico", FMT_ICO, OutputKind::kIcon, {"ico"}, {1, 4, 8, 24, 32}, 1, 24, "Windows icon"},
      {"cur", FMT_CUR, OutputKind::kIcon, {"cur"}, {1, 4, 8, 24, 32}, 1, 24, "Windows cursor"},
  };
  return formats;
}

const OutputFormat& OutputFormatOf(int32_t code) {
  for (const OutputFormat& f : OutputFormats()) {
    if (f.code == code) return f;
  }
  return OutputFormats().front();
}

std::string NameExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "a.d/file" has no extension,
  // while "x.BMP" gives "bmp".
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, so a char that may be signed goes
  // through unsigned char first.
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext;
}

int32_t SaveFormatFromWord(const std::string& word) {
  std::string w = word;
  for (char& c : w) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const OutputFormat& f : OutputFormats()) {
    if (w == f.word) return f.code;
  }
  return 0;
}

// A name without an extension yields "", which equals no table entry and so gives 0.
int32_t SaveFormatFromName(const std::string& path) {
  const std::string ext = NameExtension(path);
  for (const OutputFormat& f : OutputFormats()) {
    for (const char* e : f.extensions) {
      if (ext == e) return f.code;
    }
  }
  return 0;
}

namespace {

// "a, b or c" of the words.
std::string Listed(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    // Only the last word is joined with "or": 1, 4, 8, 24 becomes "1, 4, 8 or 24".
    if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
    out += words[i];
  }
  return out;
}

}  // namespace

std::string ExtensionWords() {
  std::vector<std::string> words;
  for (const OutputFormat& f : OutputFormats()) {
    for (const char* e : f.extensions) words.push_back(std::string(".") + e);
  }
  return Listed(words);
}

std::string ExtensionWords(OutputKind kind) {
  std::vector<std::string> words;
  for (const OutputFormat& f : OutputFormats()) {
    if (f.kind != kind) continue;
    for (const char* e : f.extensions) words.push_back(std::string(".") + e);
  }
  return Listed(words);
}

std::string FormatExtension(int32_t format) {
  // The OS/2 entries have no extensions, so taking the front of their own list would be undefined;
  // going through the BMP entry avoids that.
  const OutputFormat& f = OutputFormatOf(format);
  // Every bitmap bmpf names itself is .bmp, the name every reader takes.
  const OutputFormat& named = f.kind == OutputKind::kBitmap ? OutputFormatOf(FMT_BMP) : f;
  return std::string(".") + named.extensions.front();
}

// PNG lists no depths, so this is false for any depth given with it.
bool FormatTakesDepth(int32_t format, int32_t bits) {
  for (int32_t d : OutputFormatOf(format).depths) {
    if (d == bits) return true;
  }
  return false;
}

std::string DepthRefusal(int32_t format, int32_t bits) {
  const OutputFormat& f = OutputFormatOf(format);
  std::vector<std::string> depths;
  for (int32_t d : f.depths) depths.push_back(std::to_string(d));
  return std::string(f.word) + " takes depth " + Listed(depths) + ", not " + std::to_string(bits);
}

int32_t DepthForColours(int32_t format, size_t colours) {
  const OutputFormat& f = OutputFormatOf(format);
  // Two colours fit in 1 bit, but RLE starts at 4 and so gets 4; 300 colours fit no palette depth
  // and get mostDepth.
  for (int32_t bits : {1, 4, 8}) {
    if (bits >= f.leastDepth && colours <= (size_t{1} << bits)) return bits;
  }
  return f.mostDepth;
}

}  // namespace bmpf_tool
