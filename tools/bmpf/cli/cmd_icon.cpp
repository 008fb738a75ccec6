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
#include "read/describe.h"
#include "read/input_image.h"
#include "read/page_name.h"
#include "read/svg_input.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "icons/icon_output.h"
#include "icons/icon_presets.h"
#include "icons/icon_sets.h"
#include "outputs/output_names.h"
#include "save/bitmap_save.h"
#include "outputs/terminal_output.h"

namespace bmpf_tool {

const char kIconHelp[] =
    "usage: bmpf icon OUT IN... [--sizes S1,S2,...] [--cursor] [--hotspot X,Y]...\n"
    "                 [--depth D | --depth D1,D2,...] [--alpha-threshold N]\n"
    "                 [--png SIZES|all|none] [--page N] [--force]\n"
    "                 [--source S=FILE]... [--sharpen [AMOUNT]] [--preset NAME]\n"
    "       bmpf icon --web DIR IN... [--background #RRGGBB] [--source S=FILE]...\n"
    "       bmpf icon DIR IN... --preset android\n"
    "\n"
    "Builds an icon file from the images IN: PNGs, SVGs, bitmaps, and icons\n"
    "and cursors, which give all their pages in order (--page N: page N of\n"
    "each input only). OUT ending in .cur, or\n"
    "--cursor, makes a cursor (--cursor with a name ending in .ico is refused).\n"
    "Without --sizes every page of the inputs is one page at its own size and\n"
    "with its pixels, in order. With --sizes every size S is one square page of\n"
    "S x S (1 to 256), made from a raster page of exactly S x S, else drawn\n"
    "from the first SVG at S x S, else from the page of all inputs closest in\n"
    "size at or above S (else the largest), resampled with a Mitchell filter in\n"
    "premultiplied alpha; an image that is not square keeps its shape, centred\n"
    "on transparency. An SVG without --sizes is one page at its own size.\n"
    "--source S=FILE makes size S from FILE alone (its pages chosen by the same\n"
    "rule), such as a hand-drawn 16 x 16 picture beside a large logo.\n"
    "Sharpening: a page downscaled to 48 x 48 or less is sharpened (an unsharp\n"
    "mask in premultiplied alpha, amount 0.4); --sharpen AMOUNT (0 to 10; 0 is\n"
    "none) sharpens every downscaled page by AMOUNT, --sharpen alone by 0.4.\n"
    "Pages drawn from an SVG or taken at their own size are not sharpened.\n"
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
    "Presets: --preset NAME gives the sizes, page order and PNG pages a platform\n"
    "documents, in place of --sizes and --png:\n"
    "  web       16, 32, 48 (favicon.ico), no PNG pages\n"
    "  windows   16, 20, 24, 30, 32, 36, 40, 48, 60, 64, 72, 80, 96, 256 (PNG)\n"
    "  electron  16, 24, 32, 48, 64, 128, 256 (PNG)\n"
    "  tauri     32 first, then 16, 24, 48, 64, 256 (PNG)\n"
    "  android   a folder DIR: res/mipmap-mdpi to -xxxhdpi/ic_launcher.png\n"
    "            (48 to 192) and play-store-512.png\n"
    "--web DIR writes a site's icons into DIR: favicon.ico (16, 32, 48), icon.svg\n"
    "(a copy of the first SVG input, if any), apple-touch-icon.png (180, opaque\n"
    "on --background, default #ffffff, the logo padded), icon-192.png,\n"
    "icon-512.png, icon-maskable-512.png (opaque, the logo inside the safe\n"
    "circle) and site.webmanifest, then prints the lines for each page's head.\n"
    "Existing files are replaced only with --force.\n"
    "\n"
    "Cursors: --hotspot X,Y sets the hot spot of every page, or give it once per\n"
    "page; else a page taken at its own size from a cursor keeps its hot spot,\n"
    "one from an image named NAME-N-WxH-hotspotX,Y.png (as extract writes)\n"
    "takes that one, and the others get 0,0.\n"
    "OUT appears only when complete; it may be - for standard output (the\n"
    "summary then goes to standard error). An existing OUT is replaced only\n"
    "with --force; 'bmpf convert IMAGE OUT --insert' adds pages to it instead.\n"
    "\n"
    "examples:\n"
    "  bmpf icon favicon.ico logo.png --sizes 16,24,32,48,64,128,256\n"
    "  bmpf icon app.ico logo.svg --sizes 16,32,256 --source 16=logo-16.png\n"
    "  bmpf icon app.ico app-16.png app-32.png app-48.png --depth 8,8,24\n"
    "  bmpf icon pointer.cur arrow-32.png --hotspot 3,5\n"
    "  bmpf icon app.ico logo.svg --preset windows\n"
    "  bmpf icon --web public/ logo.svg --background '#1b1b3a'\n"
    "  bmpf icon new.ico old.ico               # every page of old.ico, compactly\n";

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
  bool cursorGiven = false;  // --cursor
  int32_t page = 0;          // --page N: that page of every input; 0: all pages
  int32_t format = FMT_ICO;
  // --source S=FILE: the images a size is made from, in place of the inputs.
  std::vector<std::pair<uint32_t, std::string>> sizeSources;
  // --sharpen [AMOUNT]: every downscaled page; else kDefaultSharpen for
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

// Reads --sharpen's optional AMOUNT (0 to 10; the next argument when it is
// a number).
std::string ParseSharpen(const Args& args, size_t* i, IconArgs* out) {
  out->sharpenGiven = true;
  if (*i + 1 >= args.size()) return "";
  const std::string& next = args[*i + 1];
  char* end = nullptr;
  const double amount = strtod(next.c_str(), &end);
  if (next.empty() || *end != 0 || !(next[0] == '.' || isdigit(static_cast<unsigned char>(next[0])))) return "";
  if (!(amount >= 0 && amount <= 10)) return "--sharpen takes an amount from 0 to 10";
  out->sharpen = amount;
  ++*i;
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
      out->cursorGiven = true;
    } else if (a == "--page") {
      if (!hasValue || !ParseNumber(args[++i], &out->page) || out->page < 1) return "--page needs a number, 1 or more";
    } else if (a == "--depth") {
      if (!hasValue || !ParseList(args[++i], &out->depths)) return "--depth needs D or D1,D2,...";
    } else if (a == "--sizes") {
      if (!hasValue || !ParseSizes(args[++i], &out->sizes))
        return "--sizes needs sizes from 1 to 256, such as 16,32,48";
      if (const uint32_t twice = RepeatedSize(out->sizes)) return "--sizes lists " + std::to_string(twice) + " twice";
    } else if (a == "--hotspot") {
      HotSpot h;
      if (!hasValue || !ParseHotSpot(args[++i], &h)) return "--hotspot needs X,Y (0 to 65535)";
      out->hotSpots.push_back(h);
    } else if (a == "--alpha-threshold") {
      int32_t n = 0;
      if (!hasValue || !ParseNumber(args[++i], &n) || n < 0 || n > 255) return "--alpha-threshold needs 0 to 255";
      out->alphaThreshold = static_cast<uint32_t>(n);
    } else if (a == "--preset") {
      out->preset = hasValue ? FindPreset(args[++i]) : nullptr;
      if (!out->preset) return "--preset needs " + PresetNames();
    } else if (a == "--web") {
      if (!hasValue || args[i + 1].empty()) return "--web needs a folder";
      out->webDir = args[++i];
    } else if (a == "--background") {
      if (!hasValue || !ParseColour(args[++i], &out->background)) return "--background needs a colour #RRGGBB";
      out->backgroundGiven = true;
    } else if (a == "--source") {
      if (!hasValue) return "--source needs SIZE=FILE";
      const std::string error = ParseSizeSource(args[++i], out);
      if (!error.empty()) return error;
    } else if (a == "--sharpen") {
      const std::string error = ParseSharpen(args, &i, out);
      if (!error.empty()) return error;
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
  // The kind follows the name, as for convert; --cursor makes a cursor of any other name.
  out->format = out->cursorGiven || SaveFormatFromName(out->out) == FMT_CUR ? FMT_CUR : FMT_ICO;
  for (int32_t d : out->depths) {
    if (d != 1 && d != 4 && d != 8 && d != 24 && d != 32) {
      return "icons and cursors take depth 1, 4, 8, 24 or 32, not " + std::to_string(d);
    }
  }
  if (!out->hotSpots.empty() && out->format != FMT_CUR) return "--hotspot is for cursors (add --cursor)";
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

// "" when the --depth and --hotspot lists, where they give one value a
// page, give one for each of the `pages` output pages.
std::string CheckPerPageLists(const IconArgs& a, size_t pages) {
  if (a.depths.size() > 1 && a.depths.size() != pages) {
    return "--depth lists " + std::to_string(a.depths.size()) + " depths for " + std::to_string(pages) + " pages";
  }
  if (a.hotSpots.size() > 1 && a.hotSpots.size() != pages) {
    return "--hotspot given " + std::to_string(a.hotSpots.size()) + " times for " + std::to_string(pages) + " pages";
  }
  return "";
}

// Why the output may not be written under its name, before any work: a
// cursor asked for under a name that says icon, or a name of another format.
std::string CheckOutput(const IconArgs& a) {
  if (a.cursorGiven && SaveFormatFromName(a.out) == FMT_ICO) {
    return "the name ends in .ico but --cursor writes a cursor; name it .cur";
  }
  return CheckOutputName(a.out, a.format);
}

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
// those of input i make only size forSize[i] when it is not 0. "" or the
// error, naming the input.
std::string ListSourcePages(const std::vector<Input>& inputs, const std::vector<uint32_t>& forSize, int32_t only,
                            std::vector<SourcePage>* pages) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string why;
    const int32_t count = CountInputPages(inputs[i], &why);
    if (count == 0) return About(inputs[i].MessageName(), why);
    if (only) why = CheckPage(only, count, false);
    if (!why.empty()) return About(inputs[i].MessageName(), why);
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
  return "";
}

// The error of a source page, naming its input and, in an icon or cursor, the page.
std::string AboutSource(const Input& input, const SourcePage& source, const std::string& error) {
  const bool paged = !input.Directory().entries.empty();
  return About(input.MessageName(), paged ? "page " + std::to_string(source.page) + ": " + error : error);
}

std::string LoadSourcePage(const std::vector<Input>& inputs, const SourcePage& source, RgbaImage* image) {
  const std::string error = LoadInputPage(inputs[source.input], source.page, image);
  return error.empty() ? "" : AboutSource(inputs[source.input], source, error);
}

// The size of every source page, read without loading it.
std::string DescribeSourcePages(const std::vector<Input>& inputs, const std::vector<SourcePage>& sources,
                                std::vector<ImageSize>* sizes) {
  for (const SourcePage& source : sources) {
    ImageSize size;
    int32_t bits = 0;
    const std::string error = DescribeInputPage(inputs[source.input], source.page, &size.width, &size.height, &bits);
    if (!error.empty()) return AboutSource(inputs[source.input], source, error);
    size.scalable = inputs[source.input].IsSvg();
    sizes->push_back(size);
  }
  return "";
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
  o.png = a.pngBySet ? (a.pngSizes.count(side) ? PngStorage::kAlways : PngStorage::kNever) : a.png;
  return o;
}

std::string Describe(const WrittenPage& w, const std::string& source) {
  std::string line = std::to_string(w.width) + " x " + std::to_string(w.height) + ", " + DepthText(w.depth) +
                     (w.png ? ", PNG-stored" : "");
  if (w.cursor) line += ", hot spot " + std::to_string(w.hotSpot.x) + "," + std::to_string(w.hotSpot.y);
  return line + " (" + source + ")";
}

// Writes `image`, made from `source`, as page `index` (from 0) of the file
// being built, and adds its summary line. A page that is its cursor source
// at its own size (`ownSize`) keeps that page's hot spot.
std::string AddPage(const IconArgs& a, const std::string& path, size_t index, const RgbaImage& image,
                    const SourcePage& source, bool ownSize, std::vector<std::string>* pages) {
  const HotSpot* kept = ownSize && source.hasHotSpot ? &source.hotSpot : nullptr;
  const IconPageOptions options = PageOptions(a, index, std::max(image.width, image.height), kept);
  WrittenPage written;
  const std::string error =
      WriteIconPage(path, a.format, image, options, index == 0 ? 0 : PAGEOPT_INSERT, -1, &written);
  if (!error.empty()) return About(a.out, "page " + std::to_string(index + 1) + " (" + source.name + "): " + error);
  if (!written.lost.empty()) ReportWarning(a.out, "page " + std::to_string(index + 1) + ": " + written.lost);
  pages->push_back(Describe(written, source.name));
  return "";
}

// Every source page as a page at its own size, loaded one at a time.
std::string BuildFromPages(const IconArgs& a, const std::vector<Input>& inputs,
                           const std::vector<SourcePage>& sources, const std::string& path,
                           std::vector<std::string>* pages) {
  for (size_t i = 0; i < sources.size(); ++i) {
    RgbaImage image;
    std::string error = LoadSourcePage(inputs, sources[i], &image);
    if (error.empty()) error = AddPage(a, path, i, image, sources[i], true, pages);
    if (!error.empty()) return error;
  }
  return "";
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
  return a.sharpenGiven ? a.sharpen : side <= kSharpenUpTo ? kDefaultSharpen : 0;
}

// Makes pages of any size from the source pages: each from the one
// PickSizeSource chooses, drawn when it is a vector, else resampled and
// sharpened as SharpenAmount says; a raster is loaded once, when first chosen.
class SizedPages {
 public:
  SizedPages(const IconArgs& a, const std::vector<Input>& inputs, const std::vector<SourcePage>& sources)
      : a_(a), inputs_(inputs), sources_(sources) {}

  // Reads the size of every source page; "" or the error.
  std::string Describe() { return DescribeSourcePages(inputs_, sources_, &sizes_); }

  // The side x side page (`what` names it in a warning, `file` is the file
  // it goes into) into *out, the source page chosen in *pick and whether
  // that page is of that very size (its own) in *ownSize. "" or the error.
  std::string Make(uint32_t side, const std::string& what, const std::string& file, RgbaImage* out, size_t* pick,
                   bool* ownSize) {
    *pick = PickSizeSource(sources_, sizes_, side);
    *ownSize = false;
    const SourcePage& source = sources_[*pick];
    const ImageSize& size = sizes_[*pick];
    // A vector source is drawn at each size, not resampled.
    if (size.scalable) {
      const std::string error = LoadInputSvg(inputs_[source.input], side, side, out);
      return error.empty() ? "" : AboutSource(inputs_[source.input], source, error);
    }
    if (!loaded_.count(*pick)) {
      const std::string error = LoadSourcePage(inputs_, source, &loaded_[*pick]);
      if (!error.empty()) return error;
    }
    // No source is as large: the page is enlarged, which --strict refuses.
    if (std::max(size.width, size.height) < side) {
      const std::string words = std::to_string(side);
      const std::string error =
          WarnOfLoss(file, what + ", " + words + " x " + words + ", is enlarged from " + std::to_string(size.width) +
                               " x " + std::to_string(size.height) + " (" + source.name + ")");
      if (!error.empty()) return About(file, error);
    }
    const RgbaImage& image = loaded_[*pick];
    const std::string error = FitSquare(image, side, out);
    if (!error.empty()) return source.name + ": " + error;
    SharpenRgba(out, SharpenAmount(a_, side, std::max(image.width, image.height)));
    *ownSize = image.width == side && image.height == side;
    return "";
  }

  const SourcePage& Source(size_t pick) const { return sources_[pick]; }

 private:
  const IconArgs& a_;
  const std::vector<Input>& inputs_;
  const std::vector<SourcePage>& sources_;
  std::vector<ImageSize> sizes_;
  std::map<size_t, RgbaImage> loaded_;
};

// One page for every size of --sizes, in order, as SizedPages makes them.
std::string BuildFromSizes(const IconArgs& a, const std::vector<Input>& inputs,
                           const std::vector<SourcePage>& sources, const std::string& path,
                           std::vector<std::string>* pages) {
  SizedPages made(a, inputs, sources);
  std::string error = made.Describe();
  if (!error.empty()) return error;
  for (size_t i = 0; i < a.sizes.size(); ++i) {
    RgbaImage page;
    size_t pick = 0;
    bool ownSize = false;
    error = made.Make(a.sizes[i], "page " + std::to_string(i + 1), a.out, &page, &pick, &ownSize);
    if (error.empty()) error = AddPage(a, path, i, page, made.Source(pick), ownSize, pages);
    if (!error.empty()) return error;
  }
  return "";
}

// Opens every input and lists its pages; "" or the error, naming the input.
std::string OpenInputs(const IconArgs& a, std::vector<Input>* inputs, std::vector<SourcePage>* sources) {
  const std::vector<std::string> names = AllInputs(a);
  std::vector<uint32_t> forSize(a.inputs.size(), 0);
  for (const auto& s : a.sizeSources) forSize.push_back(s.first);
  inputs->resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string error = (*inputs)[i].Open(names[i]);
    if (!error.empty()) return About(InputName(names[i]), error);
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
  std::string error = OpenInputs(a, &inputs, &sources);
  SizedPages made(a, inputs, sources);
  if (error.empty()) error = made.Describe();
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", error.c_str());
    return kExitFailed;
  }
  const LogoMaker make = [&](uint32_t side, const std::string& file, RgbaImage* out) {
    size_t pick = 0;
    bool ownSize = false;
    return made.Make(side, "the " + std::to_string(side) + " x " + std::to_string(side) + " image", file, out, &pick,
                     &ownSize);
  };
  std::vector<std::string> files;
  std::string html;
  if (!a.webDir.empty()) {
    WebSetOptions options;
    options.dir = a.webDir;
    options.background = a.background;
    options.svg = SvgSource(inputs, sources);
    error = WriteWebSet(options, make, &files, &html);
  } else {
    error = WriteAndroidSet(a.out, make, &files);
  }
  for (const std::string& file : files) printf("%s\n", file.c_str());
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!html.empty()) printf("\nAdd to each page's <head>:\n%s", html.c_str());
  return kExitOk;
}

}  // namespace

int RunIcon(const Args& args) {
  IconArgs parsed;
  std::string usage = ParseIconArgs(args, &parsed);
  if (!usage.empty()) return UsageError("icon", usage);
  if (!parsed.webDir.empty() || (parsed.preset && parsed.preset->folder)) return RunIconSet(parsed);
  std::string error = CheckOutput(parsed);
  if (!error.empty()) return ReportError(parsed.out, error);
  error = RefuseTerminal(parsed.out);
  if (!error.empty()) return ReportError("standard output", error);
  bool skipped = false;
  error = CheckNewOutput(parsed.out, AllInputs(parsed), &skipped);
  if (!error.empty()) return ReportError(parsed.out == "-" ? "standard output" : parsed.out, error);
  if (skipped) {
    ReportSkipped(parsed.out);
    return kExitOk;
  }
  // An icon is built anew: pages are added to an existing one with --insert.
  if (!ForceGiven() && ReplacesFile(parsed.out)) {
    return ReportError(parsed.out,
                       "exists (give --force to replace it, or add pages with 'bmpf convert IMAGE OUT --insert')");
  }
  std::vector<Input> inputs;
  std::vector<SourcePage> sources;
  error = OpenInputs(parsed, &inputs, &sources);
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", error.c_str());
    return kExitFailed;
  }
  usage = CheckPerPageLists(parsed, parsed.sizes.empty() ? sources.size() : parsed.sizes.size());
  if (!usage.empty()) return UsageError("icon", usage);
  std::vector<std::string> pages;
  // The builders' errors name their file; the others are about the output.
  bool built = false;
  error = WriteNewFile(parsed.out, [&](const std::string& temporary) {
    built = true;
    return parsed.sizes.empty() ? BuildFromPages(parsed, inputs, sources, temporary, &pages)
                                : BuildFromSizes(parsed, inputs, sources, temporary, &pages);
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
