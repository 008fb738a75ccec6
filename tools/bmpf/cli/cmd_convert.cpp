// bmpf convert: one page of a bitmap, icon or cursor file to PNG, or a PNG
// or any file the module reads to every format the module writes.
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "batch/batch.h"
#include "batch/batch_pages.h"
#include "cli/commands.h"
#include "cli/convert.h"
#include "cli/cursor_convert.h"
#include "cursors/ani_frames.h"
#include "files/new_output.h"
#include "files/safe_edit.h"
#include "files/spooled_input.h"
#include "icons/icon_output.h"
#include "outputs/output_formats.h"
#include "outputs/output_names.h"
#include "outputs/terminal_output.h"
#include "pixels/palette_options.h"
#include "pixels/rgba_image.h"
#include "read/band_rows.h"
#include "read/file_kind.h"
#include "read/input_image.h"
#include "read/largest_page.h"
#include "read/page_name.h"
#include "read/source_image.h"
#include "read/svg_input.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "save/band_saves.h"
#include "save/bitmap_save.h"
#include "save/losses.h"
#include "save/png_from_image.h"
#include "save/reduction.h"
#include "save/rle_bitmap.h"

namespace bmpf_tool {

// Converts one page of an image, icon or cursor to another format, as a new file or as a page of
// an existing icon or cursor. DefineConvert stores the options as text, and RunConvert either
// hands whole-cursor conversions over or has ParseConvertArgs check the rest into a ConvertArgs.
// It then runs a batch or a single ConvertFile. ConvertFile checks the output first, picks the
// input page, tries to stream it in bands, and otherwise loads the image whole and lets
// WriteOutput save it. Throughout, format 0 means PNG and pageOptions 0 means a new output rather
// than an edit.
const CommandText kConvertText = {
    "IN OUT [OPTIONS]\n"
    "IN --in-place [OPTIONS]\n"
    "IN... -o DIR [OPTIONS]\n"
    "IN.ani|IN.cur X11CURSOR --format x11\n"
    "X11CURSOR OUT.ani|OUT.cur\n"
    "IN.ani|IN.cur... -o DIR --format x11\n"
    "X11CURSOR... -o DIR --format ani|cur",
    "Loads one page of a PNG, SVG, bitmap, icon or cursor file (of an\n"
    "animated cursor, page N of frame --frame N, default 1) and writes it as a\n"
    "PNG (indexed for a palette bitmap or a 24-bit one of at most 256 colours,\n"
    "else RGB, or RGBA where some pixel is not opaque), or with --format (or an\n"
    "OUT ending in .bmp, .dib, .rle, .ico or .cur) through the module as one of:\n"
    "  bmp    Windows bitmap, depth 1, 4, 8, 16, 24 or 32\n"
    "  rle    Windows RLE bitmap, depth 4 or 8 (RLE4, RLE8), or 1, 16, 24 or 32\n"
    "         written uncompressed\n"
    "  os2    OS/2 1.x bitmap, depth 1, 4, 8 or 24\n"
    "  os2v2  OS/2 2.x bitmap, depth 1, 4, 8 or 24\n"
    "  ico    Windows icon, cur  Windows cursor: depth 1, 4, 8, 24 or 32, at\n"
    "         most 256 x 256; as 'bmpf icon' writes pages (32 bits for partial\n"
    "         alpha, PNG-stored at 256; see 'bmpf icon --help')\n"
    "  x11    an X11 cursor file, through libXcursor: every step of an animated\n"
    "         cursor (or a cursor's one frame), each page an image of its size\n"
    "         with its hot spot and the step's delay; an X11 cursor IN becomes\n"
    "         OUT.ani (one frame per image of its animation, a page per size)\n"
    "         or OUT.cur (its first images); with -o DIR, DIR/NAME (no\n"
    "         extension), and X11 cursor inputs become DIR/NAME.ani with\n"
    "         --format ani, DIR/NAME.cur with --format cur. Such files are\n"
    "         converted whole: --page, --frame and the options that shape a\n"
    "         page are refused\n"
    "The default depth is the smallest palette that holds the colours exactly,\n"
    "else 24, and 32 for a bmp output of an image with transparency: every\n"
    "colour is kept (an rle output of more than 256 colours is written at 24\n"
    "bits, uncompressed). A --depth of fewer colours than the image has\n"
    "reduces it, with a warning, to a palette chosen for the image, or with\n"
    "--palette to a fixed one (and then by default to the smallest depth that\n"
    "holds it):\n"
    "  --palette windows16  the 16 colours of the Windows VGA palette\n"
    "  --palette web        the 216-colour web-safe cube\n"
    "  --palette FILE       the palette of that PNG or bitmap, or its colours\n"
    "                       if it has at most 256 (./web for a file named web)\n"
    "  --dither none        each pixel its nearest entry\n"
    "  --dither fs[=LEVEL]  Floyd-Steinberg error diffusion, spreading LEVEL\n"
    "                       (0 to 1, default 1) of each pixel's error\n"
    "  --dither ordered[=N] a Bayer matrix of N x N (2, 4 or 8, default 8):\n"
    "                       a stable pattern, the same for the same colours\n"
    "The default dither is fs for bmp, os2 and os2v2 bitmaps and for icon and\n"
    "cursor pages larger than 32 pixels, none for rle (a dither breaks up its\n"
    "runs) and for pages of 32 pixels and below. Colours that fit the palette\n"
    "are never dithered. An rle output's runs are packed by bmpf at the fewest\n"
    "bytes its rows can take, on the -j threads. A 32-bit bmp or rle output\n"
    "with transparency has its alpha named in a 124-byte header (as Pillow,\n"
    "ImageMagick and gdk-pixbuf read it); an opaque one is a plain 40-byte\n"
    "bitmap.\n"
    "\n"
    "The page converted is the largest of IN (the page of most pixels, the\n"
    "deepest of those: an icon's large page, not its 16 x 16 one), for one\n"
    "output and for a batch alike, unless --page says another; a line says\n"
    "which page was taken when IN has others. OUT is written anew, and its\n"
    "name must not say another format than the one written (--format png\n"
    "writes PNG); an OUT that is an existing folder is written into, as cp\n"
    "does, as NAME.png (or the --format's extension). IN may be - for\n"
    "standard input, OUT - for standard output.\n"
    "\n"
    "An SVG is drawn at the size it gives itself, or at --size. It is drawn\n"
    "by librsvg in a process of its own, stopped after 20 seconds\n"
    "(BMPF_SVG_TIME_LIMIT sets other seconds) and kept to 1 GiB; it loads no\n"
    "other file or URL it names.\n"
    "\n"
    "With --insert or --replace OUT is an icon or cursor edited in place (see\n"
    "SAFE OUTPUTS AND EDITS in bmpf(1)): the image is added as page N (N up\n"
    "to the page count + 1), or replaces page N (no --page: added last, or\n"
    "replaces the last); then --in-page N picks the page of IN. --insert makes\n"
    "OUT when it does not exist; a file that is not a well-formed icon or\n"
    "cursor is refused and left as it was.\n"
    "\n"
    "A cursor page takes --hotspot X,Y, else keeps the hot spot of the cursor\n"
    "it is made from, else the one in IN's name (NAME-N-WxH-hotspotX,Y.png, as\n"
    "extract writes), else (--replace) the replaced page's.\n"
    "\n"
    "With -o DIR every IN is converted into DIR (as NAME.png, or NAME.bmp,\n"
    "NAME.ico, NAME.cur for --format), N files at once on -j N threads\n"
    "(default: every CPU bmpf may use; each file's PNG or RLE then takes one\n"
    "thread), with a progress count on a terminal and a summary at the end; a\n"
    "file that fails does not stop the others. DIR and missing folders above it\n"
    "are made. Two inputs of the same NAME would share an output: such a batch\n"
    "is refused before anything is written (--keep-paths keeps them apart). An\n"
    "output is never left half-written: it appears under its name only when\n"
    "complete, and an interrupt removes every temporary file. A bitmap or PNG\n"
    "has one page, which every --page choice takes; --page N skips and reports\n"
    "an input of fewer pages without failing the batch. See LARGE BATCHES in\n"
    "bmpf(1).",
    "bmpf convert app.ico app-48.png --page 3\n"
    "bmpf convert logo.png logo.bmp --depth 8\n"
    "bmpf convert logo.svg logo.png --size 512\n"
    "bmpf convert logo.png app.ico --insert --page 1\n"
    "bmpf convert photo.bmp --in-place --format rle\n"
    "bmpf convert photos/*.bmp -o png/ -j4\n"
    "bmpf convert icons/*.ico -o pages/ --page all\n"
    "find photos -name '*.bmp' -print0 | bmpf convert --files-from - -0 -o png/ --keep-paths\n"
    "bmpf convert app.ico - --format png | display"};

namespace {

// True for the name of an existing folder (or a link to one).
bool IsFolder(const std::string& path) {
  // "-" is ruled out first, as it names standard output even if a folder of that name exists.
  struct stat st;
  return path != "-" && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `folder` must not be empty, as back() has no meaning on an empty string. One slash separates the
// parts whether or not the folder has its own: "png" and "png/" both give "png/a.png".
std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

// What the command line gave convert, before it is checked.
struct ConvertValues {
  // Options that take a number are kept as text too, so that the parsing functions below can word
  // their own errors and check ranges.
  OptionValue page, frame, inPage, format, depth, jobs, pngLevel, hotSpot, alphaThreshold, output;
  OptionValue filesFrom, shard, base, report, dither, palette, size;
  bool insert = false, replace = false, inPlace = false, null = false, keepPaths = false, skipExisting = false;
  Args files;
};

// Reads --size's value, N or WxH (each 1 to 65535); "" on success.
std::string ParseSizeOption(const OptionValue& option, ConvertArgs* out) {
  // Sets either sizeSide or the pair sizeWidth and sizeHeight, which is how LoadConverted tells
  // "longer side" from "fit into a box". "512" gives side 512, while "640x480" splits at index 3
  // into 640 and 480.
  const std::string& word = option.text;
  const size_t x = word.find_first_of("xX");
  int32_t w = 0, h = 0;
  const bool read = x == std::string::npos ? ParseNumber(word, &w)
                                           : ParseNumber(word.substr(0, x), &w) && ParseNumber(word.substr(x + 1), &h);
  // h is checked only when there is an x, since it stays 0 for a single number. A missing part, as
  // in "640x", is an empty string handed to ParseNumber.
  if (!read || w < 1 || w > 65535 || (x != std::string::npos && (h < 1 || h > 65535))) {
    return "--size needs N or WxH (1 to 65535), such as 512 or 640x480";
  }
  if (x == std::string::npos) {
    out->sizeSide = static_cast<uint32_t>(w);
  } else {
    out->sizeWidth = static_cast<uint32_t>(w);
    out->sizeHeight = static_cast<uint32_t>(h);
  }
  return "";
}

// Reads a number option's value into *value; "" on success.
std::string ParseNumberOption(const char* name, const OptionValue& option, int32_t* value, bool* given) {
  // An option not given leaves *value alone, so the default in ConvertArgs stands. `given` may be
  // null for an option whose value alone says enough.
  if (!option.given) return "";
  if (!ParseNumber(option.text, value)) return std::string(name) + " needs a number";
  if (given) *given = true;
  return "";
}

// Reads --page's value: a page number, or the words largest and all; ""
// on success.
std::string ParsePageOption(const OptionValue& option, ConvertArgs* out) {
  if (!option.given) return "";
  // Set for the words as well as for numbers, so ParseConvertArgs can refuse --page largest
  // together with --insert.
  out->pageGiven = true;
  if (option.text == "largest" || option.text == "all") {
    out->batchPages = option.text == "all" ? BatchPages::kAll : BatchPages::kLargest;
    return "";
  }
  // The number's range is not checked here, because what is allowed depends on its use: a batch
  // needs 1 or more, and an edit compares it with the output's page count.
  out->batchPages = BatchPages::kNumber;
  if (!ParseNumber(option.text, &out->page)) return "--page needs a number, or largest (or all with -o DIR)";
  return "";
}

// Reads the options and files; "" on success, else what is wrong.
std::string ReadConvertOptions(const ConvertValues& v, ConvertArgs* out) {
  // The chain goes on only while there is no error, so the user sees the first wrong option and
  // not the last.
  std::string error = ParsePageOption(v.page, out);
  // A frame below 1 is refused because ConvertFile takes frame 0 to mean that none was asked for.
  if (error.empty() && v.frame.given && (!ParseNumber(v.frame.text, &out->frame) || out->frame < 1)) {
    error = "--frame needs a number, 1 or more";
  }
  if (error.empty()) error = ParseNumberOption("--in-page", v.inPage, &out->inPage, &out->inPageGiven);
  // No flag is kept for the depth, as later code takes depth 0 to mean that none was given.
  if (error.empty()) error = ParseNumberOption("--depth", v.depth, &out->depth, nullptr);
  if (error.empty()) error = ParseNumberOption("-j", v.jobs, &out->threads, &out->threadsGiven);
  if (!error.empty()) return error;
  if (v.pngLevel.given) {
    int32_t n = 0;
    if (!ParseNumber(v.pngLevel.text, &n) || n < 0 || n > 9) return "--png-level needs 0 to 9";
    out->png.level = n;
    out->pngLevelGiven = true;
  }
  if (v.hotSpot.given) {
    if (!ParseHotSpot(v.hotSpot.text, &out->icon.hotSpot)) return "--hotspot needs X,Y (0 to 65535)";
    out->icon.hotSpotGiven = true;
  }
  if (v.alphaThreshold.given) {
    int32_t n = 0;
    if (!ParseNumber(v.alphaThreshold.text, &n) || n < 0 || n > 255) return "--alpha-threshold needs 0 to 255";
    out->icon.alphaThreshold = static_cast<uint32_t>(n);
    out->thresholdGiven = true;
  }
  if (v.output.given) {
    // An outDir that is not empty is what marks a batch from here on, so an empty one must be
    // refused and cannot simply be stored.
    if (v.output.text.empty() || v.output.text == "-") {
      return "-o needs a folder (many outputs cannot share standard output)";
    }
    out->outDir = v.output.text;
  }
  // These two words set cursorFormat and leave `format` alone, as they are written by the cursor
  // conversion and not by WriteOutput.
  if (v.format.given && (v.format.text == "x11" || v.format.text == "ani")) {
    out->cursorFormat = v.format.text == "x11" ? CursorFormat::kX11 : CursorFormat::kAni;
    out->formatGiven = true;
  } else if (v.format.given) {
    // SaveFormatFromWord answers 0 both for png and for a word it does not know, so png is tested
    // apart to tell the two.
    out->format = SaveFormatFromWord(v.format.text);
    const bool png = v.format.text == "png" || v.format.text == "PNG";
    if (out->format == 0 && !png) {
      return "unknown format '" + v.format.text + "' (png, bmp, rle, os2, os2v2, ico, cur, x11 or ani)";
    }
    out->formatGiven = true;
  }
  // The options that name a file share one rule, that the name is not empty. An empty value would
  // otherwise look like an option not given in the later tests, which ask empty().
  for (const auto& [name, option, into] :
       {std::tuple<const char*, const OptionValue&, std::string*>{"--files-from", v.filesFrom, &out->filesFrom},
        {"--base", v.base, &out->naming.base},
        {"--report", v.report, &out->report}}) {
    if (!option.given) continue;
    if (option.text.empty()) return std::string(name) + " needs a file";
    *into = option.text;
  }
  if (v.shard.given) {
    if (!ParseShard(v.shard.text, &out->shard)) {
      return "--shard needs K/N with N 1 or more and K from 0 to N-1 (such as --shard 0/4)";
    }
    out->shardGiven = true;
  }
  out->nullSeparated = v.null;
  out->naming.keepPaths = v.keepPaths;
  out->skipExisting = v.skipExisting;
  out->inPlace = v.inPlace;
  // `error` is empty at this point, so it can collect the results of both parsers. A palette given
  // as a file is only noted here; RunConvert loads it with LoadPalette when all the options have
  // passed.
  if (v.dither.given) error = ParseDither(v.dither.text, &out->reduction.dither);
  if (error.empty() && v.palette.given) error = ParsePalette(v.palette.text, &out->reduction.palette);
  if (!error.empty()) return error;
  out->reductionGiven = v.dither.given || v.palette.given;
  if (v.size.given) {
    error = ParseSizeOption(v.size, out);
    if (!error.empty()) return error;
  }
  if (v.insert && v.replace) return "give --insert or --replace, not both";
  // A value other than 0 turns the whole conversion into an edit of OUT, and gives --page the
  // meaning of the output's page.
  out->pageOptions = v.insert ? PAGEOPT_INSERT : v.replace ? PAGEOPT_REPLACE : 0;
  return "";
}

// Reads IN, OUT (or IN... -o DIR) and the options; "" on success, else what
// is wrong.
std::string ParseConvertArgs(const ConvertValues& v, ConvertArgs* out) {
  // A copy, because --in-place with a single name adds that name a second time below.
  std::vector<std::string> files = v.files;
  const std::string error = ReadConvertOptions(v, out);
  if (!error.empty()) return error;
  if (out->inPageGiven && out->pageOptions == 0) return "--in-page goes with --insert or --replace";
  // The words largest and all choose pages of an input, but in an edit --page is a place in the
  // output, which only a number can give.
  if (out->pageOptions != 0 && out->pageGiven && out->batchPages != BatchPages::kNumber) {
    return "--insert and --replace take a page number (--page N); --in-page N picks the page of IN";
  }
  if (out->inPlace && out->pageOptions != 0) return "--in-place is for new outputs; --insert and --replace edit in place";
  // These options have effect only in a batch, so without -o DIR they are refused instead of being
  // ignored.
  const bool batchOnly = !out->filesFrom.empty() || out->shardGiven || out->naming.keepPaths ||
                         !out->naming.base.empty() || out->skipExisting || !out->report.empty();
  if (batchOnly && out->outDir.empty()) {
    return "--files-from, --shard, --keep-paths, --base, --skip-existing and --report go with -o DIR";
  }
  if (out->nullSeparated && out->filesFrom.empty()) return "-0 goes with --files-from";
  if (out->threadsGiven && out->threads < 1) return "-j needs a number of threads, 1 or more";
  if (!out->naming.base.empty() && !out->naming.keepPaths) return "--base goes with --keep-paths";
  // Standard input can be read only once, so it cannot be the list and an image as well. The
  // palette test below keeps the same rule for a third use.
  if (out->filesFrom == "-" && std::find(files.begin(), files.end(), "-") != files.end()) {
    return "standard input is the list (--files-from -); it cannot also be an input";
  }
  const bool stdinPalette = out->reduction.palette.kind == PaletteKind::kFile && out->reduction.palette.file == "-";
  if (stdinPalette && (out->filesFrom == "-" || std::find(files.begin(), files.end(), "-") != files.end())) {
    return "standard input is the palette (--palette -); it cannot also be an input or the list";
  }
  // RunConvert takes single cursor conversions away before this function is called, so --format
  // ani without a folder has nothing left to apply to.
  if (out->cursorFormat == CursorFormat::kAni && out->outDir.empty()) {
    return "--format ani goes with -o DIR (one X11 cursor converts to a name ending in .ani)";
  }
  if (out->cursorFormat != CursorFormat::kNone) {
    const std::string refused = RefusePageOptions(*out);
    if (!refused.empty()) return refused;
  }
  // The two branches settle what the rest depends on: inputs for a batch, or in, out and a format
  // for one file. The tests after them read the final format, so they cannot move above this
  // point.
  if (!out->outDir.empty()) {
    if (files.empty() && out->filesFrom.empty()) return "give the files to convert (or --files-from LIST)";
    if (out->pageOptions != 0) return "--insert and --replace edit one output file, not a folder";
    if (out->batchPages == BatchPages::kNumber && out->page < 1) {
      return "--page needs a page number, 1 or more (or largest or all)";
    }
    out->inputs = files;
    // The batch's files already run on the threads: each PNG takes one.
    out->png.threads = 1;
  } else {
    // --in-place with one name: the input is its own output.
    if (out->inPlace && files.size() == 1) files.push_back(files[0]);
    // After the name is doubled, 'photo.bmp --in-place' passes as two names, both photo.bmp. An
    // empty list and a list of three or more end here.
    if (files.size() != 2) return "give one input and one output file (or -o DIR for many)";
    if (out->batchPages == BatchPages::kAll) return "--page all writes a file per page: give -o DIR";
    out->in = files[0];
    out->out = files[1];
    if (IsFolder(out->out)) {
      // Written into, as cp does: the input's name, the format's extension.
      if (out->in == "-") return "standard input has no name to write into " + out->out + ": name the output";
      // The format's extension is added to the input's name, so 'convert logo.bmp pages' with no
      // --format gives pages/logo.png. The format is not read from OUT in this branch, as a
      // folder's name says nothing about it.
      out->out = JoinPath(out->out, Stem(out->in) + FormatExtension(out->format));
    } else if (!out->formatGiven) {
      // OUT's name decides only when --format was not given. A name that ends in no known format
      // leaves 0, which CheckOutput accepts only for a .png name or standard output.
      out->format = SaveFormatFromName(out->out);
    }
    // 0 stands for no number asked for. A batch sets 1 instead, as its files already fill the
    // threads.
    out->png.threads = out->threadsGiven ? out->threads : 0;
  }
  if (out->pngLevelGiven && out->format != 0) return "--png-level needs a PNG output";
  if (out->pageOptions != 0 && out->format != FMT_ICO && out->format != FMT_CUR) {
    return "--insert and --replace need an icon or cursor output";
  }
  if (out->depth != 0 && out->format == 0) return "--depth needs a bitmap, icon or cursor output";
  if (out->reductionGiven && out->format == 0) return "--dither and --palette need a bitmap, icon or cursor output";
  // A depth of 0 passes, since a depth that fits the palette is then chosen in WriteOutput.
  if (out->reduction.Fixed() && out->depth > 8) return "--palette needs a palette depth (1, 4 or 8)";
  if (out->icon.hotSpotGiven && out->format != FMT_CUR) return "--hotspot needs a cursor output";
  if (out->thresholdGiven && out->format != FMT_ICO && out->format != FMT_CUR) {
    return "--alpha-threshold needs an icon or cursor output";
  }
  // Icon and cursor pages take their depth from the icon options, so both copies must agree. A
  // bitmap uses out->depth itself.
  out->icon.depth = out->depth;
  if (out->depth != 0 && !FormatTakesDepth(out->format, out->depth)) return DepthRefusal(out->format, out->depth);
  return "";
}

// Compares without regard to case, but lowers only s, so `tail` must be given in lower case:
// "LOGO.PNG" ends with ".png", while a tail of ".PNG" would match nothing.
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // holding a byte of 128 or more can have.
    if (tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

// "" when the output may be written as asked: its name agrees with the
// format, and an edited icon or cursor is one and has the page asked for.
std::string CheckOutput(const ConvertArgs& a, const std::string& out) {
  // With no --format, 0 can mean "PNG" or "name not recognised". A .png name or "-" settles it as
  // PNG, and anything else is refused, so that PNG data does not land in a file such as logo.gif.
  if (a.format == 0 && !a.formatGiven && out != "-" && !EndsWith(out, ".png")) {
    const size_t dot = out.rfind('.');
    // A dot counts only if no slash follows it and something comes after it. "out.d/logo" and
    // "logo." therefore have no extension, and "logo.gif" has ".gif".
    const bool extension = dot != std::string::npos && out.find('/', dot) == std::string::npos && dot + 1 < out.size();
    const std::string why = extension ? "bmpf does not write " + out.substr(dot) + " files"
                                      : "cannot tell the format from the name";
    return why + " (end the name in " + ExtensionWords() + ", or give --format)";
  }
  std::string error = CheckOutputName(out, a.format);
  if (!error.empty() || a.pageOptions == 0) return error;
  int32_t pages = 0;
  const bool inserting = a.pageOptions == PAGEOPT_INSERT;
  // Inserting may start a new file, so the target test is told which edit it is. The page count it
  // gives is then the range for --page: inserting allows one place past the last page, replacing
  // does not.
  error = CheckEditTarget(out, inserting, &pages);
  if (error.empty() && a.pageGiven) error = CheckPage(a.page, pages, inserting);
  return error;
}

// Writes the image to `work` in the output's format; "" on success, else
// the reason.
std::string WriteOutput(const ConvertArgs& a, const std::string& work, const std::string& outName,
                        const IconPageOptions& icon, int32_t outPage, SourceImage* image) {
  // Returns as soon as the writer for the format has run, each writer taking the image in another
  // form: PNG as loaded, icon pages as RGBA, and bitmaps as loaded but with a depth chosen first.
  if (a.format == 0) return WritePng(work, *image, a.png);
  if (a.format == FMT_ICO || a.format == FMT_CUR) {
    // An icon page is made from RGBA pixels, and the conversion can fail, so it comes before
    // anything is written.
    const std::string made = image->ToRgba();
    if (!made.empty()) return made;
    WrittenPage written;
    const std::string error = WriteIconPage(work, a.format, image->Rgba(), icon, a.pageOptions, outPage, &written);
    // Warned of only when the page was written, so a failed page gives its error and no remark
    // about colours lost.
    if (error.empty() && !written.lost.empty()) ReportWarning(a.switches, outName, written.lost);
    return error;
  }
  // A depth asked for comes first, then the one that fits a fixed palette, then one chosen from
  // the image. The order matters: with --palette windows16 the image's own colour count must not
  // decide.
  const int32_t depth = a.depth               ? a.depth
                        : a.reduction.Fixed() ? PaletteDepth(a.reduction, a.format)
                                              : DefaultDepth(a.format, *image);
  // Runs before the save, because it can answer with a reason to refuse the loss, and then nothing
  // must be written.
  const std::string refused = WarnOfLoss(a.switches, outName, BitmapLosses(a.format, depth, *image));
  if (!refused.empty()) return refused;
  // RLE rows are packed on the threads a PNG gets.
  return SaveImage(work, *image, a.format, depth, a.pageOptions, outPage, a.reduction, a.png.threads);
}

// Why page `page` of the input cannot be an icon or cursor page, from its
// header alone, before it is loaded; "" when it may be, or when its header
// cannot be read (the load then says why).
std::string RefuseLargePage(const Input& input, int32_t page) {
  // Returning "" for an unreadable header does not let the page through: loading it fails later
  // with a message that says more about the cause.
  uint32_t width = 0, height = 0;
  int32_t bits = 0;
  if (!DescribeInputPage(input, page, &width, &height, &bits).empty()) return "";
  return CheckIconPageSize(width, height);
}

// Converts a band at a time when the input and the output allow it: a new
// PNG or bitmap (not an icon or cursor) of a bitmap file whose rows are all
// there and stored uncompressed (ReadsByBands), at a depth its rows alone
// make (PlanBandSave). Sets *streamed when it took the conversion, and
// returns the error if any; otherwise the image is for loading whole.
Error ConvertByBands(const ConvertArgs& a, int32_t page, const Input& input, const std::string& out,
                     const std::string& outName, OutputLinks links, bool* streamed) {
  *streamed = false;
  // Edits and icon outputs need the whole image, so they are turned away before the input is
  // looked at.
  if (a.pageOptions != 0 || a.format == FMT_ICO || a.format == FMT_CUR) return {};
  FileInfoRecord info;
  // From a successful answer here on, *streamed is true, so an error in opening or planning is
  // final and is not tried again by loading the image whole.
  if (!ReadsByBands(input, page, &info)) return {};
  *streamed = true;
  BandRows rows;
  BandSave plan;
  std::string error = rows.Open(input, page, info);
  if (error.empty()) error = PlanBandSave(rows, a.format, a.depth, a.reduction, a.png, &plan);
  if (!error.empty()) return {input.MessageName(), error};
  *streamed = plan.streams;
  // The plan has the last word: where it finds that rows alone are not enough, *streamed is false
  // again and no error is returned, which tells ConvertFile to load the image.
  if (!*streamed) return {};
  error = WriteNewFile(
      out, [&](const std::string& work) { return SaveBands(work, rows, plan); }, a.inPlace, links);
  if (error.empty()) return {};
  // The callback both reads and writes, so its error could come from either side. If the rows hold
  // an error the input is named, otherwise the output.
  return rows.Error().empty() ? Error{outName, error} : Error{input.MessageName(), rows.Error()};
}

// The largest page of the input, in *page, and when the input has others,
// in *note the words that say which was taken and how many were left out;
// the error when no page can be converted.
Error ChooseLargest(const Input& input, const Switches& switches, int32_t* page, std::string* note) {
  int32_t count = 0;
  const Error error = LargestPage(input, switches, page, &count);
  // With a single page there was no choice, so *note stays empty and nothing is said. *page is set
  // in both cases.
  if (error.Failed() || count == 1) return error;
  uint32_t width = 0, height = 0;
  int32_t bits = 0;
  DescribeInputPage(input, *page, &width, &height, &bits);
  // For page 3 of 5 at 48 x 48 the words are "converted page 3 of 5 (48 x 48, the largest); 4
  // other pages left out (--page N)".
  const int32_t others = count - 1;
  *note = "converted page " + std::to_string(*page) + " of " + std::to_string(count) + " (" + std::to_string(width) +
          " x " + std::to_string(height) + ", the largest); " + std::to_string(others) + " other page" +
          (others == 1 ? "" : "s") + " left out (--page N)";
  return {};
}

// Loads the page to convert: an SVG drawn at the size --size asks for,
// any other input as LoadInputSource does; "" or the error.
std::string LoadConverted(const ConvertArgs& a, const Input& input, int32_t page, SourceImage* image) {
  // ParseSizeOption sets the side or the pair, so testing the side and the width covers both
  // forms.
  const bool sized = a.sizeSide || a.sizeWidth;
  if (sized && !input.IsSvg()) return "--size is for SVG inputs, drawn at that size";
  // An SVG without --size goes the common way. Below this line the input is an SVG and a size was
  // asked for.
  if (!input.IsSvg() || !sized) return LoadInputSource(input, page, a.switches, image);
  // An SVG has one page, and this path goes round LoadInputSource, so the page number has to be
  // checked here.
  std::string error = CheckPage(page, 1, false);
  uint32_t width = a.sizeWidth, height = a.sizeHeight;
  if (error.empty() && a.sizeSide) {
    uint32_t ownWidth = 0, ownHeight = 0;
    // A document without a size of its own is drawn square.
    if (!MeasureInputSvg(input, &ownWidth, &ownHeight).empty()) ownWidth = ownHeight = 0;
    // Works out width and height from the one side asked for and the document's own size. With WxH
    // they were set from the options above and this step is passed over.
    FitSvgSize(ownWidth, ownHeight, a.sizeSide, &width, &height);
  }
  // The drawing goes straight into the RGBA form of the image, so there is no palette or bitmap
  // behind it.
  return error.empty() ? LoadInputSvg(input, width, height, &image->Rgba()) : error;
}

}  // namespace

// Converts one file and returns an Error naming the side that failed. Callers should start
// *skipped at false, as an edit does not touch it. `writeAt`, when not empty, is the path really
// written while `out` is the name shown. `opened`, when not null, is an input already open, used
// instead of opening `in`; it stays the caller's.
Error ConvertFile(const ConvertArgs& a, const std::string& in, const std::string& out, bool* skipped,
                  const std::string& writeAt, const Input* opened) {
  const std::string outName = out == "-" ? "standard output" : out;
  // File work goes through `at`, messages through outName or out, so a user does not see the path
  // used to reach the folder.
  const std::string& at = writeAt.empty() ? out : writeAt;
  // An output reached through a folder's descriptor is in a tree bmpf
  // walks: a link at its name is refused, not followed out of the tree.
  const OutputLinks links = writeAt.empty() ? OutputLinks::kFollowed : OutputLinks::kRefused;
  std::string error = RefuseTerminal(at, a.switches.force);
  if (!error.empty()) return {outName, error};
  // Output checks come before the input is opened, so a name that cannot be written costs no
  // loading, and a refused edit leaves OUT untouched.
  error = CheckOutput(a, at);
  if (!error.empty()) return {out, error};
  // With --insert or --replace, --page is the output's page.
  const bool editing = a.pageOptions != 0;
  if (!editing) {
    // Only for a new output: an edit is meant to change an existing file, so the tests for
    // overwriting would refuse just what was asked. --in-place is passed on as consent to write
    // over the input.
    error = CheckNewOutput(at, {in}, a.switches.noClobber, skipped, a.inPlace ? OwnInput::kAsked : OwnInput::kOffered);
    if (!error.empty()) return {outName, error};
    if (*skipped) return {};
  }
  // In an edit --page belongs to OUT, so IN's page comes from --in-page. Otherwise --page is IN's
  // page, or ChooseLargest sets it below.
  int32_t inPage = editing ? a.inPage : a.page;
  const int32_t outPage = editing && a.pageGiven ? a.page : -1;  // -1: none given
  // Both are declared here because `source`, and then `input`, may point to either of them until
  // the function ends. Moving them into the branches that fill them would leave that pointer
  // dangling.
  Input own, frame;
  // From here to the test after loading, a failure is kept in `error` and each step runs only
  // while it is empty, so one place reports them all as the input's.
  if (!opened) error = own.Open(in);
  const Input* source = opened ? opened : &own;
  // An animated cursor gives the frame asked for (the first), an input of its own.
  if (error.empty() && source->Description().kind == InputKind::kAnimatedCursor) {
    // Frame 0 means that none was asked for and becomes 1. From here on the frame is treated as an
    // input like any other, with pages of its own.
    error = OpenAniFrame(*source, a.frame == 0 ? 1 : static_cast<uint32_t>(a.frame), &frame);
    source = &frame;
  } else if (error.empty() && a.frame != 0) {
    error = "--frame is for animated cursors (.ani); this input has no frames";
  }
  const Input& input = *source;
  // Said once the page is converted, so that a failure stays one line.
  std::string note;
  // An edit does not look for the largest page, since its input page was settled by --in-page.
  if (error.empty() && !editing && a.batchPages == BatchPages::kLargest) {
    const Error none = ChooseLargest(input, a.switches, &inPage, &note);
    if (none.Failed()) return none;
  }
  // Wraps the returns that follow a conversion and adds the note only if the result is no failure.
  const auto noted = [&](const Error& result) {
    if (!result.Failed() && !note.empty()) ReportNote(a.switches, InputName(in), note);
    return result;
  };
  // Tried before the load, as its use is to avoid holding the whole image in memory. When it
  // neither streams nor fails, nothing has been written and the common path below starts afresh.
  if (error.empty() && !editing) {
    bool streamed = false;
    const Error banded = ConvertByBands(a, inPage, input, at, outName, links, &streamed);
    if (streamed || banded.Failed()) return noted(banded);
  }
  // Applies to edits as well as to new files. The header is enough to refuse a page that is too
  // large, which saves decoding it first.
  if (error.empty() && (a.format == FMT_ICO || a.format == FMT_CUR)) {
    const std::string tooLarge = RefuseLargePage(input, inPage);
    if (!tooLarge.empty()) return {outName, tooLarge};
  }
  SourceImage image;
  if (error.empty()) error = LoadConverted(a, input, inPage, &image);
  // Ends the chain begun at the opening of the input: past this line the image is loaded, and what
  // fails later is the output's.
  if (!error.empty()) return {InputName(in), error};
  // A copy, as `a` is const and in a batch serves many files, while the inherited hot spot belongs
  // to this one.
  IconPageOptions icon = a.icon;
  // A cursor page's own hot spot, else the one an extracted page's name carries.
  icon.inheritedGiven =
      CursorHotSpot(input.Directory(), inPage, &icon.inherited) || HotSpotFromName(in, &icon.inherited);
  // Meant to be called once: it releases the image after writing, so a second call would have no
  // pixels to write.
  const auto write = [&](const std::string& work) {
    const std::string written = WriteOutput(a, work, outName, icon, outPage, &image);
    // Given back before the output is put in place, so that the two overlap.
    image.Release();
    return written;
  };
  // An icon being edited is edited in a copy and written back in place; a
  // new output appears under its name only when complete.
  error = editing ? EditInPlace(at, write) : WriteNewFile(at, write, a.inPlace, links);
  // `error` may be empty here. An Error without words counts as success, so this one return serves
  // both outcomes.
  return noted({outName, error});
}

namespace {

// Turns the parsed values into an exit status. Usage errors come first, then the palette is read,
// and only then is an input or output touched.
int RunConvert(const ConvertValues& values, const Switches& switches) {
  // One file; a batch (-o DIR) converts each of its files as it asks.
  if (!values.output.given && IsCursorConversion(values.format.given ? values.format.text : "", values.files)) {
    // Options that shape or place a single page mean nothing for a cursor converted whole. They
    // are passed on as one flag, so that the cursor conversion can refuse them.
    const bool others = values.page.given || values.frame.given || values.depth.given || values.hotSpot.given ||
                        values.insert || values.replace || values.inPlace;
    return RunCursorConversion(values.files, values.format.given && values.format.text == "x11", others, switches);
  }
  ConvertArgs parsed;
  std::string usage = ParseConvertArgs(values, &parsed);
  if (!usage.empty()) return UsageError("convert", usage);
  parsed.switches = switches;
  // Icon pages carry their own copy of the strict switch, as WriteIconPage gets the icon options
  // and not the switches.
  parsed.icon.strict = switches.strict;
  // May read a file, so it waits until the command line has passed. It fills in parsed.reduction,
  // which the depth test and the copy below both need complete.
  const Error unread = LoadPalette(switches, &parsed.reduction);
  if (unread.Failed()) return ReportError(unread);
  if (parsed.depth != 0) usage = CheckPaletteDepth(parsed.reduction, parsed.depth);
  if (!usage.empty()) return UsageError("convert", usage);
  // Has to come after LoadPalette: a copy made earlier would lack the palette's colours, and icon
  // pages would be reduced without them.
  parsed.icon.reduction = parsed.reduction;
  if (!parsed.outDir.empty()) {
    // The batch builds each output name from these two and the input's name, so they are settled
    // once here. For ordinary formats the extension follows `format`, where 0 gives the one for
    // PNG.
    parsed.naming.dir = parsed.outDir;
    // X11 cursor files have no extension.
    parsed.naming.extension = parsed.cursorFormat == CursorFormat::kX11   ? ""
                              : parsed.cursorFormat == CursorFormat::kAni ? ".ani"
                                                                          : FormatExtension(parsed.format);
    return RunConvertBatch(parsed);
  }
  bool skipped = false;
  const Error error = ConvertFile(parsed, parsed.in, parsed.out, &skipped);
  if (error.Failed()) return ReportError(error);
  // A skipped output is no failure: it is reported, and the exit status stays kExitOk.
  if (skipped) ReportSkipped(parsed.out);
  return kExitOk;
}

}  // namespace

// The options are bound to fields of *v and filled when the command line is parsed, after this
// function returns. The callback's copy of the shared pointer keeps them alive until RunConvert
// has read them.
CommandRun DefineConvert(CLI::App* app) {
  auto v = std::make_shared<ConvertValues>();
  AddValue(app, "--page", "N|largest|all", &v->page,
           "the page of IN to convert, counted from 1, or the largest (the default), or with -o DIR all, each "
           "as NAME-N-WxH.png (a cursor page NAME-N-WxH-hotspotX,Y.png) as extract names them, each an output "
           "of its own in the checks, skips and report; a page that does not exist is an error");
  AddValue(app, "--frame", "N", &v->frame, "of an animated cursor (.ani) IN, the frame to convert (default 1)");
  AddValue(app, "--format", "png|bmp|rle|os2|os2v2|ico|cur|x11|ani", &v->format,
           "write this format, whatever OUT's name; x11: an X11 cursor file of every step and page of an .ani or "
           ".cur IN, through libXcursor; ani (with -o DIR): an animated cursor of each X11 cursor IN");
  AddValue(app, "--depth", "D", &v->depth, "the depth of a bitmap, icon or cursor output (default: see above)");
  AddFlag(app, "--in-place", &v->inPlace,
          "let OUT be IN itself (give the name once), replaced only when the new file is complete, keeping its "
          "mode, owner and links");
  AddFlag(app, "--insert", &v->insert, "add the image to the icon or cursor OUT as page --page N (default: last)");
  AddFlag(app, "--replace", &v->replace, "replace page --page N (default: the last) of the icon or cursor OUT");
  AddValue(app, "--in-page", "N", &v->inPage, "with --insert or --replace, the page of IN to take");
  AddValue(app, "--hotspot", "X,Y", &v->hotSpot, "the hot spot of a cursor page (0 to 65535 each)");
  AddValue(app, "--alpha-threshold", "N", &v->alphaThreshold,
           "icon and cursor pages of 1 to 24 bits: alpha below N (0 to 255, default 128) is transparent, the "
           "rest opaque");
  AddValue(app, "--png-level", "N", &v->pngLevel,
           "zlib level of a PNG output, 0 (stored) to 9 (smallest, slowest); default 6");
  AddValue(app, "-j,--jobs", "N", &v->jobs,
           "threads (default: every CPU bmpf may use): one PNG or RLE bitmap is packed on N threads; with -o "
           "DIR, N files at once");
  AddValue(app, "-o,--output", "DIR", &v->output, "convert every IN into the folder DIR");
  // Options added with this group are listed under their own heading in the help. Grouping is for
  // display only: that they need -o DIR is enforced in ParseConvertArgs, so a new batch option has
  // to be added to the test there too.
  const char* batch = "large batches (with -o DIR)";
  AddValue(app, "--files-from", "LIST", &v->filesFrom,
           "also convert the paths in LIST, one a line (- reads standard input); empty lines are skipped, the "
           "list is read as it goes (in chunks of 4096 of this shard's entries, each checked and converted "
           "before the next)")
      ->group(batch);
  AddFlag(app, "-0,--null", &v->null, "LIST is NUL-separated (find -print0)")->group(batch);
  AddValue(app, "--shard", "K/N", &v->shard,
           "take only the inputs whose 0-based position (the arguments first, then LIST) is K modulo N")
      ->group(batch);
  AddFlag(app, "--keep-paths", &v->keepPaths,
          "write a/b/c.bmp as DIR/a/b/c.png, making folders; absolute paths, '..' and folders leading out of "
          "DIR are refused for that file")
      ->group(batch);
  AddValue(app, "--base", "DIR", &v->base, "with --keep-paths, take paths relative to DIR")->group(batch);
  AddFlag(app, "--skip-existing", &v->skipExisting,
          "skip an input whose output exists (outputs appear only complete); temporary files a killed run left "
          "next to an output are removed before it is written")
      ->group(batch);
  AddValue(app, "--report", "FILE|-", &v->report,
           "one JSON line per input (input, output, status, reason, bytes_in, bytes_out, ms), flushed per line; "
           "with -q the report is all that is written")
      ->group(batch);
  AddValue(app, "--dither", "none|fs[=LEVEL]|ordered[=N]", &v->dither,
           "how a reduction to a palette maps the colours it lacks (default: see above)");
  AddValue(app, "--palette", "windows16|web|FILE", &v->palette,
           "reduce onto a fixed palette, or onto the palette of FILE");
  AddValue(app, "--size", "N|WxH", &v->size,
           "draw an SVG input with N pixels on its longer side, or fitted into W x H (centred)");
  AddOperands(app, &v->files);
  return [v](const Switches& switches) { return RunConvert(*v, switches); };
}

}  // namespace bmpf_tool
