// bmpf convert: one page of a bitmap, icon or cursor file to PNG.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "commands.h"
#include "load_image.h"
#include "png_write.h"

namespace bmpf_tool {
namespace {

constexpr char kConvertHelp[] =
    "usage: bmpf convert IN OUT.png [--page N]\n"
    "\n"
    "Loads one page of a bitmap, icon or cursor file and writes it as an RGBA\n"
    "PNG; an icon's or cursor's mask becomes transparency. --page picks the\n"
    "image of an icon or cursor file, counted from 1 (default 1; pages past\n"
    "the last give the last).\n"
    "\n"
    "example:\n"
    "  bmpf convert app.ico app-48.png --page 3\n";

struct ConvertArgs {
  std::string in;
  std::string out;
  int32_t page = 1;
};

// Reads IN, OUT and --page N; "" on success, else what is wrong.
std::string ParseConvertArgs(const Args& args, ConvertArgs* out) {
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--page") {
      if (i + 1 >= args.size()) return "--page needs a number";
      char* end = nullptr;
      const long page = strtol(args[++i].c_str(), &end, 10);
      if (*end != '\0' || end == args[i].c_str() || page < -2147483647L || page > 2147483647L) {
        return "--page needs a number, not '" + args[i] + "'";
      }
      out->page = static_cast<int32_t>(page);
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return "give one input and one output file";
  out->in = files[0];
  out->out = files[1];
  return "";
}

bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

// Writes the image in the format the output name asks for.
std::string WriteImage(const std::string& path, const RgbaImage& image) {
  if (EndsWith(path, ".png")) return WritePngRgba(path, image.pixels.data(), image.width, image.height);
  return "cannot write this format (the name must end in .png)";
}

}  // namespace

int RunConvert(const Args& args) {
  if (WantsHelp(args)) {
    fputs(kConvertHelp, stdout);
    return kExitOk;
  }
  ConvertArgs parsed;
  const std::string usage = ParseConvertArgs(args, &parsed);
  if (!usage.empty()) {
    fprintf(stderr, "bmpf convert: %s\n%s", usage.c_str(), kConvertHelp);
    return kExitUsage;
  }
  RgbaImage image;
  std::string error = LoadRgba(parsed.in, parsed.page, &image);
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s: %s\n", parsed.in.c_str(), error.c_str());
    return kExitFailed;
  }
  error = WriteImage(parsed.out, image);
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s: %s\n", parsed.out.c_str(), error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace bmpf_tool
