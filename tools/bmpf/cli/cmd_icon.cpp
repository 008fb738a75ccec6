// bmpf icon: builds a multi-page icon or cursor file from several images,
// each page at its own size or at the sizes asked for.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "pixels/icon_sizes.h"
#include "pixels/sharpen.h"
#include "report/module_words.h"
#include "read/input_image.h"
#include "read/page_name.h"
#include "read/svg_input.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "icons/icon_output.h"
#include "icons/icon_presets.h"
#include "icons/icon_sets.h"
#include "outputs/output_names.h"
#include "outputs/terminal_output.h"
#include "pixels/palette_options.h"
#include "save/bitmap_save.h"
#include "save/reduction.h"

namespace bmpf_tool {

const CommandText kIconText = {
    "OUT IN... [OPTIONS]",
    "Builds an icon file from the images IN: PNGs, SVGs, bitmaps, and icons\n"
    "and cursors, which give all their pages in order (--page N: page N of\n"
    "each input only). OUT ending in .cur, or --cursor, makes a cursor (icons and\n"
    "cursors share one layout: either name fits either, as for convert).\n"
    "Without --sizes every page of the inputs is one page at its own size and\n"
    "with its pixels, in order. With --sizes every size S is one square page of\n"
    "S x S (1 to 256), made from a raster page of exactly S x S, else drawn\n"
    "from the first SVG at S x S, else from the page of all inputs closest in\n"
    "size at or above S (else the largest), resampled with a Mitchell filter in\n"
    "premultiplied alpha; an image that is not square keeps its shape, centred\n"
    "on transparency. An SVG without --sizes is one page at its own size.\n"
    "--source S=FILE makes size S from FILE alone (its pages chosen by the same\n"
    "rule), such as a hand-drawn 16 x 16 picture beside a large logo.\n"
    "\n"
    "Sharpening: a page downscaled to 48 x 48 or less is sharpened (an unsharp\n"
    "mask in premultiplied alpha, amount 0.4); --sharpen=AMOUNT (0 to 10; 0 is\n"
    "none) sharpens every downscaled page by AMOUNT, --sharpen alone by 0.4.\n"
    "Pages drawn from an SVG or taken at their own size are not sharpened.\n"
    "\n"
    "Depth: a page whose image has partial transparency (alpha other than 0\n"
    "and 255) is written at 32 bits, blue, green, red and alpha, with an AND\n"
    "mask; any other page gets the smallest depth of 1, 4, 8 that holds its\n"
    "colours, else 24. Pages of 1, 4, 8 and 24 bits have no alpha channel:\n"
    "there alpha below --alpha-threshold becomes transparent through the mask\n"
    "and the rest opaque.\n"
    "\n"
    "Palette pages (1, 4, 8 bits) whose colours do not fit take a palette\n"
    "chosen for the page, or with --palette a fixed one: windows16 (the 16\n"
    "colours of the Windows VGA palette), web (the 216-colour web-safe cube)\n"
    "or FILE (the palette of that PNG or bitmap, or its colours if at most\n"
    "256). Transparent pixels need black: a palette without it gets it added\n"
    "where the depth has room, and is refused where it has not. With\n"
    "--palette and no --depth every page not PNG-stored takes the smallest\n"
    "depth that holds the palette. --dither says how colours the palette\n"
    "lacks are mapped: none (each pixel its nearest entry), fs\n"
    "(Floyd-Steinberg error diffusion; fs=LEVEL spreads that much of the\n"
    "error, 0 to 1, default 1) or ordered (a Bayer matrix, ordered=N for\n"
    "N x N, N 2, 4 or 8, default 8: a stable pattern). Default: none for\n"
    "pages of 32 pixels and below, where each pixel shows, fs for larger\n"
    "pages.\n"
    "\n"
    "PNG: pages of 256 pixels are stored as PNG streams (RGBA) by default.\n"
    "\n"
    "Presets: --preset NAME gives the sizes, page order and PNG pages a platform\n"
    "documents, in place of --sizes and --png:\n"
    "  web       16, 32, 48 (favicon.ico), no PNG pages\n"
    "  windows   16, 20, 24, 30, 32, 36, 40, 48, 60, 64, 72, 80, 96, 256 (PNG)\n"
    "  electron  16, 24, 32, 48, 64, 128, 256 (PNG)\n"
    "  tauri     32 first, then 16, 24, 48, 64, 256 (PNG)\n"
    "  android   OUT is a folder: res/mipmap-mdpi to -xxxhdpi/ic_launcher.png\n"
    "            (48 to 192) and play-store-512.png\n"
    "--web DIR (no OUT: every file named is an image) writes a site's icons\n"
    "into DIR: favicon.ico (16, 32, 48), icon.svg (a copy of the first SVG\n"
    "input, if any), apple-touch-icon.png (180, opaque on --background,\n"
    "default #ffffff, the logo padded), icon-192.png, icon-512.png,\n"
    "icon-maskable-512.png (opaque, the logo inside the safe circle) and\n"
    "site.webmanifest, then prints the lines for each page's head. Existing\n"
    "files are replaced only with --force.\n"
    "\n"
    "Cursors: without --hotspot, a page taken at its own size from a cursor\n"
    "keeps its hot spot, one from an image named NAME-N-WxH-hotspotX,Y.png (as\n"
    "extract writes) takes that one, and the others get 0,0.\n"
    "\n"
    "OUT appears only when complete; it may be - for standard output (the\n"
    "summary then goes to standard error). An existing OUT is replaced only\n"
    "with --force; 'bmpf convert IMAGE OUT --insert' adds pages to it instead.",
    "bmpf icon favicon.ico logo.png --sizes 16,24,32,48,64,128,256\n"
    "bmpf icon app.ico app-16.png app-32.png app-48.png --depth 8,8,24\n"
    "bmpf icon pointer.cur arrow-32.png --hotspot 3,5\n"
    "bmpf icon app.ico logo.svg --sizes 16,32,256 --source 16=logo-16.png\n"
    "bmpf icon app.ico logo.svg --preset windows\n"
    "bmpf icon --web public/ logo.svg --background '#1b1b3a'\n"
    "bmpf icon new.ico old.ico               # every page of old.ico, compactly"};

namespace {

struct IconArgs {
  Switches switches;  // the common ones
  std::string out;
  std::vector<std::string> inputs;
  std::vector<uint32_t> sizes;    // empty: every input at its own size
  std::vector<int32_t> depths;    // empty: each page's default; one: every page
  std::vector<HotSpot> hotSpots;  // empty: 0,0; one: every page
  uint32_t alphaThreshold = 128;
  PngStorage png = PngStorage::kBySize;
  std::set<uint32_t> pngSizes;  // with png kAlways: only these sizes
  bool pngBySet = false;
  bool cursorGiven = false;  // --cursor
  int32_t page = 0;          // --page N: that page of every input; 0: all pages
  int32_t format = FMT_ICO;
  Reduction reduction;  // --dither, --palette
  // --source S=FILE: the images a size is made from, in place of the inputs.
  std::vector<std::pair<uint32_t, std::string>> sizeSources;
  // --sharpen[=AMOUNT]: every downscaled page; else kDefaultSharpen for
  // those of kSharpenUpTo and below.
  bool sharpenGiven = false;
  double sharpen = kDefaultSharpen;
  const IconPreset* preset = nullptr;  // --preset NAME
  std::string webDir;                  // --web DIR: the web set, no icon file
  Rgb background;                      // --background of the web set's opaque icons
  bool backgroundGiven = false;
};

// Every image the icon reads: the inputs, then the --source files.
std::vector<std::string> AllInputs(const IconArgs& a) {
  std::vector<std::string> all = a.inputs;
  for (const auto& s : a.sizeSources) all.push_back(s.second);
  return all;
}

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

// The first size a list gives twice, or 0.
uint32_t RepeatedSize(const std::vector<uint32_t>& sizes) {
  std::set<uint32_t> seen;
  for (const uint32_t s : sizes) {
    if (!seen.insert(s).second) return s;
  }
  return 0;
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

// Reads --source's S=FILE; "" or what is wrong.
std::string ParseSizeSource(const std::string& text, IconArgs* out) {
  const size_t equals = text.find('=');
  std::vector<uint32_t> size;
  if (equals == std::string::npos || equals + 1 == text.size() || !ParseSizes(text.substr(0, equals), &size) ||
      size.size() != 1) {
    return "--source needs SIZE=FILE, such as 16=logo-16.png";
  }
  for (const auto& s : out->sizeSources) {
    if (s.first == size[0]) return "--source gives size " + std::to_string(size[0]) + " twice";
  }
  out->sizeSources.emplace_back(size[0], text.substr(equals + 1));
  return "";
}

// Reads --background's #RRGGBB (the # optional); false when it is not one.
bool ParseColour(const std::string& text, Rgb* out) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long v = strtoul(hex.c_str(), nullptr, 16);
  out->red = static_cast<uint8_t>(v >> 16);
  out->green = static_cast<uint8_t>(v >> 8);
  out->blue = static_cast<uint8_t>(v);
  return true;
}

// Sets the sizes, PNG pages and page order of --preset, or says why not.
std::string ApplyPreset(IconArgs* out) {
  if (!out->preset) return "";
  if (!out->sizes.empty()) return "give --preset or --sizes, not both";
  if (!out->webDir.empty()) return "--web writes the web set itself; --preset is for an icon file";
  out->sizes = out->preset->sizes;
  if (!out->pngBySet && out->png == PngStorage::kBySize) {
    out->pngSizes.insert(out->preset->pngSizes.begin(), out->preset->pngSizes.end());
    out->pngBySet = true;
  }
  return "";
}

// Reads --sharpen's AMOUNT (0 to 10; none: kDefaultSharpen).
std::string ParseSharpen(const OptionValue& option, IconArgs* out) {
  out->sharpenGiven = true;
  if (option.text.empty()) return "";
  char* end = nullptr;
  const double amount = strtod(option.text.c_str(), &end);
  const char first = option.text[0];
  if (*end != 0 || !(first == '.' || isdigit(static_cast<unsigned char>(first))) || !(amount >= 0 && amount <= 10)) {
    return "--sharpen takes an amount from 0 to 10 (--sharpen=AMOUNT)";
  }
  out->sharpen = amount;
  return "";
}

// What the command line gave icon.
struct IconValues {
  bool cursor = false;
  OptionValue page, depth, sizes, alphaThreshold, png, dither, palette, sharpen, preset, web, background;
  std::vector<std::string> hotSpots, sources;
  Args files;
};

std::string ParseIconArgs(const IconValues& v, IconArgs* out) {
  out->cursorGiven = v.cursor;
  if (v.page.given && (!ParseNumber(v.page.text, &out->page) || out->page < 1)) {
    return "--page needs a number, 1 or more";
  }
  if (v.depth.given && !ParseList(v.depth.text, &out->depths)) return "--depth needs D or D1,D2,...";
  if (v.sizes.given) {
    if (!ParseSizes(v.sizes.text, &out->sizes)) return "--sizes needs sizes from 1 to 256, such as 16,32,48";
    if (const uint32_t twice = RepeatedSize(out->sizes)) return "--sizes lists " + std::to_string(twice) + " twice";
  }
  for (const std::string& text : v.hotSpots) {
    HotSpot h;
    if (!ParseHotSpot(text, &h)) return "--hotspot needs X,Y (0 to 65535)";
    out->hotSpots.push_back(h);
  }
  if (v.alphaThreshold.given) {
    int32_t n = 0;
    if (!ParseNumber(v.alphaThreshold.text, &n) || n < 0 || n > 255) return "--alpha-threshold needs 0 to 255";
    out->alphaThreshold = static_cast<uint32_t>(n);
  }
  if (v.png.given) {
    const std::string error = ParsePng(v.png.text, out);
    if (!error.empty()) return error;
  }
  if (v.dither.given) {
    const std::string error = ParseDither(v.dither.text, &out->reduction.dither);
    if (!error.empty()) return error;
  }
  if (v.palette.given) {
    const std::string error = ParsePalette(v.palette.text, &out->reduction.palette);
    if (!error.empty()) return error;
  }
  for (const std::string& text : v.sources) {
    const std::string error = ParseSizeSource(text, out);
    if (!error.empty()) return error;
  }
  if (v.sharpen.given) {
    const std::string error = ParseSharpen(v.sharpen, out);
    if (!error.empty()) return error;
  }
  if (v.preset.given && !(out->preset = FindPreset(v.preset.text))) return "--preset needs " + PresetNames();
  if (v.web.given) {
    if (v.web.text.empty()) return "--web needs a folder";
    out->webDir = v.web.text;
  }
  if (v.background.given) {
    if (!ParseColour(v.background.text, &out->background)) return "--background needs a colour #RRGGBB";
    out->backgroundGiven = true;
  }
  const Args& files = v.files;
  if (!out->webDir.empty()) {
    // The web set: every file named is an input, made at the set's sizes.
    if (files.empty()) return "give at least one image for the web set";
    if (!out->sizes.empty() || out->cursorGiven || !out->depths.empty() || !out->hotSpots.empty() || out->page ||
        out->pngBySet || out->png != PngStorage::kBySize) {
      return "--web makes its own sizes and pages; give only images, --source, --sharpen and --background";
    }
    out->inputs = files;
  } else {
    if (out->backgroundGiven) return "--background goes with --web";
    if (files.size() < 2) return "give the output file and at least one image";
    out->out = files[0];
    out->inputs.assign(files.begin() + 1, files.end());
  }
  const std::string preset = ApplyPreset(out);
  if (!preset.empty()) return preset;
  const bool stdinPalette = out->reduction.palette.kind == PaletteKind::kFile && out->reduction.palette.file == "-";
  if (stdinPalette && std::find(out->inputs.begin(), out->inputs.end(), "-") != out->inputs.end()) {
    return "standard input is the palette (--palette -); it cannot also be an input";
  }
  // The kind follows the name, as for convert; --cursor makes a cursor of any other name.
  out->format = out->cursorGiven || SaveFormatFromName(out->out) == FMT_CUR ? FMT_CUR : FMT_ICO;
  for (int32_t d : out->depths) {
    if (d != 1 && d != 4 && d != 8 && d != 24 && d != 32) {
      return "icons and cursors take depth 1, 4, 8, 24 or 32, not " + std::to_string(d);
    }
  }
  if (!out->hotSpots.empty() && out->format != FMT_CUR) {
    return "--hotspot is for cursors (name OUT .cur, or give --cursor)";
  }
  for (const auto& s : out->sizeSources) {
    if (out->webDir.empty() && std::find(out->sizes.begin(), out->sizes.end(), s.first) == out->sizes.end()) {
      return "--source " + std::to_string(s.first) + "=" + s.second + " names a size --sizes does not list";
    }
  }
  if (out->sharpenGiven && out->sizes.empty() && out->webDir.empty()) {
    return "--sharpen goes with --sizes (it sharpens downscaled pages)";
  }
  return "";
}

// "1 page", "3 pages".
std::string PageCount(size_t pages) { return std::to_string(pages) + (pages == 1 ? " page" : " pages"); }

// "" when the --depth and --hotspot lists, where they give one value a
// page, give one for each of the `pages` output pages.
std::string CheckPerPageLists(const IconArgs& a, size_t pages) {
  if (a.depths.size() > 1 && a.depths.size() != pages) {
    return "--depth lists " + std::to_string(a.depths.size()) + " depths for " + PageCount(pages);
  }
  if (a.hotSpots.size() > 1 && a.hotSpots.size() != pages) {
    return "--hotspot given " + std::to_string(a.hotSpots.size()) + " times for " + PageCount(pages);
  }
  return "";
}

// Why the output may not be written under its name, before any work: a
// name of another format.
std::string CheckOutput(const IconArgs& a) { return CheckOutputName(a.out, a.format); }

// One page an input gives: a PNG or bitmap gives one, an icon or cursor
// each of its pages.
struct SourcePage {
  size_t input = 0;
  uint32_t forSize = 0;  // the only size it makes (--source), 0: any
  int32_t page = 1;  // from 1
  std::string name;  // as the summary names it: "a.png", "old.ico page 3"
  bool hasHotSpot = false;
  HotSpot hotSpot;  // of a cursor's page
};

// Every page of every input in order (`only`: just that page of each);
// those of input i make only size forSize[i] when it is not 0. The error,
// about the input, if any.
Error ListSourcePages(const std::vector<Input>& inputs, const std::vector<uint32_t>& forSize, int32_t only,
                      std::vector<SourcePage>* pages) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string why;
    const int32_t count = CountInputPages(inputs[i], &why);
    if (count == 0) return {inputs[i].MessageName(), why};
    if (only) why = CheckPage(only, count, false);
    if (!why.empty()) return {inputs[i].MessageName(), why};
    const IconDirectory& dir = inputs[i].Directory();
    for (int32_t page = only ? only : 1; page <= (only ? only : count); ++page) {
      SourcePage source;
      source.input = i;
      source.forSize = forSize[i];
      source.page = page;
      source.name = inputs[i].MessageName();
      if (!dir.entries.empty()) source.name += " page " + std::to_string(page);
      // A cursor's page has its hot spot; an image may carry one in its name.
      source.hasHotSpot = CursorHotSpot(dir, page, &source.hotSpot) ||
                          (dir.entries.empty() && HotSpotFromName(inputs[i].Name(), &source.hotSpot));
      pages->push_back(source);
    }
  }
  return {};
}

// The error of a source page, about its input and, in an icon or cursor, the page.
Error AboutSource(const Input& input, const SourcePage& source, const std::string& error) {
  const bool paged = !input.Directory().entries.empty();
  return {input.MessageName(), paged ? "page " + std::to_string(source.page) + ": " + error : error};
}

Error LoadSourcePage(const IconArgs& a, const std::vector<Input>& inputs, const SourcePage& source, RgbaImage* image) {
  const std::string error = LoadInputPage(inputs[source.input], source.page, a.switches, image);
  return error.empty() ? Error{} : AboutSource(inputs[source.input], source, error);
}

// The size of every source page, read without loading it.
Error DescribeSourcePages(const std::vector<Input>& inputs, const std::vector<SourcePage>& sources,
                          std::vector<ImageSize>* sizes) {
  for (const SourcePage& source : sources) {
    ImageSize size;
    int32_t bits = 0;
    const std::string error = DescribeInputPage(inputs[source.input], source.page, &size.width, &size.height, &bits);
    if (!error.empty()) return AboutSource(inputs[source.input], source, error);
    size.scalable = inputs[source.input].IsSvg();
    sizes->push_back(size);
  }
  return {};
}

template <typename T>
const T* PerPage(const std::vector<T>& values, size_t page) {
  if (values.empty()) return nullptr;
  return values.size() == 1 ? &values[0] : &values[page];
}

// The options of page `index` (from 0) of side `side`; `kept`, when given,
// is the hot spot of the cursor page it is made from.
IconPageOptions PageOptions(const IconArgs& a, size_t index, uint32_t side, const HotSpot* kept) {
  IconPageOptions o;
  o.strict = a.switches.strict;
  if (const int32_t* d = PerPage(a.depths, index)) o.depth = *d;
  if (const HotSpot* h = PerPage(a.hotSpots, index)) {
    o.hotSpotGiven = true;
    o.hotSpot = *h;
  }
  if (kept) {
    o.inheritedGiven = true;
    o.inherited = *kept;
  }
  o.alphaThreshold = a.alphaThreshold;
  o.reduction = a.reduction;
  o.png = a.pngBySet ? (a.pngSizes.count(side) ? PngStorage::kAlways : PngStorage::kNever) : a.png;
  return o;
}

std::string Describe(const WrittenPage& w, const std::string& source) {
  std::string line = std::to_string(w.width) + " x " + std::to_string(w.height) + ", " + DepthText(w.depth) +
                     (w.png ? ", PNG-stored" : "");
  if (w.cursor) line += ", hot spot " + std::to_string(w.hotSpot.x) + "," + std::to_string(w.hotSpot.y);
  return line + " (" + source + ")";
}

// The pages of the file being built, encoded, and their summary lines.
struct BuiltPages {
  std::vector<NewIconPage> encoded;
  std::vector<std::string> lines;
};

// Encodes `image`, made from `source`, as page `index` (from 0) of the file
// being built at `path`, and adds its summary line. A page that is its
// cursor source at its own size (`ownSize`) keeps that page's hot spot.
Error AddPage(const IconArgs& a, const std::string& path, size_t index, const RgbaImage& image,
              const SourcePage& source, bool ownSize, BuiltPages* built) {
  const HotSpot* kept = ownSize && source.hasHotSpot ? &source.hotSpot : nullptr;
  const IconPageOptions options = PageOptions(a, index, std::max(image.width, image.height), kept);
  NewIconPage page;
  WrittenPage written;
  const std::string error = EncodeNewIconPage(path, a.format, image, options, &page, &written);
  if (!error.empty()) return {a.out, "page " + std::to_string(index + 1) + " (" + source.name + "): " + error};
  if (!written.lost.empty())
    ReportWarning(a.switches, a.out, "page " + std::to_string(index + 1) + ": " + written.lost);
  built->encoded.push_back(std::move(page));
  built->lines.push_back(Describe(written, source.name));
  return {};
}

// Lays out and writes the encoded pages as the file at `path`, at once.
Error WritePages(const IconArgs& a, const std::string& path, const BuiltPages& built) {
  const uint32_t type = a.format == FMT_CUR ? kIconTypeCursor : kIconTypeIcon;
  return {a.out, WriteIconFile(path, type, built.encoded)};
}

// Why source page `index` (from 0) cannot be a page at its own size, from
// its header alone, worded as the page's write would word it; none when it
// may be, or when its header cannot be read (the load then says why).
Error RefuseLargeSource(const IconArgs& a, const std::vector<Input>& inputs, const SourcePage& source, size_t index) {
  uint32_t width = 0, height = 0;
  int32_t bits = 0;
  if (!DescribeInputPage(inputs[source.input], source.page, &width, &height, &bits).empty()) return {};
  const std::string error = CheckIconPageSize(width, height);
  if (error.empty()) return {};
  return {a.out, "page " + std::to_string(index + 1) + " (" + source.name + "): " + error};
}

// Every source page as a page at its own size, loaded and encoded one at a
// time, then written together.
Error BuildFromPages(const IconArgs& a, const std::vector<Input>& inputs, const std::vector<SourcePage>& sources,
                     const std::string& path, BuiltPages* built) {
  for (size_t i = 0; i < sources.size(); ++i) {
    RgbaImage image;
    Error error = RefuseLargeSource(a, inputs, sources[i], i);
    if (!error.Failed()) error = LoadSourcePage(a, inputs, sources[i], &image);
    if (!error.Failed()) error = AddPage(a, path, i, image, sources[i], true, built);
    if (error.Failed()) return error;
  }
  return WritePages(a, path, *built);
}

// The source page to make a side x side page from: PickSource among the
// pages --source gives that size, else among the inputs' pages.
size_t PickSizeSource(const std::vector<SourcePage>& sources, const std::vector<ImageSize>& sizes, uint32_t side) {
  std::vector<size_t> index;
  std::vector<ImageSize> candidates;
  for (const uint32_t want : {side, 0u}) {
    for (size_t i = 0; i < sources.size(); ++i) {
      if (sources[i].forSize != want) continue;
      index.push_back(i);
      candidates.push_back(sizes[i]);
    }
    if (!index.empty()) break;
  }
  return index[PickSource(candidates, side)];
}

// How much a page of `side` resampled down from `from` is sharpened.
double SharpenAmount(const IconArgs& a, uint32_t side, uint32_t from) {
  if (from <= side) return 0;
  return a.sharpenGiven ? a.sharpen : DefaultSharpenAmount(side, from);
}

// Makes pages of any size from the source pages: each from the one
// PickSizeSource chooses, drawn when it is a vector, else resampled and
// sharpened as SharpenAmount says; a raster is loaded once, when first chosen.
class SizedPages {
 public:
  SizedPages(const IconArgs& a, const std::vector<Input>& inputs, const std::vector<SourcePage>& sources)
      : a_(a), inputs_(inputs), sources_(sources) {}

  // Reads the size of every source page; the error, if any.
  Error Describe() { return DescribeSourcePages(inputs_, sources_, &sizes_); }

  // The side x side page (`what` names it in a warning, `file` is the file
  // it goes into) into *out, the source page chosen in *pick and whether
  // that page is of that very size (its own) in *ownSize. The error, if any.
  Error Make(uint32_t side, const std::string& what, const std::string& file, RgbaImage* out, size_t* pick,
             bool* ownSize) {
    *pick = PickSizeSource(sources_, sizes_, side);
    *ownSize = false;
    const SourcePage& source = sources_[*pick];
    const ImageSize& size = sizes_[*pick];
    // A vector source is drawn at each size, not resampled.
    if (size.scalable) {
      const std::string error = LoadInputSvg(inputs_[source.input], side, side, out);
      return error.empty() ? Error{} : AboutSource(inputs_[source.input], source, error);
    }
    if (!loaded_.count(*pick)) {
      const Error error = LoadSourcePage(a_, inputs_, source, &loaded_[*pick]);
      if (error.Failed()) return error;
    }
    // No source is as large: the page is enlarged, which --strict refuses.
    if (std::max(size.width, size.height) < side) {
      const std::string words = std::to_string(side);
      const std::string refused =
          WarnOfLoss(a_.switches, file,
                     what + ", " + words + " x " + words + ", is enlarged from " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " (" + source.name + ")");
      if (!refused.empty()) return {file, refused};
    }
    const RgbaImage& image = loaded_[*pick];
    const std::string unfitted = FitSquare(image, side, out);
    if (!unfitted.empty()) return {source.name, unfitted};
    SharpenRgba(out, SharpenAmount(a_, side, std::max(image.width, image.height)));
    *ownSize = image.width == side && image.height == side;
    return {};
  }

  const SourcePage& Source(size_t pick) const { return sources_[pick]; }

 private:
  const IconArgs& a_;
  const std::vector<Input>& inputs_;
  const std::vector<SourcePage>& sources_;
  std::vector<ImageSize> sizes_;
  std::map<size_t, RgbaImage> loaded_;
};

// One page for every size of --sizes, in order, as SizedPages makes them,
// then written together.
Error BuildFromSizes(const IconArgs& a, const std::vector<Input>& inputs, const std::vector<SourcePage>& sources,
                     const std::string& path, BuiltPages* built) {
  SizedPages made(a, inputs, sources);
  Error error = made.Describe();
  if (error.Failed()) return error;
  for (size_t i = 0; i < a.sizes.size(); ++i) {
    RgbaImage page;
    size_t pick = 0;
    bool ownSize = false;
    error = made.Make(a.sizes[i], "page " + std::to_string(i + 1), a.out, &page, &pick, &ownSize);
    if (!error.Failed()) error = AddPage(a, path, i, page, made.Source(pick), ownSize, built);
    if (error.Failed()) return error;
  }
  return WritePages(a, path, *built);
}

// Opens every input and lists its pages; the error, about the input, if any.
Error OpenInputs(const IconArgs& a, std::vector<Input>* inputs, std::vector<SourcePage>* sources) {
  const std::vector<std::string> names = AllInputs(a);
  std::vector<uint32_t> forSize(a.inputs.size(), 0);
  for (const auto& s : a.sizeSources) forSize.push_back(s.first);
  inputs->resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string error = (*inputs)[i].Open(names[i]);
    if (!error.empty()) return {InputName(names[i]), error};
  }
  return ListSourcePages(*inputs, forSize, a.page, sources);
}

// The whole of the SVG source a set is drawn from (the first SVG input), or "".
std::string SvgSource(const std::vector<Input>& inputs, const std::vector<SourcePage>& sources) {
  for (const SourcePage& source : sources) {
    const Input& input = inputs[source.input];
    if (source.forSize != 0 || !input.IsSvg() || input.Bytes().Size() > kMaxSvgBytes) continue;
    std::string bytes(static_cast<size_t>(input.Bytes().Size()), '\0');
    return input.Bytes().ReadAt(0, &bytes[0], bytes.size()) ? bytes : "";
  }
  return "";
}

// Writes the web set (--web DIR) or the files of a folder preset (OUT is
// the folder); prints each file written and, for the web, the lines for
// the page's head. The exit status.
int RunIconSet(const IconArgs& a) {
  std::vector<Input> inputs;
  std::vector<SourcePage> sources;
  Error error = OpenInputs(a, &inputs, &sources);
  SizedPages made(a, inputs, sources);
  if (!error.Failed()) error = made.Describe();
  if (error.Failed()) return ReportError(error);
  // The set's writers take the words of a page that cannot be made.
  const LogoMaker make = [&](uint32_t side, const std::string& file, RgbaImage* out) {
    size_t pick = 0;
    bool ownSize = false;
    return made
        .Make(side, "the " + std::to_string(side) + " x " + std::to_string(side) + " image", file, out, &pick, &ownSize)
        .Text();
  };
  std::vector<std::string> files;
  std::string html, unwritten;
  if (!a.webDir.empty()) {
    WebSetOptions options;
    options.dir = a.webDir;
    options.background = a.background;
    options.svg = SvgSource(inputs, sources);
    options.force = a.switches.force;
    options.strict = a.switches.strict;
    unwritten = WriteWebSet(options, make, &files, &html);
  } else {
    unwritten = WriteAndroidSet(a.out, a.switches.force, make, &files);
  }
  for (const std::string& file : files) printf("%s\n", file.c_str());
  if (!unwritten.empty()) {
    PrintLine(unwritten);
    return kExitFailed;
  }
  if (!html.empty()) printf("\nAdd to each page's <head>:\n%s", html.c_str());
  return kExitOk;
}

int RunIcon(const IconValues& values, const Switches& switches) {
  IconArgs parsed;
  std::string usage = ParseIconArgs(values, &parsed);
  if (!usage.empty()) return UsageError("icon", usage);
  parsed.switches = switches;
  if (!parsed.webDir.empty() || (parsed.preset && parsed.preset->folder)) return RunIconSet(parsed);
  std::string error = CheckOutput(parsed);
  if (!error.empty()) return ReportError({parsed.out, error});
  error = RefuseTerminal(parsed.out, switches.force);
  if (!error.empty()) return ReportError({"standard output", error});
  bool skipped = false;
  error = CheckNewOutput(parsed.out, AllInputs(parsed), switches.noClobber, &skipped);
  if (!error.empty()) return ReportError({parsed.out == "-" ? "standard output" : parsed.out, error});
  if (skipped) {
    ReportSkipped(parsed.out);
    return kExitOk;
  }
  // An icon is built anew: pages are added to an existing one with --insert.
  if (!switches.force && ReplacesFile(parsed.out)) {
    return ReportError(
        {parsed.out, "exists (give --force to replace it, or add pages with 'bmpf convert IMAGE OUT --insert')"});
  }
  const Error unread = LoadPalette(switches, &parsed.reduction);
  if (unread.Failed()) return ReportError(unread);
  std::vector<Input> inputs;
  std::vector<SourcePage> sources;
  const Error unopened = OpenInputs(parsed, &inputs, &sources);
  if (unopened.Failed()) return ReportError(unopened);
  usage = CheckPerPageLists(parsed, parsed.sizes.empty() ? sources.size() : parsed.sizes.size());
  if (!usage.empty()) return UsageError("icon", usage);
  BuiltPages builtPages;
  const std::vector<std::string>& pages = builtPages.lines;
  // The builders' errors are about their file; the others about the output.
  Error unbuilt;
  error = WriteNewFile(parsed.out, [&](const std::string& temporary) {
    unbuilt = parsed.sizes.empty() ? BuildFromPages(parsed, inputs, sources, temporary, &builtPages)
                                   : BuildFromSizes(parsed, inputs, sources, temporary, &builtPages);
    return unbuilt.Text();
  });
  if (!error.empty()) return ReportError(unbuilt.Failed() ? unbuilt : Error{parsed.out, error});
  // The summary goes to standard error when the file itself goes to standard output.
  const bool toStdout = parsed.out == "-";
  std::string summary = (toStdout ? "standard output" : Printable(parsed.out)) + ": " +
                        (parsed.format == FMT_CUR ? "cursor" : "icon") + " of " + std::to_string(pages.size()) +
                        (pages.size() == 1 ? " page\n" : " pages\n");
  for (size_t i = 0; i < pages.size(); ++i) summary += "  page " + std::to_string(i + 1) + ": " + pages[i] + "\n";
  PrintSummary(summary, toStdout);
  return kExitOk;
}

}  // namespace

CommandRun DefineIcon(CLI::App* app) {
  auto v = std::make_shared<IconValues>();
  AddValue(app, "--sizes", "S1,S2,...", &v->sizes, "make one square page of each size S (1 to 256)");
  AddFlag(app, "--cursor", &v->cursor, "make a cursor, whatever OUT's name ends in (.cur makes one too)");
  AddValues(app, "--hotspot", "X,Y", &v->hotSpots,
            "set the hot spot of every cursor page, or give it once per page");
  AddValue(app, "--depth", "D[,D2,...]", &v->depth,
           "write every page at depth D (1, 4, 8, 24 or 32), or a comma-separated list one per page");
  AddValue(app, "--alpha-threshold", "N", &v->alphaThreshold,
           "at 1 to 24 bits, alpha below N (0 to 255, default 128) is transparent, the rest opaque");
  AddValue(app, "--png", "SIZES|all|none", &v->png,
           "store the pages of these sizes as PNG streams (such as 128,256), or all, or none (default: 256)");
  AddValue(app, "--page", "N", &v->page, "take only page N of each input");
  AddValue(app, "--dither", "none|fs[=LEVEL]|ordered[=N]", &v->dither,
           "how palette pages map colours their palette lacks (default: none up to 32 px, fs above)");
  AddValue(app, "--palette", "windows16|web|FILE", &v->palette,
           "map palette pages onto a fixed palette, or the palette of FILE");
  AddValues(app, "--source", "S=FILE", &v->sources, "make size S from FILE alone (its pages), not from the inputs");
  app->add_option_function<std::string>(
         "--sharpen",
         [v](const std::string& text) {
           v->sharpen.text = text;
           v->sharpen.given = true;
         },
         "sharpen every downscaled page, by AMOUNT as --sharpen=AMOUNT (0 to 10; alone 0.4; default: 0.4 "
         "at 48 px and below)")
      ->type_name("[=AMOUNT]")
      ->expected(0, 1)
      ->group(kOptionsGroup);
  AddValue(app, "--preset", "web|windows|electron|tauri|android", &v->preset,
           "the sizes, page order and PNG pages a platform documents (android: OUT is a folder)");
  AddValue(app, "--web", "DIR", &v->web, "write a web site's icons, manifest and head lines into DIR (no OUT)");
  AddValue(app, "--background", "#RRGGBB", &v->background,
           "with --web, the colour under the opaque icons (default #ffffff)");
  AddOperands(app, &v->files);
  return [v](const Switches& switches) { return RunIcon(*v, switches); };
}

}  // namespace bmpf_tool
