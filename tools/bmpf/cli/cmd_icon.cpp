// bmpf icon: builds a multi-page icon or cursor file from several images,
// each page at its own size or at the sizes asked for.
#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "pixels/icon_sizes.h"
#include "read/describe.h"
#include "read/input_image.h"
#include "read/page_name.h"
#include "report/messages.h"
#include "write/icon_output.h"
#include "write/output_names.h"
#include "write/terminal_output.h"

namespace bmpf_tool {

const char kIconHelp[] =
    "usage: bmpf icon OUT IN... [--sizes S1,S2,...] [--cursor] [--hotspot X,Y]...\n"
    "                 [--depth D | --depth D1,D2,...] [--alpha-threshold N]\n"
    "                 [--png SIZES|all|none]\n"
    "\n"
    "Builds an icon (or with --cursor a cursor) file from the images IN: PNGs,\n"
    "or bitmaps, icons and cursors (their first page). Without --sizes every\n"
    "image is one page at its own size, in order. With --sizes every size S\n"
    "is one square page of S x S (1 to 256), made from the image closest in\n"
    "size at or above S (else the largest), resampled with a Mitchell filter\n"
    "in premultiplied alpha; an image that is not square keeps its shape,\n"
    "centred on transparency.\n"
    "\n"
    "Depth: a page whose image has partial transparency (alpha other than 0\n"
    "and 255) is written at 32 bits, blue, green, red and alpha, with an AND\n"
    "mask; any other page gets the smallest depth of 1, 4, 8 that holds its\n"
    "colours, else 24. --depth D (1, 4, 8, 24 or 32) sets one depth for every\n"
    "page, or a comma-separated list one per page. Pages of 1, 4, 8 and 24 bits\n"
    "have no alpha channel: there alpha below --alpha-threshold N (0 to 255,\n"
    "default 128) becomes transparent through the mask and the rest opaque.\n"
    "\n"
    "PNG: pages of 256 pixels are stored as PNG streams (RGBA) by default;\n"
    "--png 128,256 names the sizes to store as PNG, --png all or none.\n"
    "\n"
    "Cursors: --hotspot X,Y sets the hot spot of every page, or give it once per\n"
    "page; else (without --sizes) a page takes the hot spot in its image's name,\n"
    "NAME-N-WxH-hotspotX,Y.png as extract writes; the default is 0,0.\n"
    "OUT appears only when complete; it may be - for standard output (the\n"
    "summary then goes to standard error).\n"
    "\n"
    "examples:\n"
    "  bmpf icon favicon.ico logo.png --sizes 16,24,32,48,64,128,256\n"
    "  bmpf icon app.ico app-16.png app-32.png app-48.png --depth 8,8,24\n"
    "  bmpf icon pointer.cur arrow-32.png --cursor --hotspot 3,5\n";

namespace {

struct IconArgs {
  std::string out;
  std::vector<std::string> inputs;
  std::vector<uint32_t> sizes;    // empty: every input at its own size
  std::vector<int32_t> depths;    // empty: each page's default; one: every page
  std::vector<HotSpot> hotSpots;  // empty: 0,0; one: every page
  uint32_t alphaThreshold = 128;
  PngStorage png = PngStorage::kBySize;
  std::set<uint32_t> pngSizes;  // with png kAlways: only these sizes
  bool pngBySet = false;
  int32_t format = FMT_ICO;
};

// Reads "8" or "4,8,24"; false when a part is not a number.
bool ParseList(const std::string& text, std::vector<int32_t>* values) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t v = 0;
    if (!ParseNumber(part, &v)) return false;
    values->push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Reads the sizes of --sizes or --png: each 1 to 256.
bool ParseSizes(const std::string& text, std::vector<uint32_t>* sizes) {
  std::vector<int32_t> values;
  if (!ParseList(text, &values)) return false;
  for (int32_t v : values) {
    if (v < 1 || v > static_cast<int32_t>(kMaxIconSide)) return false;
    sizes->push_back(static_cast<uint32_t>(v));
  }
  return true;
}

std::string ParsePng(const std::string& text, IconArgs* out) {
  if (text == "all") {
    out->png = PngStorage::kAlways;
  } else if (text == "none") {
    out->png = PngStorage::kNever;
  } else {
    std::vector<uint32_t> sizes;
    if (!ParseSizes(text, &sizes)) return "--png needs sizes (1 to 256), all or none";
    out->pngSizes.insert(sizes.begin(), sizes.end());
    out->pngBySet = true;
  }
  return "";
}

std::string ParseIconArgs(const Args& args, IconArgs* out) {
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--") {
      files.insert(files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a == "--cursor") {
      out->format = FMT_CUR;
    } else if (a == "--depth") {
      if (!hasValue || !ParseList(args[++i], &out->depths)) return "--depth needs D or D1,D2,...";
    } else if (a == "--sizes") {
      if (!hasValue || !ParseSizes(args[++i], &out->sizes))
        return "--sizes needs sizes from 1 to 256, such as 16,32,48";
    } else if (a == "--hotspot") {
      HotSpot h;
      if (!hasValue || !ParseHotSpot(args[++i], &h)) return "--hotspot needs X,Y (0 to 65535)";
      out->hotSpots.push_back(h);
    } else if (a == "--alpha-threshold") {
      int32_t n = 0;
      if (!hasValue || !ParseNumber(args[++i], &n) || n < 0 || n > 255) return "--alpha-threshold needs 0 to 255";
      out->alphaThreshold = static_cast<uint32_t>(n);
    } else if (a == "--png") {
      if (!hasValue) return "--png needs sizes, all or none";
      const std::string error = ParsePng(args[++i], out);
      if (!error.empty()) return error;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else {
      files.push_back(a);
    }
  }
  if (files.size() < 2) return "give the output file and at least one image";
  out->out = files[0];
  out->inputs.assign(files.begin() + 1, files.end());
  const size_t pages = out->sizes.empty() ? out->inputs.size() : out->sizes.size();
  if (out->depths.size() > 1 && out->depths.size() != pages) {
    return "--depth lists " + std::to_string(out->depths.size()) + " depths for " + std::to_string(pages) + " pages";
  }
  for (int32_t d : out->depths) {
    if (d != 1 && d != 4 && d != 8 && d != 24 && d != 32) {
      return "icons and cursors take depth 1, 4, 8, 24 or 32, not " + std::to_string(d);
    }
  }
  if (!out->hotSpots.empty() && out->format != FMT_CUR) return "--hotspot is for cursors (add --cursor)";
  if (out->hotSpots.size() > 1 && out->hotSpots.size() != pages) {
    return "--hotspot given " + std::to_string(out->hotSpots.size()) + " times for " + std::to_string(pages) + " pages";
  }
  return "";
}

template <typename T>
const T* PerPage(const std::vector<T>& values, size_t page) {
  if (values.empty()) return nullptr;
  return values.size() == 1 ? &values[0] : &values[page];
}

// The options of page `index` (from 0) of side `side`.
IconPageOptions PageOptions(const IconArgs& a, size_t index, uint32_t side) {
  IconPageOptions o;
  if (const int32_t* d = PerPage(a.depths, index)) o.depth = *d;
  if (const HotSpot* h = PerPage(a.hotSpots, index)) {
    o.hotSpotGiven = true;
    o.hotSpot = *h;
  }
  o.alphaThreshold = a.alphaThreshold;
  o.png = a.pngBySet ? (a.pngSizes.count(side) ? PngStorage::kAlways : PngStorage::kNever) : a.png;
  return o;
}

std::string Describe(const WrittenPage& w, const std::string& source) {
  std::string line = std::to_string(w.width) + " x " + std::to_string(w.height) + ", " + DepthText(w.depth) +
                     (w.png ? ", PNG-stored" : "");
  if (w.cursor) line += ", hot spot " + std::to_string(w.hotSpot.x) + "," + std::to_string(w.hotSpot.y);
  return line + " (" + source + ")";
}

// Adds every page to the file being built, each as the next page.
std::string BuildIcon(const IconArgs& a, const std::string& path, std::vector<std::string>* pages) {
  std::vector<RgbaImage> images(a.inputs.size());
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    Input input;
    std::string error = input.Open(a.inputs[i]);
    if (error.empty()) error = LoadInputPage(input, 1, &images[i]);
    if (!error.empty()) return About(InputName(a.inputs[i]), error);
  }
  const size_t count = a.sizes.empty() ? images.size() : a.sizes.size();
  for (size_t i = 0; i < count; ++i) {
    RgbaImage sized;
    size_t source = i;
    if (!a.sizes.empty()) {
      source = PickSource(images, a.sizes[i]);
      const std::string error = FitSquare(images[source], a.sizes[i], &sized);
      if (!error.empty()) return a.inputs[source] + ": " + error;
    }
    const RgbaImage& image = a.sizes.empty() ? images[i] : sized;
    WrittenPage written;
    IconPageOptions options = PageOptions(a, i, std::max(image.width, image.height));
    // An image at its own size keeps the hot spot its name carries
    // (NAME-N-WxH-hotspotX,Y.png, as extract writes).
    if (a.sizes.empty()) options.inheritedGiven = HotSpotFromName(a.inputs[i], &options.inherited);
    const std::string error = WriteIconPage(path, a.format, image, options, i == 0 ? 0 : PAGEOPT_INSERT, -1, &written);
    if (!error.empty()) {
      return About(a.out, "page " + std::to_string(i + 1) + " (" + InputName(a.inputs[source]) + "): " + error);
    }
    pages->push_back(Describe(written, a.inputs[source]));
  }
  return "";
}

}  // namespace

int RunIcon(const Args& args) {
  IconArgs parsed;
  const std::string usage = ParseIconArgs(args, &parsed);
  if (!usage.empty()) return UsageError("icon", usage);
  const std::string nameError = CheckOutputName(parsed.out, parsed.format);
  if (!nameError.empty()) return ReportError(parsed.out, nameError);
  const std::string refused = RefuseTerminal(parsed.out);
  if (!refused.empty()) return ReportError("standard output", refused);
  bool skipped = false;
  const std::string outputError = CheckNewOutput(parsed.out, parsed.inputs, &skipped);
  if (!outputError.empty()) return ReportError(parsed.out == "-" ? "standard output" : parsed.out, outputError);
  if (skipped) {
    ReportSkipped(parsed.out);
    return kExitOk;
  }
  std::vector<std::string> pages;
  // BuildIcon's errors name their file; the others are about the output.
  bool built = false;
  const std::string error = WriteNewFile(parsed.out, [&](const std::string& temporary) {
    built = true;
    return BuildIcon(parsed, temporary, &pages);
  });
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", built ? error.c_str() : About(parsed.out, error).c_str());
    return kExitFailed;
  }
  // The summary goes to standard error when the file itself goes to standard output.
  const bool toStdout = parsed.out == "-";
  FILE* summary = toStdout ? stderr : stdout;
  fprintf(summary, "%s: %s of %zu page%s\n", toStdout ? "standard output" : parsed.out.c_str(),
          parsed.format == FMT_CUR ? "cursor" : "icon", pages.size(), pages.size() == 1 ? "" : "s");
  for (size_t i = 0; i < pages.size(); ++i) fprintf(summary, "  page %zu: %s\n", i + 1, pages[i].c_str());
  return kExitOk;
}

}  // namespace bmpf_tool
