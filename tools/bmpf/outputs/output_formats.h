// The output formats of bmpf, in one table: the word --format takes, the
// module's code, the names that end in them, the depths each is written
// at and the one it gets by default. Saves, output names, messages and
// help all read it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace bmpf_tool {

// What a file written in a format is, as its name should say: icons and
// cursors share one layout, so either name fits either.
enum class OutputKind { kPng, kBitmap, kIcon };

struct OutputFormat {
  const char* word;                     // as --format takes it
  int32_t code;                         // the module's format code, 0 for PNG
  OutputKind kind;
  std::vector<const char*> extensions;  // names that ask for it, without the dot
  std::vector<int32_t> depths;          // --depth values it takes; none for PNG
  // Without --depth: the smallest palette depth from `leastDepth` up that
  // holds the colours, else `mostDepth`.
  int32_t leastDepth, mostDepth;
  const char* help;  // one line for --help
};

// Every output format, PNG first.
const std::vector<OutputFormat>& OutputFormats();

// The format of a module code (0: PNG); PNG's entry for a code no entry has.
const OutputFormat& OutputFormatOf(int32_t code);

// The module's format code for a --format word, or 0 (PNG, or no format).
int32_t SaveFormatFromWord(const std::string& word);

// The format an output name asks for by its extension (.bmp, .dib, .rle,
// .ico, .cur), or 0 when the extension names none of the module's.
int32_t SaveFormatFromName(const std::string& path);

// The extension of a name, lower case and without the dot; "" when none.
std::string NameExtension(const std::string& path);

// Every extension that names a format, in words: ".png, .bmp, ... or .cur";
// the second form those of one kind: ".bmp, .dib or .rle".
std::string ExtensionWords();
std::string ExtensionWords(OutputKind kind);

// The extension bmpf gives a file it names itself in `format` (0: PNG):
// ".png", ".bmp" for every bitmap, ".ico", ".cur".
std::string FormatExtension(int32_t format);

// True when the format takes that depth.
bool FormatTakesDepth(int32_t format, int32_t bitsPerPixel);

// The words refusing a depth the format does not take, naming the depths it
// does: "os2 takes depth 1, 4, 8 or 24, not 16".
std::string DepthRefusal(int32_t format, int32_t bitsPerPixel);

// The default depth for an image of `colours` colours (a count that may
// stop past 256): the smallest palette depth the format starts from that
// holds them, else its largest default (RLE takes 4 or 8 up to 256
// colours, then 24).
int32_t DepthForColours(int32_t format, size_t colours);

}  // namespace bmpf_tool
