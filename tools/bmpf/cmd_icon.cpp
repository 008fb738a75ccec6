// bmpf icon: builds a multi-page icon or cursor file from several images.
#include <stdio.h>

#include <string>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "load_image.h"
#include "png_read.h"
#include "save_output.h"

namespace bmpf_tool {

// Parses the command line into an IconArgs, then builds the output page by page inside a
// WriteInPlaceOf callback, which supplies the path to write to. Usage faults are found before any
// image is read and give the usage status; a failure while loading or saving stops the build at
// that image. The page descriptions gathered on the way are printed only after the whole write has
// succeeded.
const char kIconHelp[] =
    "usage: bmpf icon OUT IN... [--cursor] [--depth D | --depth D1,D2,...]\n"
    "\n"
    "Builds an icon (or with --cursor a cursor) file whose pages are the\n"
    "images IN, in order: PNGs, or bitmaps, icons and cursors (their first\n"
    "page). Each page is at most 255 x 255 pixels; transparent pixels (alpha\n"
    "0) go into the mask. Each page gets the smallest depth of 1, 4, 8 that\n"
    "holds its colours, else 24; --depth sets one depth for every page, or a\n"
    "comma-separated list one per page. OUT appears only when complete.\n"
    "\n"
    "example:\n"
    "  bmpf icon app.ico app-16.png app-32.png app-48.png --depth 8,8,24\n";

namespace {


struct IconArgs {
  std::string out;
  std::vector<std::string> inputs;
  std::vector<int32_t> depths;  // empty: each page's default; one: every page
  int32_t format = FMT_ICO;
};

// Reads "8" or "4,8,24"; false when a part is not a number.
bool ParseDepths(const std::string& text, std::vector<int32_t>* depths) {
  // The bound includes text.size() so that the empty part after a trailing comma still reaches
  // ParseNumber: "8," is read as "8" and then "".
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t d = 0;
    if (!ParseNumber(part, &d)) return false;
    // Parts are appended, so a second --depth extends the list of the first.
    depths->push_back(d);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Returns an empty string or the usage fault. Options may stand anywhere among the file names; the
// first plain name is the output and the rest are the images in page order.
std::string ParseIconArgs(const Args& args, IconArgs* out) {
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--cursor") {
      out->format = FMT_CUR;
    } else if (a == "--depth") {
      // The bounds test comes first, so ++i steps onto the value only when there is one.
      if (i + 1 >= args.size() || !ParseDepths(args[++i], &out->depths)) return "--depth needs D or D1,D2,...";
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else {
      files.push_back(a);
    }
  }
  if (files.size() < 2) return "give the output file and at least one image";
  out->out = files[0];
  out->inputs.assign(files.begin() + 1, files.end());
  // A single depth serves every image, so only longer lists must match: two depths for three
  // images are refused.
  if (out->depths.size() > 1 && out->depths.size() != out->inputs.size()) {
    return "--depth lists " + std::to_string(out->depths.size()) + " depths for " +
           std::to_string(out->inputs.size()) + " images";
  }
  // Depths are checked after the loop because --cursor may follow --depth and change the format
  // they are checked against.
  for (int32_t d : out->depths) {
    if (!FormatTakesDepth(out->format, d)) return "icons and cursors take depth 1, 4, 8 or 24, not " + std::to_string(d);
  }
  return "";
}

// Adds every image to the file being built, each as the next page.
std::string BuildIcon(const IconArgs& a, const std::string& path, std::vector<std::string>* pages) {
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    const std::string& in = a.inputs[i];
    RgbaImage image;
    std::string error = LooksLikePng(in) ? ReadPngRgba(in, &image) : LoadRgba(in, 1, &image);
    if (!error.empty()) return in + ": " + error;
    const int32_t depth = a.depths.empty() ? DefaultDepth(a.format, image) : a.depths.size() == 1 ? a.depths[0] : a.depths[i];
    // The first save passes 0 and later ones PAGEOPT_INSERT, so the images must be saved in order
    // to the same path.
    error = SaveRgba(path, image, a.format, depth, i == 0 ? 0 : PAGEOPT_INSERT, -1);
    if (!error.empty()) return in + ": " + error;
    pages->push_back(std::to_string(image.width) + " x " + std::to_string(image.height) + ", " +
                     std::to_string(depth) + " bits (" + in + ")");
  }
  return "";
}

}  // namespace

int RunIcon(const Args& args) {
  IconArgs parsed;
  const std::string usage = ParseIconArgs(args, &parsed);
  if (!usage.empty()) return UsageError("icon", usage);
  std::vector<std::string> pages;
  const std::string error =
      WriteInPlaceOf(parsed.out, [&](const std::string& temporary) { return BuildIcon(parsed, temporary, &pages); });
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", error.c_str());
    return kExitFailed;
  }
  printf("%s: %s of %zu page%s\n", parsed.out.c_str(), parsed.format == FMT_CUR ? "cursor" : "icon", pages.size(),
         pages.size() == 1 ? "" : "s");
  for (size_t i = 0; i < pages.size(); ++i) printf("  page %zu: %s\n", i + 1, pages[i].c_str());
  return kExitOk;
}

}  // namespace bmpf_tool
