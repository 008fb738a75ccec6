// bmpf convert: one page of a bitmap, icon or cursor file to PNG, or a PNG
// or any file the module reads to every format the module writes.
#include <stdio.h>

#include <string>

#include "batch.h"
#include "commands.h"
#include "icon_output.h"
#include "load_image.h"
#include "own_form.h"
#include "png_read.h"
#include "png_write.h"
#include "safe_edit.h"
#include "save_output.h"

namespace bmpf_tool {

// Kept by hand beside the parser: an option added or changed in ParseConvertArgs needs its words
// changed here too.
const char kConvertHelp[] =
    "usage: bmpf convert IN OUT [--page N] [--format F] [--depth D] [--insert | --replace]\n"
    "                           [--hotspot X,Y] [--alpha-threshold N]\n"
    "       bmpf convert IN... -o DIR [--format F] [--depth D] [--page N] [-j N]\n"
    "\n"
    "Loads one page of a PNG, bitmap, icon or cursor file and writes it as a\n"
    "PNG (indexed for a palette bitmap or a 24-bit one of at most 256 colours,\n"
    "else RGB, or RGBA where some pixel is not opaque), or with --format (or an\n"
    "OUT ending in .bmp, .dib, .rle, .ico or .cur) through the module as one of:\n"
    "  bmp    Windows bitmap, depth 1, 4, 8, 16, 24 or 32\n"
    "  rle    Windows RLE bitmap, depth 4 or 8 (others are written uncompressed)\n"
    "  os2    OS/2 1.x bitmap, depth 1, 4, 8 or 24\n"
    "  os2v2  OS/2 2.x bitmap, depth 1, 4, 8 or 24\n"
    "  ico    Windows icon, cur  Windows cursor: depth 1, 4, 8, 24 or 32, at\n"
    "         most 256 x 256; as 'bmpf icon' writes pages (32 bits for partial\n"
    "         alpha, PNG-stored at 256; see 'bmpf icon --help'); a cursor page\n"
    "         takes --hotspot X,Y, else keeps the hot spot of the cursor it is\n"
    "         made from, else (--replace) the replaced page's;\n"
    "         at 1 to 24 bits alpha below --alpha-threshold N (default 128) is\n"
    "         transparent, the rest opaque\n"
    "The default depth is the smallest palette that holds the colours exactly,\n"
    "else 24; more colours than a depth holds are reduced to a palette (a\n"
    "palette chosen for the image, each pixel its nearest entry, undithered).\n"
    "--page picks the page of IN, counted from 1 (default 1; pages past the last\n"
    "give the last). With --insert or --replace OUT is an existing icon or\n"
    "cursor: the image is added as page N, or replaces page N (no --page: added\n"
    "last, or replaces the last); then --in-page N picks the page of IN. Without\n"
    "them OUT is written anew.\n"
    "With -o DIR every IN is converted into DIR (as NAME.png, or NAME.bmp,\n"
    "NAME.ico, NAME.cur for --format), on -j N threads (default: every core),\n"
    "with a progress bar on a terminal and a summary at the end; a file that\n"
    "fails does not stop the others. An output is never left half-written:\n"
    "it appears under its name only when complete.\n"
    "\n"
    "examples:\n"
    "  bmpf convert app.ico app-48.png --page 3\n"
    "  bmpf convert logo.png logo.bmp --depth 8\n"
    "  bmpf convert logo.png app.ico --insert --page 1\n"
    "  bmpf convert photos/*.bmp -o png/ -j 4\n";

namespace {


// Filled by ParseConvertArgs and only read afterwards. A non-empty outDir selects batch mode,
// which uses `inputs` and leaves `in` and `out` empty; otherwise those two are set and `inputs`
// stays empty.
struct ConvertArgs {
  std::string in;
  std::string out;
  // Counted from 1. Normally the page of the input to load, but with --insert or --replace the
  // page of the output to edit.
  int32_t page = 1;
  // Tells --page 1 from the default of 1: an edit without --page must pass -1, not page 1.
  bool pageGiven = false;
  // Read only when editing, where --page is taken by the output.
  int32_t inPage = 1;
  int32_t format = 0;     // 0: from OUT's name
  int32_t depth = 0;      // 0: the default for the image
  // Zero, or exactly one of PAGEOPT_INSERT and PAGEOPT_REPLACE; nonzero means that an existing
  // output is edited.
  uint32_t pageOptions = 0;
  IconPageOptions icon;   // icon and cursor outputs
  std::string outDir;     // batch mode: every file given is an input
  int32_t threads = 0;    // batch mode; 0: every core
  std::vector<std::string> inputs;
};

// Reads IN, OUT and --page N; "" on success, else what is wrong.
std::string ParseConvertArgs(const Args& args, ConvertArgs* out) {
  // Names are gathered first and given their roles after the loop, because -o may come after them
  // and turns all of them into inputs.
  std::vector<std::string> files;
  bool thresholdGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--page" || a == "--in-page" || a == "--depth" || a == "-j") {
      int32_t* value = a == "--page" ? &out->page : a == "--depth" ? &out->depth : a == "-j" ? &out->threads : &out->inPage;
      if (i + 1 >= args.size() || !ParseNumber(args[i + 1], value)) return a + " needs a number";
      // The flag is kept once set, so a later --depth or -j, which also passes here, does not
      // clear it.
      out->pageGiven = out->pageGiven || a == "--page";
      ++i;
    } else if (a == "--hotspot") {
      // The length test stands before ++i, so the index moves on only when a value follows. On
      // success `i` rests on that value and the loop steps past it.
      if (i + 1 >= args.size() || !ParseHotSpot(args[++i], &out->icon.hotSpot)) return "--hotspot needs X,Y (0 to 65535)";
      out->icon.hotSpotGiven = true;
    } else if (a == "--alpha-threshold") {
      int32_t n = 0;
      // The number is read as signed, so that a negative one is refused here and does not become a
      // huge threshold in the cast below.
      if (i + 1 >= args.size() || !ParseNumber(args[++i], &n) || n < 0 || n > 255) return "--alpha-threshold needs 0 to 255";
      out->icon.alphaThreshold = static_cast<uint32_t>(n);
      thresholdGiven = true;
    } else if (a == "-o") {
      if (i + 1 >= args.size()) return "-o needs a folder";
      out->outDir = args[++i];
    } else if (a == "--format") {
      if (i + 1 >= args.size()) return "--format needs bmp, rle, os2, os2v2, ico or cur";
      out->format = SaveFormatFromWord(args[++i]);
      if (out->format == 0) return "unknown format '" + args[i] + "' (bmp, rle, os2, os2v2, ico or cur)";
    } else if (a == "--insert" || a == "--replace") {
      const uint32_t option = a == "--insert" ? PAGEOPT_INSERT : PAGEOPT_REPLACE;
      // The same option given twice is accepted; only a mix of the two is refused.
      if (out->pageOptions != 0 && out->pageOptions != option) return "give --insert or --replace, not both";
      out->pageOptions = option;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else {
      files.push_back(a);
    }
  }
  if (!out->outDir.empty()) {
    if (files.empty()) return "give the files to convert";
    if (out->pageOptions != 0) return "--insert and --replace edit one output file, not a folder";
    if (out->threads < 0) return "-j needs a number of threads, 1 or more";
    out->inputs = files;
  } else {
    if (files.size() != 2) return "give one input and one output file (or -o DIR for many)";
    out->in = files[0];
    out->out = files[1];
    // The name is consulted only when --format is absent, so "--format ico" with an OUT ending in
    // .bmp writes an icon.
    if (out->format == 0) out->format = SaveFormatFromName(out->out);
  }
  // The checks from here on compare options with the format, so they must follow the step that may
  // take it from OUT's name. In a batch nothing is taken from names: without --format it stays 0,
  // and --depth, --hotspot and --alpha-threshold are refused.
  if (out->pageOptions != 0 && out->format != FMT_ICO && out->format != FMT_CUR) {
    return "--insert and --replace need an icon or cursor output";
  }
  if (out->depth != 0 && out->format == 0) return "--depth needs a bitmap, icon or cursor output";
  if (out->icon.hotSpotGiven && out->format != FMT_CUR) return "--hotspot needs a cursor output";
  if (thresholdGiven && out->format != FMT_ICO && out->format != FMT_CUR) {
    return "--alpha-threshold needs an icon or cursor output";
  }
  // Icon and cursor pages get their depth through `icon`, other formats through `depth`, so both
  // must agree. Zero is copied too and leaves the choice to the writer.
  out->icon.depth = out->depth;
  if (out->depth != 0 && !FormatTakesDepth(out->format, out->depth)) {
    return "this format cannot be written at " + std::to_string(out->depth) + " bits per pixel";
  }
  return "";
}

// Only `s` is lowered, so `tail` must be given in lower case: "A.PNG" ends in ".png". The cast is
// needed because tolower is undefined for negative char values.
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

// The output name in the batch folder: the input's name with the format's
// extension.
std::string BatchOutput(const ConvertArgs& a, const std::string& in) {
  // Each bitmap format shares .bmp, so --format rle or os2 turns logo.png into logo.bmp; format 0
  // means PNG.
  const char* ext = a.format == FMT_ICO ? ".ico" : a.format == FMT_CUR ? ".cur" : a.format ? ".bmp" : ".png";
  // Slashes at the end are dropped, so "png//" and "png" give the same path; a folder of "/" alone
  // keeps its one slash.
  std::string dir = a.outDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + Stem(in) + ext;
}

// Converts one input into one output; "" on success, else the reason,
// starting with the name of the file it concerns.
std::string ConvertFile(const ConvertArgs& a, const std::string& in, const std::string& out) {
  // With --insert or --replace, --page is the output's page.
  const bool editing = a.pageOptions != 0;
  // Format 0 means PNG only if the name agrees; otherwise the run stops here, before the input is
  // read. Names made by BatchOutput pass, since format 0 gives them .png.
  if (a.format == 0 && !EndsWith(out, ".png")) {
    return out + ": cannot tell the format from the name (end it in .png, .bmp, .rle, .ico or .cur, or give --format)";
  }
  SourceImage image;
  // A PNG is read without a page number, so --page and --in-page have no effect on it. Other
  // inputs load the page that --in-page names when editing, else the one --page names.
  std::string error = LooksLikePng(in) ? ReadPng(in, &image) : LoadSource(in, editing ? a.inPage : a.page, &image);
  if (!error.empty()) return in + ": " + error;
  IconPageOptions icon = a.icon;
  // The page asked for must be the one loaded above, or the image would get the hot spot of
  // another page. It is kept apart from the --hotspot value, so WriteIconPage can tell the two.
  icon.inheritedGiven = CursorHotSpot(in, editing ? a.inPage : a.page, &icon.inherited);
  // Writes the result at the path it is handed, not at `out`. Its errors carry no file name, as
  // the last line of ConvertFile puts the output's name before them.
  const auto write = [&](const std::string& work) -> std::string {
    if (a.format == 0) return WritePng(work, image);
    WrittenPage written;
    if (a.format == FMT_ICO || a.format == FMT_CUR) {
      // The conversion must succeed before Rgba() is read on the next lines.
      const std::string made = image.ToRgba();
      if (!made.empty()) return made;
      return WriteIconPage(work, a.format, image.Rgba(), icon, a.pageOptions, editing && a.pageGiven ? a.page : -1, &written);
    }
    // The default is worked out from the image only here; icon and cursor pages have returned
    // already.
    const int32_t depth = a.depth ? a.depth : DefaultDepth(a.format, image);
    return SaveImage(work, image, a.format, depth, a.pageOptions, editing && a.pageGiven ? a.page : -1);
  };
  // An icon being edited is edited in a copy and written back in place; a
  // new output appears under its name only when complete.
  error = editing ? EditInPlace(out, write) : WriteNewFile(out, write);
  return error.empty() ? "" : out + ": " + error;
}

// Runs ConvertFile over the inputs on several threads. The jobs share `a` by const reference and
// must not change it; each builds its own image and output name. The folder is made first, because
// without it each job would fail.
int RunBatch(const ConvertArgs& a) {
  if (!MakeFolder(a.outDir)) {
    fprintf(stderr, "bmpf: %s: cannot make the folder\n", a.outDir.c_str());
    return kExitFailed;
  }
  // A thread count of 0 becomes AllCores(). A job that returns a reason is listed as a failure,
  // and the reason already starts with a file name, so it is printed as it stands.
  const std::vector<JobFailure> failures = RunJobs(a.inputs, a.threads ? a.threads : AllCores(),
                                                   [&](const std::string& in) { return ConvertFile(a, in, BatchOutput(a, in)); });
  for (const JobFailure& f : failures) fprintf(stderr, "bmpf: %s\n", f.reason.c_str());
  // Successes are what remains: 5 inputs with 2 failures print "converted 3, failed 2". The
  // summary goes to standard output and the reasons to standard error.
  printf("converted %zu, failed %zu\n", a.inputs.size() - failures.size(), failures.size());
  // One failure is enough for a failed status, though the other outputs have been written.
  return failures.empty() ? kExitOk : kExitFailed;
}

}  // namespace

// Arguments are checked in full before a file is touched, so a usage error leaves nothing behind.
// Such an error goes through UsageError, while a conversion that fails gives kExitFailed.
int RunConvert(const Args& args) {
  ConvertArgs parsed;
  const std::string usage = ParseConvertArgs(args, &parsed);
  if (!usage.empty()) return UsageError("convert", usage);
  if (!parsed.outDir.empty()) return RunBatch(parsed);
  const std::string error = ConvertFile(parsed, parsed.in, parsed.out);
  if (!error.empty()) {
    fprintf(stderr, "bmpf: %s\n", error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace bmpf_tool
