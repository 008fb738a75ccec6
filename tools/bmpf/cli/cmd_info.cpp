// bmpf info: one line per file (per page for icons and cursors), or JSON.
#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cursors/ani_frames.h"
#include "cursors/ani_info.h"
#include "read/module_page.h"
#include "report/module_words.h"
#include "read/file_kind.h"
#include "read/icon_directory.h"
#include "imgkernel_host.h"
#include "report/json_text.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "read/input_image.h"
#include "read/masked_pixels.h"
#include "read/missing_rows.h"
#include "read/png_read.h"
#include "read/svg_input.h"
#include "files/spooled_input.h"

namespace bmpf_tool {

const CommandText kInfoText = {
    "[--json] FILE...",
    "Shows the format, size, depth, compression, row order, pages and\n"
    "resolution of each PNG, SVG, bitmap, icon or cursor file (- for standard\n"
    "input); an SVG's size is the one it gives itself (its viewBox without\n"
    "width and height). Icon pages stored as PNG streams are listed as such.\n"
    "A page whose pixel data (or icon mask) ends early says how many rows are\n"
    "missing (in JSON: missingRows, rows and warning); it loads with them blank.\n"
    "A bitmap with an alpha channel says \"alpha\", or \"alpha unused\" when it is\n"
    "0 in every pixel and the image loads opaque (in JSON: alpha, one of used,\n"
    "unused, none).\n"
    "A cursor's pages also show their hot spot (x,y from the top left).",
    "$ bmpf info app.ico\n"
    "app.ico: Windows icon (91), 2 pages\n"
    "  page 1: 16 x 16, 8 bits, palette 256, bitmap, compression none, bottom row first\n"
    "  page 2: 256 x 256, PNG-stored, 32 bits, no palette"};

namespace {

// What the module says about one page of a file, with the tool's own view of
// the icon directory entry when there is one.
struct Page {
  int32_t number = 1;
  int32_t result = 0;
  FileInfoRecord info{};
  const IconEntry* entry = nullptr;
  bool cursor = false;
  bool readable = false;
  std::string error;  // why the module does not read the page, when it does not
  RowCheck rows;      // the pixel rows (or mask rows) the page lacks
};

struct FileReport {
  std::string path;   // as messages name it
  std::string error;  // empty when the file was identified
  std::string formatName;
  int32_t format = 0;  // the module's code; 0 for a PNG
  std::vector<Page> pages;
  IconDirectory directory;
  bool paged = false;
  PngHeader png;           // for a PNG file
  int32_t pngXDpi = 0, pngYDpi = 0;
  bool svg = false;        // an SVG document, drawn at its own size:
  uint32_t svgWidth = 0, svgHeight = 0;
  bool bitFields = false;  // a bitmap whose colours are bit fields
  AlphaUse alpha = AlphaUse::kNone;  // a bitmap's alpha channel
  bool animated = false;  // an animated cursor that reads, described in ani
  AnimatedCursor ani;
};

std::string Compression(const FileReport& r, const FileInfoRecord& info) {
  return r.bitFields ? "bit fields" : CompressionText(info);
}

// A PNG file: one page, as its header says.
void ExaminePng(const Input& input, FileReport* report) {
  report->png = input.Description().png;
  if (!report->png.present) {
    report->error = "a PNG file whose header is cut short or damaged";
    return;
  }
  report->formatName = "PNG image";
  ReadPngResolution(input.Path(), &report->pngXDpi, &report->pngYDpi);
  Page page;
  page.readable = true;
  report->pages.push_back(page);
}

// An SVG document: one page at the size it gives itself.
void ExamineSvg(const Input& input, FileReport* report) {
  report->svg = true;
  report->error = MeasureInputSvg(input, &report->svgWidth, &report->svgHeight);
  if (!report->error.empty()) return;
  report->formatName = "SVG image";
  Page page;
  page.readable = true;
  report->pages.push_back(page);
}

// Every page of an icon or cursor (by its directory, read once), or the one
// image of a bitmap, as the module describes it.
void ExamineModuleFile(const Input& input, FileReport* report) {
  const int32_t handle = KernelFileOpen(input.ModuleName().c_str(), KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) {
    report->error = WhyUnreadable(input.Path(), BMPF_ERR_OPEN);
    return;
  }
  report->directory = input.Directory();
  report->paged = !report->directory.entries.empty();
  report->error = CutShortWords(report->directory);
  if (!report->error.empty()) {
    KernelFileClose(handle);
    return;
  }
  const int32_t pages = report->paged ? static_cast<int32_t>(report->directory.entries.size()) : 1;
  // The words for a page the module refuses depend only on its answer and
  // the file's head: found once per answer.
  std::map<int32_t, std::string> refusals;
  const std::vector<uint8_t> head = input.Bytes().Head(0, 512);
  for (int32_t number = 1; number <= pages; ++number) {
    Page page;
    page.number = number;
    page.result = DescribePage(handle, number, &page.info);
    if (report->paged) page.entry = &report->directory.entries[static_cast<size_t>(number - 1)];
    page.cursor = report->directory.type == kIconTypeCursor;
    page.readable = page.result == BMPF_OK || (page.entry && page.entry->png);
    if (page.result == BMPF_OK && page.info.width != 0 && page.info.height != 0) {
      page.rows = CheckRows(input.Bytes(), input.Description(), number, true);
    }
    if (page.entry && PngPageCutShort(*page.entry, input.Bytes().Size())) {
      page.readable = false;
      page.error = "the PNG-stored page lies outside the file";
    } else if (page.result == BMPF_OK && (page.info.width == 0 || page.info.height == 0)) {
      page.readable = false;
      page.error = "the image has no pixels";
    } else if (page.rows.NoData()) {
      page.readable = false;
      page.error = "the file has no pixel data";
    } else if (page.result != BMPF_OK && !page.readable) {
      auto known = refusals.find(page.result);
      if (known == refusals.end()) known = refusals.emplace(page.result, WhyRefused(head, page.result)).first;
      page.error = known->second;
    }
    report->pages.push_back(page);
  }
  KernelFileClose(handle);
  // What was read of a file cut short meanwhile describes no file.
  const std::string changed = input.CheckUnchanged();
  if (!changed.empty()) {
    report->error = changed;
    report->pages.clear();
  }
}

FileReport Examine(const std::string& name) {
  FileReport report;
  report.path = InputName(name);
  struct stat st;
  if (name != "-" && stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    report.error = "a folder, not a file";
    return report;
  }
  Input input;
  report.error = input.Open(name);
  if (!report.error.empty()) return report;
  if (input.Description().kind == InputKind::kAnimatedCursor) {
    report.formatName = kAniFormatName;
    report.error = AniFault(input);
    report.animated = report.error.empty();
    if (report.animated) report.ani = input.Description().ani;
    return report;
  }
  if (input.IsPng()) {
    ExaminePng(input, &report);
    return report;
  }
  if (input.IsSvg()) {
    ExamineSvg(input, &report);
    return report;
  }
  ExamineModuleFile(input, &report);
  if (!report.error.empty()) return report;
  const Page& first = report.pages.front();
  if (report.paged) {
    const bool cursor = report.directory.type == kIconTypeCursor;
    report.format = cursor ? FMT_CUR : FMT_ICO;
    report.formatName = cursor ? "Windows cursor" : "Windows icon";
    return report;
  }
  // The module takes some bitmaps of kinds it does not read for others.
  report.error = !first.readable ? first.error : UnreadableBitmap(input.Description());
  if (!report.error.empty()) {
    report.pages.clear();
    return report;
  }
  MaskedLayout masked;
  report.error = ReadMaskedLayout(input.Description(), &masked);
  if (!report.error.empty()) {
    report.pages.clear();
    return report;
  }
  report.format = first.info.format;
  report.formatName = BitmapFormatName(input.Description(), first.info.format);
  report.bitFields = HasBitFields(input.Description());
  report.alpha = masked.present ? ScanAlpha(input.Bytes(), masked) : AlphaUse::kNone;
  return report;
}

// An icon page's palette size, as words.
std::string PaletteText(const IconEntry& entry) {
  return entry.paletteSize ? "palette " + std::to_string(entry.paletteSize) : "no palette";
}

// A cursor page's hot spot, as words; "" for other pages.
std::string HotSpotText(const Page& page) {
  if (!page.cursor) return "";
  const HotSpot h = EntryHotSpot(*page.entry);
  return ", hot spot " + std::to_string(h.x) + "," + std::to_string(h.y);
}

// A bitmap's alpha channel, as words after its compression; "" for none.
const char* AlphaText(AlphaUse alpha) {
  return alpha == AlphaUse::kUsed ? ", alpha" : alpha == AlphaUse::kUnused ? ", alpha unused (0 in every pixel)" : "";
}

// The same as a JSON member's value.
const char* AlphaName(AlphaUse alpha) {
  return alpha == AlphaUse::kUsed ? "used" : alpha == AlphaUse::kUnused ? "unused" : "none";
}

// The row order the module answers, in words (2: row 0 is the bottom row).
const char* RowOrderText(int32_t rowOrder) {
  return rowOrder == BMPF_ROWS_BOTTOM_FIRST ? "bottom row first" : "top row first";
}

// ", 72 x 72 dpi", or nothing when the file gives no resolution.
std::string ResolutionText(int32_t x, int32_t y) {
  return x || y ? ", " + std::to_string(x) + " x " + std::to_string(y) + " dpi" : "";
}

std::string ImageLine(const FileReport& r, const Page& page) {
  if (r.svg) return std::to_string(r.svgWidth) + " x " + std::to_string(r.svgHeight) + ", vector, drawn at any size";
  if (!r.paged && r.format == 0) {
    return std::to_string(r.png.width) + " x " + std::to_string(r.png.height) + ", " + DepthText(r.png.bitsPerPixel) +
           ResolutionText(r.pngXDpi, r.pngYDpi);
  }
  if (page.entry && page.entry->png && page.readable) {
    return std::to_string(page.entry->pngWidth) + " x " + std::to_string(page.entry->pngHeight) + ", PNG-stored, " +
           DepthText(page.entry->pngBitsPerPixel) + ", " + PaletteText(*page.entry) + HotSpotText(page);
  }
  if (!page.readable) return page.error;
  const FileInfoRecord& info = page.info;
  std::string line = std::to_string(info.width) + " x " + std::to_string(info.height) + ", " +
                     DepthText(info.bitsPerPixel) + ", " + (page.entry ? PaletteText(*page.entry) + ", bitmap, " : "") +
                     "compression " + Compression(r, info) + AlphaText(r.alpha) + ", " + RowOrderText(info.rowOrder);
  line += ResolutionText(info.xResolution, info.yResolution);
  if (page.entry) line += HotSpotText(page);
  // A page that ends early still loads, with the missing rows blank.
  return page.rows.missing ? line + "; " + page.rows.Shortfall() : line;
}

// Prints the text form; false when the file or one of its pages failed.
bool PrintText(const FileReport& r) {
  if (!r.error.empty()) {
    ReportError({r.path, r.error});
    return false;
  }
  if (r.animated) {
    fputs(AniInfoText(Printable(r.path), r.ani).c_str(), stdout);
    return true;
  }
  const std::string code = r.format ? " (" + std::to_string(r.format) + ")" : "";
  if (!r.paged) {
    printf("%s: %s%s, %s\n", Printable(r.path).c_str(), r.formatName.c_str(), code.c_str(), ImageLine(r, r.pages.front()).c_str());
    return true;
  }
  const size_t n = r.pages.size();
  printf("%s: %s%s, %zu page%s\n", Printable(r.path).c_str(), r.formatName.c_str(), code.c_str(), n, n == 1 ? "" : "s");
  bool ok = true;
  for (const Page& p : r.pages) {
    printf("  page %d: %s\n", p.number, ImageLine(r, p).c_str());
    ok = ok && p.readable;
  }
  return ok;
}

// The byte order of the module's colour order: 1 for blue, green, red (as
// the pixels of a true-colour bitmap are stored), 0 for red first.
const char* ColorOrderText(int32_t colorOrder) { return colorOrder == 1 ? "BGR" : colorOrder == 0 ? "RGB" : "unknown"; }

// Every field fltInfo fills, as JSON members, and the orders' names.
std::string InfoMembers(const FileReport& r, const FileInfoRecord& i) {
  char buf[640];
  snprintf(buf, sizeof buf,
           "\"format\": %d, \"width\": %d, \"height\": %d, \"bitsPerPixel\": %d, "
           "\"imageSize\": %d, \"compression\": %s, \"rowOrder\": %d, \"rowOrderName\": \"%s\", "
           "\"colorOrder\": %d, \"colorOrderName\": \"%s\", \"xResolution\": %d, \"yResolution\": %d",
           i.format, i.width, i.height, i.bitsPerPixel, i.imageSize, JsonQuote(Compression(r, i)).c_str(), i.rowOrder,
           RowOrderText(i.rowOrder), i.colorOrder, ColorOrderText(i.colorOrder), i.xResolution, i.yResolution);
  return buf;
}

// An icon page's palette size and the bit count its directory entry
// states (bitsPerPixel is the image's own), or on a cursor its hot spot.
std::string EntryMembers(const Page& p) {
  std::string out = ", \"paletteSize\": " + std::to_string(p.entry->paletteSize);
  if (!p.cursor) out += ", \"entryBitCount\": " + std::to_string(p.entry->bitCount);
  if (p.cursor) {
    const HotSpot h = EntryHotSpot(*p.entry);
    out += ", \"hotSpot\": {\"x\": " + std::to_string(h.x) + ", \"y\": " + std::to_string(h.y) + "}";
  }
  return out;
}

// The rows a page lacks: how many of how many, and the warning in words.
std::string MissingMembers(const RowCheck& rows) {
  return ", \"missingRows\": " + std::to_string(rows.missing) + ", \"rows\": " + std::to_string(rows.rows) +
         ", \"warning\": " + JsonQuote(rows.Shortfall());
}

std::string StoredImage(const char* storedAs, uint32_t width, uint32_t height, uint32_t bits) {
  return std::string(", \"storedAs\": \"") + storedAs + "\", \"width\": " + std::to_string(width) +
         ", \"height\": " + std::to_string(height) + ", \"bitsPerPixel\": " + std::to_string(bits);
}

std::string PageJson(const FileReport& r, const Page& p) {
  std::string out = "{\"page\": " + std::to_string(p.number);
  if (r.svg) {
    out += StoredImage("svg", r.svgWidth, r.svgHeight, 32);
  } else if (!r.paged && r.format == 0) {
    out += StoredImage("png", r.png.width, r.png.height, r.png.bitsPerPixel) +
           ", \"xResolution\": " + std::to_string(r.pngXDpi) + ", \"yResolution\": " + std::to_string(r.pngYDpi);
  } else if (p.entry && p.entry->png && p.readable) {
    // The format is the file's: the module describes no PNG-stored page.
    out += StoredImage("png", p.entry->pngWidth, p.entry->pngHeight, p.entry->pngBitsPerPixel) +
           ", \"format\": " + std::to_string(r.format) +
           ", \"imageSize\": " + std::to_string(p.entry->end - p.entry->offset) + ", \"compression\": \"PNG\"" +
           EntryMembers(p);
  } else if (p.readable) {
    out += ", \"storedAs\": \"bitmap\", " + InfoMembers(r, p.info) + (p.entry ? EntryMembers(p) : "");
    if (!p.entry) out += std::string(", \"alpha\": \"") + AlphaName(r.alpha) + "\"";
    if (p.rows.missing) out += MissingMembers(p.rows);
  } else {
    out += ", \"error\": " + JsonQuote(p.error);
  }
  return out + "}";
}

// Prints the JSON object of one file, of one shape for every file (the
// pages list is empty when the file failed); false when it or a page failed.
bool PrintJson(const FileReport& r, bool first) {
  std::string out = std::string(first ? "" : ",\n") + "  {\"file\": " + JsonQuote(r.path);
  bool ok = r.error.empty();
  if (!ok) out += ", \"error\": " + JsonQuote(r.error);
  if (r.animated) {
    fputs((out + ", " + AniInfoJson(r.ani) + "}").c_str(), stdout);
    return true;
  }
  // A file that is no image has no format code (0 is PNG's).
  const std::string format = r.formatName.empty() ? "null" : std::to_string(r.format);
  out += ", \"format\": " + format + ", \"formatName\": " + JsonQuote(r.formatName) +
         ", \"pageCount\": " + std::to_string(r.pages.size()) + ", \"pages\": [";
  for (size_t i = 0; i < r.pages.size(); ++i) {
    out += (i ? ", " : "") + PageJson(r, r.pages[i]);
    ok = ok && r.pages[i].readable;
  }
  out += "]}";
  fputs(out.c_str(), stdout);
  return ok;
}

}  // namespace

int RunInfo(bool json, const Args& paths) {
  if (paths.empty()) return UsageError("info", "give one or more files");
  bool allOk = true;
  if (json) fputs("[\n", stdout);
  for (size_t i = 0; i < paths.size(); ++i) {
    FileReport report;
    const std::string failed = Guarded([&] {
      report = Examine(paths[i]);
      return std::string();
    });
    if (!failed.empty()) {
      report = FileReport();
      report.path = InputName(paths[i]);
      report.error = failed;
    }
    const bool ok = json ? PrintJson(report, i == 0) : PrintText(report);
    if (json && !report.error.empty()) ReportError({report.path, report.error});
    // A page that cannot be read is listed as such, and named on standard
    // error as every failure is.
    for (const Page& p : report.pages) {
      if (!p.readable)
        ReportError({report.path, AboutPage(p.number, static_cast<int32_t>(report.pages.size()), p.error)});
    }
    allOk = allOk && ok;
  }
  if (json) fputs("\n]\n", stdout);
  return allOk ? kExitOk : kExitFailed;
}

CommandRun DefineInfo(CLI::App* app) {
  struct Values {
    bool json = false;
    Args paths;
  };
  auto v = std::make_shared<Values>();
  AddFlag(app, "--json", &v->json,
          "print one JSON object per file, in an array, each of the same shape: file, format (the module's "
          "code, 0 for PNG and SVG, null for a file that is no image), formatName, pageCount and a pages list (empty, "
          "with an error member, when the file cannot be read); a byte of a name that is not UTF-8 is "
          "written as U+FFFD");
  AddOperands(app, &v->paths);
  return [v](const Switches&) { return RunInfo(v->json, v->paths); };
}

}  // namespace bmpf_tool
