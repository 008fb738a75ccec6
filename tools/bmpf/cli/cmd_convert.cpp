// bmpf convert: one page of a bitmap, icon or cursor file to PNG, or a PNG
// or any file the module reads to every format the module writes.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "cli/convert.h"
#include "files/new_output.h"
#include "files/safe_edit.h"
#include "files/spooled_input.h"
#include "pixels/pixel_limit.h"
#include "pixels/rgba_image.h"
#include "read/band_rows.h"
#include "read/file_kind.h"
#include "read/input_image.h"
#include "read/page_name.h"
#include "read/source_image.h"
#include "read/svg_input.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "icons/icon_output.h"
#include "save/losses.h"
#include "outputs/output_names.h"
#include "save/png_from_image.h"
#include "save/bitmap_save.h"
#include "save/band_saves.h"
#include "outputs/terminal_output.h"

namespace bmpf_tool {

const char kConvertHelp[] =
    "usage: bmpf convert IN OUT [--page N] [--format F] [--depth D] [--insert | --replace]\n"
    "                           [--hotspot X,Y] [--alpha-threshold N] [--png-level N] [-j N]\n"
    "                           [--size N|WxH]\n"
    "       bmpf convert IN... -o DIR [--format F] [--depth D] [-j N] [--png-level N]\n"
    "                    [--files-from LIST|- [-0]] [--shard K/N] [--keep-paths [--base DIR]]\n"
    "                    [--page N|largest|all] [--skip-existing] [--report FILE|-]\n"
    "\n"
    "Loads one page of a PNG, SVG, bitmap, icon or cursor file and writes it as a\n"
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
    "         alpha, PNG-stored at 256; see 'bmpf icon --help'); a cursor page\n"
    "         takes --hotspot X,Y, else keeps the hot spot of the cursor it is\n"
    "         made from, else the one in IN's name (NAME-N-WxH-hotspotX,Y.png,\n"
    "         as extract writes), else (--replace) the replaced page's;\n"
    "         at 1 to 24 bits alpha below --alpha-threshold N (default 128) is\n"
    "         transparent, the rest opaque\n"
    "The default depth is the smallest palette that holds the colours exactly,\n"
    "else 24, and 32 for a bmp output of an image with transparency; more\n"
    "colours than a depth holds are reduced to a palette (a palette chosen for\n"
    "the image, each pixel its nearest entry, undithered). A 32-bit bmp or rle\n"
    "output with transparency has its alpha named in a 124-byte header (as\n"
    "Pillow, ImageMagick and gdk-pixbuf read it); an opaque one is a plain\n"
    "40-byte bitmap.\n"
    "--page picks the page of IN, counted from 1 (default 1; for -o DIR see\n"
    "below); a page that does not exist is an error. With --insert or\n"
    "--replace OUT is an icon or cursor edited in place (see 'Safe outputs\n"
    "and edits' in the README): the image is added as page N (N up to the\n"
    "page count + 1), or replaces page N (no --page: added last, or replaces\n"
    "the last); then --in-page N picks the page of IN. --insert makes OUT\n"
    "when it does not exist; a file that is not a well-formed icon or cursor\n"
    "is refused and left as it was. Without them OUT is written anew, and its\n"
    "name must not say another format than the one written (--format png\n"
    "writes PNG).\n"
    "An SVG is drawn at the size it gives itself, or with --size N at N pixels\n"
    "on its longer side, or fitted into WxH (centred, its aspect kept). It is\n"
    "drawn by librsvg in a process of its own, stopped after 20 seconds\n"
    "(BMPF_SVG_TIME_LIMIT sets other seconds) and kept to 1 GiB; it loads no\n"
    "other file or URL it names.\n"
    "IN may be - for standard input, OUT - for standard output.\n"
    "A PNG is compressed in strips on -j N threads (default: every core) at\n"
    "zlib level --png-level N, 0 (stored) to 9 (smallest, slowest); default 6.\n"
    "With -o DIR every IN is converted into DIR (as NAME.png, or NAME.bmp,\n"
    "NAME.ico, NAME.cur for --format), N files at once on -j N threads\n"
    "(default: every core; each file's PNG then takes one thread),\n"
    "with a progress bar on a terminal and a summary at the end; a file that\n"
    "fails does not stop the others. DIR and missing folders above it are\n"
    "made. Two inputs of the same NAME would share an output: such a batch is\n"
    "refused before anything is written. An output is never left half-written:\n"
    "it appears under its name only when complete, and an interrupt removes\n"
    "every temporary file.\n"
    "In a batch --page picks the pages of each input (a bitmap or PNG has one,\n"
    "which every choice takes):\n"
    "  --page largest     the page of most pixels, the deepest of those (the\n"
    "                     default: an icon's large page, not its 16 x 16 one)\n"
    "  --page N           page N; an input of fewer pages is skipped and\n"
    "                     reported, and does not fail the batch\n"
    "  --page all         every page, each as NAME-N-WxH.png (a cursor page\n"
    "                     NAME-N-WxH-hotspotX,Y.png) as extract names them, each\n"
    "                     an output of its own in the checks, skips and report\n"
    "Large batches (see 'Large batches' in the README):\n"
    "  --files-from LIST  also convert the paths in LIST, one a line (- reads\n"
    "                     standard input); empty lines are skipped, the list is\n"
    "                     read as it goes (in chunks of 4096 of this shard's\n"
    "                     entries, each checked and converted before the next)\n"
    "  -0, --null         LIST is NUL-separated (find -print0)\n"
    "  --shard K/N        take only the inputs whose 0-based position (the\n"
    "                     arguments first, then LIST) is K modulo N\n"
    "  --keep-paths       write a/b/c.bmp as DIR/a/b/c.png, making folders;\n"
    "                     absolute paths, '..' and folders leading out of DIR\n"
    "                     are refused for that file\n"
    "  --base DIR         with --keep-paths, take paths relative to DIR\n"
    "  --skip-existing    skip an input whose output exists (outputs appear\n"
    "                     only complete); temporary files a killed run left\n"
    "                     next to an output are removed before it is written\n"
    "  --report FILE      one JSON line per input (input, output, status,\n"
    "                     reason, bytes_in, bytes_out, ms), flushed per line;\n"
    "                     with -q the report is all that is written\n"
    "\n"
    "examples:\n"
    "  bmpf convert app.ico app-48.png --page 3\n"
    "  bmpf convert logo.png logo.bmp --depth 8\n"
    "  bmpf convert logo.svg logo.png --size 512\n"
    "  bmpf convert logo.png app.ico --insert --page 1\n"
    "  bmpf convert photos/*.bmp -o png/ -j 4\n"
    "  bmpf convert icons/*.ico -o pages/ --page all\n"
    "  find photos -name '*.bmp' -print0 | bmpf convert --files-from - -0 -o png/ --keep-paths\n"
    "  bmpf convert app.ico - --format png | display\n";

namespace {

// Reads a number option's value into *value; "" on success.
std::string ParseNumberOption(const Args& args, size_t* i, int32_t* value, bool* given) {
  const std::string& name = args[*i];
  if (*i + 1 >= args.size() || !ParseNumber(args[*i + 1], value)) return name + " needs a number";
  ++*i;
  if (given) *given = true;
  return "";
}

// Reads --page's value: a page number, or for a batch the words largest
// and all; "" on success.
std::string ParsePageOption(const Args& args, size_t* i, ConvertArgs* out) {
  const std::string word = *i + 1 < args.size() ? args[*i + 1] : "";
  if (word != "largest" && word != "all") {
    out->batchPages = BatchPages::kNumber;
    const std::string error = ParseNumberOption(args, i, &out->page, &out->pageGiven);
    return error.empty() ? "" : error + " (with -o DIR also largest or all)";
  }
  out->batchPages = word == "all" ? BatchPages::kAll : BatchPages::kLargest;
  out->pageGiven = true;
  ++*i;
  return "";
}

// Reads --size's value, N or WxH (each 1 to 65535); "" on success.
std::string ParseSizeOption(const Args& args, size_t* i, ConvertArgs* out) {
  const std::string word = *i + 1 < args.size() ? args[++*i] : "";
  const size_t x = word.find_first_of("xX");
  int32_t w = 0, h = 0;
  const bool read = x == std::string::npos ? ParseNumber(word, &w)
                                           : ParseNumber(word.substr(0, x), &w) && ParseNumber(word.substr(x + 1), &h);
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

// Reads the options and files; "" on success, else what is wrong.
std::string ReadConvertOptions(const Args& args, ConvertArgs* out, std::vector<std::string>* files) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (a == "--") {
      files->insert(files->end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a == "--page") {
      error = ParsePageOption(args, &i, out);
    } else if (a == "--size") {
      error = ParseSizeOption(args, &i, out);
    } else if (a == "--in-page") {
      error = ParseNumberOption(args, &i, &out->inPage, &out->inPageGiven);
    } else if (a == "--depth") {
      error = ParseNumberOption(args, &i, &out->depth, nullptr);
    } else if (a == "-j") {
      error = ParseNumberOption(args, &i, &out->threads, &out->threadsGiven);
    } else if (a == "--png-level") {
      int32_t n = 0;
      if (i + 1 >= args.size() || !ParseNumber(args[++i], &n) || n < 0 || n > 9) return "--png-level needs 0 to 9";
      out->png.level = n;
      out->pngLevelGiven = true;
    } else if (a == "--hotspot") {
      if (i + 1 >= args.size() || !ParseHotSpot(args[++i], &out->icon.hotSpot))
        return "--hotspot needs X,Y (0 to 65535)";
      out->icon.hotSpotGiven = true;
    } else if (a == "--alpha-threshold") {
      int32_t n = 0;
      if (i + 1 >= args.size() || !ParseNumber(args[++i], &n) || n < 0 || n > 255)
        return "--alpha-threshold needs 0 to 255";
      out->icon.alphaThreshold = static_cast<uint32_t>(n);
      out->thresholdGiven = true;
    } else if (a == "-o") {
      if (i + 1 >= args.size() || args[i + 1] == "-") {
        return "-o needs a folder (many outputs cannot share standard output)";
      }
      out->outDir = args[++i];
    } else if (a == "--format") {
      if (i + 1 >= args.size()) return "--format needs png, bmp, rle, os2, os2v2, ico or cur";
      out->format = SaveFormatFromWord(args[++i]);
      const bool png = args[i] == "png" || args[i] == "PNG";
      if (out->format == 0 && !png) return "unknown format '" + args[i] + "' (png, bmp, rle, os2, os2v2, ico or cur)";
      out->formatGiven = true;
    } else if (a == "--files-from" || a == "--base" || a == "--report") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return a + " needs a file";
      (a == "--files-from" ? out->filesFrom : a == "--base" ? out->naming.base : out->report) = args[++i];
    } else if (a == "--shard") {
      if (i + 1 >= args.size() || !ParseShard(args[++i], &out->shard)) {
        return "--shard needs K/N with N 1 or more and K from 0 to N-1 (such as --shard 0/4)";
      }
      out->shardGiven = true;
    } else if (a == "-0" || a == "--null") {
      out->nullSeparated = true;
    } else if (a == "--keep-paths") {
      out->naming.keepPaths = true;
    } else if (a == "--skip-existing") {
      out->skipExisting = true;
    } else if (a == "--in-place") {
      out->inPlace = true;
    } else if (a == "--insert" || a == "--replace") {
      const uint32_t option = a == "--insert" ? PAGEOPT_INSERT : PAGEOPT_REPLACE;
      if (out->pageOptions != 0 && out->pageOptions != option) return "give --insert or --replace, not both";
      out->pageOptions = option;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else {
      files->push_back(a);
    }
    if (!error.empty()) return error;
  }
  return "";
}

// Reads IN, OUT (or IN... -o DIR) and the options; "" on success, else what
// is wrong.
std::string ParseConvertArgs(const Args& args, ConvertArgs* out) {
  std::vector<std::string> files;
  const std::string error = ReadConvertOptions(args, out, &files);
  if (!error.empty()) return error;
  if (out->inPageGiven && out->pageOptions == 0) return "--in-page goes with --insert or --replace";
  if (out->inPlace && out->pageOptions != 0) return "--in-place is for new outputs; --insert and --replace edit in place";
  const bool batchOnly = !out->filesFrom.empty() || out->shardGiven || out->naming.keepPaths ||
                         !out->naming.base.empty() || out->skipExisting || !out->report.empty();
  if (batchOnly && out->outDir.empty()) {
    return "--files-from, --shard, --keep-paths, --base, --skip-existing and --report go with -o DIR";
  }
  if (out->nullSeparated && out->filesFrom.empty()) return "-0 goes with --files-from";
  if (out->threadsGiven && out->threads < 1) return "-j needs a number of threads, 1 or more";
  if (!out->naming.base.empty() && !out->naming.keepPaths) return "--base goes with --keep-paths";
  if (out->filesFrom == "-" && std::find(files.begin(), files.end(), "-") != files.end()) {
    return "standard input is the list (--files-from -); it cannot also be an input";
  }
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
    if (files.size() != 2) return "give one input and one output file (or -o DIR for many)";
    if (out->pageGiven && out->batchPages != BatchPages::kNumber) {
      return "--page largest and --page all go with -o DIR; one output takes a page number";
    }
    out->in = files[0];
    out->out = files[1];
    if (!out->formatGiven) out->format = SaveFormatFromName(out->out);
    out->png.threads = out->threadsGiven ? out->threads : 0;
  }
  if (out->pngLevelGiven && out->format != 0) return "--png-level needs a PNG output";
  if (out->pageOptions != 0 && out->format != FMT_ICO && out->format != FMT_CUR) {
    return "--insert and --replace need an icon or cursor output";
  }
  if (out->depth != 0 && out->format == 0) return "--depth needs a bitmap, icon or cursor output";
  if (out->icon.hotSpotGiven && out->format != FMT_CUR) return "--hotspot needs a cursor output";
  if (out->thresholdGiven && out->format != FMT_ICO && out->format != FMT_CUR) {
    return "--alpha-threshold needs an icon or cursor output";
  }
  out->icon.depth = out->depth;
  if (out->depth != 0 && !FormatTakesDepth(out->format, out->depth)) return DepthRefusal(out->format, out->depth);
  return "";
}

bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

// "" when the output may be written as asked: its name agrees with the
// format, and an edited icon or cursor is one and has the page asked for.
std::string CheckOutput(const ConvertArgs& a, const std::string& out) {
  if (a.format == 0 && !a.formatGiven && out != "-" && !EndsWith(out, ".png")) {
    return "cannot tell the format from the name (end it in " + ExtensionWords() + ", or give --format)";
  }
  std::string error = CheckOutputName(out, a.format);
  if (!error.empty() || a.pageOptions == 0) return error;
  int32_t pages = 0;
  const bool inserting = a.pageOptions == PAGEOPT_INSERT;
  error = CheckEditTarget(out, inserting, &pages);
  if (error.empty() && a.pageGiven) error = CheckPage(a.page, pages, inserting);
  return error;
}

// Writes the image to `work` in the output's format; "" on success, else
// the reason.
std::string WriteOutput(const ConvertArgs& a, const std::string& work, const std::string& outName,
                        const IconPageOptions& icon, int32_t outPage, SourceImage* image) {
  if (a.format == 0) return WritePng(work, *image, a.png);
  if (a.format == FMT_ICO || a.format == FMT_CUR) {
    const std::string made = image->ToRgba();
    if (!made.empty()) return made;
    WrittenPage written;
    const std::string error = WriteIconPage(work, a.format, image->Rgba(), icon, a.pageOptions, outPage, &written);
    if (error.empty() && !written.lost.empty()) ReportWarning(outName, written.lost);
    return error;
  }
  const int32_t depth = a.depth ? a.depth : DefaultDepth(a.format, *image);
  const std::string refused = WarnOfLoss(outName, BitmapLosses(a.format, depth, *image));
  if (!refused.empty()) return refused;
  return SaveImage(work, *image, a.format, depth, a.pageOptions, outPage);
}

// Converts a band at a time when the input and the output allow it: a new
// PNG or bitmap (not an icon or cursor) of a bitmap file whose rows are all
// there and stored uncompressed (ReadsByBands), at a depth its rows alone
// make (StreamsAt). Such an image is never held, so only the pixel limit
// itself applies to it, not the memory an image held would need. Sets
// *streamed when it took the conversion, and returns "" or the error
// naming its file; otherwise the image is for loading whole.
std::string ConvertByBands(const ConvertArgs& a, const Input& input, const std::string& out,
                           const std::string& outName, bool* streamed) {
  *streamed = false;
  if (a.pageOptions != 0 || a.format == FMT_ICO || a.format == FMT_CUR) return "";
  FileInfoRecord info;
  if (!ReadsByBands(input, a.page, &info)) return "";
  *streamed = true;
  const int64_t height = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
  std::string error = CheckPixelLimit(static_cast<uint64_t>(info.width), static_cast<uint64_t>(height));
  BandRows rows;
  if (error.empty()) error = rows.Open(input, a.page, info);
  int32_t depth = a.depth;
  if (error.empty() && a.format != 0 && depth == 0) depth = StreamDefaultDepth(a.format, rows, &error);
  if (!error.empty()) return About(input.MessageName(), error);
  *streamed = a.format == 0 ? StreamsToPng(rows.Image()) : StreamsAt(rows.Image(), depth);
  if (!*streamed) return "";
  error = WriteNewFile(
      out,
      [&](const std::string& work) {
        return a.format == 0 ? StreamPng(work, rows, a.png) : StreamBitmap(work, rows, a.format, depth);
      },
      a.inPlace);
  if (error.empty()) return "";
  return rows.Error().empty() ? About(outName, error) : About(input.MessageName(), rows.Error());
}

// Loads the page to convert: an SVG drawn at the size --size asks for,
// any other input as LoadInputSource does; "" or the error.
std::string LoadConverted(const ConvertArgs& a, const Input& input, int32_t page, SourceImage* image) {
  const bool sized = a.sizeSide || a.sizeWidth;
  if (sized && !input.IsSvg()) return "--size is for SVG inputs, drawn at that size";
  if (!input.IsSvg() || !sized) return LoadInputSource(input, page, image);
  std::string error = CheckPage(page, 1, false);
  uint32_t width = a.sizeWidth, height = a.sizeHeight;
  if (error.empty() && a.sizeSide) {
    uint32_t ownWidth = 0, ownHeight = 0;
    // A document without a size of its own is drawn square.
    if (!MeasureInputSvg(input, &ownWidth, &ownHeight).empty()) ownWidth = ownHeight = 0;
    FitSvgSize(ownWidth, ownHeight, a.sizeSide, &width, &height);
  }
  return error.empty() ? LoadInputSvg(input, width, height, &image->Rgba()) : error;
}

}  // namespace

std::string ConvertFile(const ConvertArgs& a, const std::string& in, const std::string& out, bool* skipped) {
  const std::string outName = out == "-" ? "standard output" : out;
  std::string error = RefuseTerminal(out);
  if (!error.empty()) return About(outName, error);
  error = CheckOutput(a, out);
  if (!error.empty()) return About(out, error);
  // With --insert or --replace, --page is the output's page.
  const bool editing = a.pageOptions != 0;
  if (!editing) {
    error = CheckNewOutput(out, {in}, skipped, a.inPlace ? OwnInput::kAsked : OwnInput::kOffered);
    if (!error.empty()) return About(outName, error);
    if (*skipped) return "";
  }
  const int32_t inPage = editing ? a.inPage : a.page;
  const int32_t outPage = editing && a.pageGiven ? a.page : -1;  // -1: none given
  Input input;
  error = input.Open(in);
  if (error.empty() && !editing) {
    bool streamed = false;
    error = ConvertByBands(a, input, out, outName, &streamed);
    if (streamed) return error;
  }
  SourceImage image;
  if (error.empty()) error = LoadConverted(a, input, inPage, &image);
  if (!error.empty()) return About(InputName(in), error);
  IconPageOptions icon = a.icon;
  // A cursor page's own hot spot, else the one an extracted page's name carries.
  icon.inheritedGiven =
      CursorHotSpot(input.Directory(), inPage, &icon.inherited) || HotSpotFromName(in, &icon.inherited);
  const auto write = [&](const std::string& work) {
    const std::string written = WriteOutput(a, work, outName, icon, outPage, &image);
    // Given back before the output is put in place, so that the two overlap.
    image.Release();
    return written;
  };
  // An icon being edited is edited in a copy and written back in place; a
  // new output appears under its name only when complete.
  error = editing ? EditInPlace(out, write) : WriteNewFile(out, write, a.inPlace);
  return error.empty() ? "" : About(outName, error);
}

int RunConvert(const Args& args) {
  ConvertArgs parsed;
  const std::string usage = ParseConvertArgs(args, &parsed);
  if (!usage.empty()) return UsageError("convert", usage);
  if (!parsed.outDir.empty()) {
    parsed.naming.dir = parsed.outDir;
    parsed.naming.extension = parsed.format == FMT_ICO   ? ".ico"
                              : parsed.format == FMT_CUR ? ".cur"
                              : parsed.format            ? ".bmp"
                                                         : ".png";
    return RunConvertBatch(parsed);
  }
  bool skipped = false;
  const std::string error = ConvertFile(parsed, parsed.in, parsed.out, &skipped);
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", error.c_str());
    return kExitFailed;
  }
  if (skipped) ReportSkipped(parsed.out);
  return kExitOk;
}

}  // namespace bmpf_tool
