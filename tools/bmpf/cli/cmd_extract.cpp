// bmpf extract: the pages of an icon or cursor file, each as its own PNG.
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "batch/batch.h"
#include "cli/commands.h"
#include "cursors/ani_frames.h"
#include "cursors/ani_timing.h"
#include "read/icon_directory.h"
#include "read/input_image.h"
#include "read/page_name.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "save/png_from_image.h"
#include "files/new_output.h"
#include "files/spooled_input.h"

namespace bmpf_tool {

const CommandText kExtractText = {
    "IN DIR [OPTIONS]",
    "Writes each page of an icon or cursor file (or the one image of a\n"
    "bitmap) into DIR as NAME-N-WxH.png, with the mask as transparency; a\n"
    "cursor page's name also carries its hot spot, NAME-N-WxH-hotspotX,Y.png.\n"
    "Given together, --page, --size and --depth each narrow the pages\n"
    "written: a page must match all. DIR and any missing folders above it are\n"
    "made. IN may be - for standard input (pages named stdin-N-WxH.png).\n"
    "\n"
    "An animated cursor (.ani) gives every frame's pages, as\n"
    "NAME-frameF-N-WxH-hotspotX,Y.png, and its steps in NAME-timing.json: title,\n"
    "author, default rate and each step's frame, rate (in 1/60 s) and delay in\n"
    "ms. --frame N writes frame N only; --page, --size and --depth pick pages\n"
    "within each frame.",
    "bmpf extract app.ico pages/\n"
    "pages/app-1-16x16.png\n"
    "pages/app-2-32x32.png\n"
    "bmpf extract app.ico big/ --size 256"};

namespace {

struct PageFilter {
  bool pageGiven = false;                 // else any page
  int32_t page = 0, size = 0, depth = 0;  // size and depth 0: any
  int32_t frame = 0;                      // of an animated cursor; 0: every frame
};

// What the command line gave extract.
struct ExtractValues {
  OptionValue page, size, depth, frame;
  Args files;
};

std::string ParseExtractArgs(const ExtractValues& v, std::string* in, std::string* dir, PageFilter* filter) {
  // Any page number: a page that does not exist is the file's error, as elsewhere.
  if (v.page.given && !ParseNumber(v.page.text, &filter->page)) return "--page needs a number";
  filter->pageGiven = v.page.given;
  if (v.size.given && (!ParseNumber(v.size.text, &filter->size) || filter->size < 1))
    return "--size needs a number, 1 or more";
  if (v.depth.given && (!ParseNumber(v.depth.text, &filter->depth) || filter->depth < 1))
    return "--depth needs a number, 1 or more";
  if (v.frame.given && (!ParseNumber(v.frame.text, &filter->frame) || filter->frame < 1))
    return "--frame needs a number, 1 or more";
  const Args& files = v.files;
  if (files.size() != 2) return "give one input file and one folder";
  if (files[1] == "-") return "the pages go into a folder, not standard output";
  *in = files[0];
  *dir = files[1];
  while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
  return "";
}

// True when the page passes the filter; its depth is what the page stores.
bool Matches(const PageFilter& f, int32_t page, const SourceImage& image, int32_t depth) {
  const int32_t side = static_cast<int32_t>(std::max(image.Width(), image.Height()));
  return (!f.pageGiven || f.page == page) && (f.size == 0 || f.size == side) && (f.depth == 0 || f.depth == depth);
}

// "1, 4 and 8".
std::string NumberList(const std::set<int32_t>& numbers) {
  std::string out;
  size_t i = 0;
  for (const int32_t n : numbers) {
    if (i > 0) out += i + 1 == numbers.size() ? " and " : ", ";
    out += std::to_string(n);
    ++i;
  }
  return out;
}

// Why nothing was written: the filter, and the sizes and depths there are.
std::string NoMatch(const PageFilter& f, const std::set<int32_t>& sides, const std::set<int32_t>& depths) {
  std::string asked;
  if (f.pageGiven) asked += " --page " + std::to_string(f.page);
  if (f.size) asked += " --size " + std::to_string(f.size);
  if (f.depth) asked += " --depth " + std::to_string(f.depth);
  return "no page matches" + asked + "; its pages are of size" + (sides.size() == 1 ? " " : "s ") +
         NumberList(sides) + " and depth" + (depths.size() == 1 ? " " : "s ") + NumberList(depths);
}

// What one extraction wrote and skipped so far, and whether all went well.
struct Extraction {
  std::string in, dir;  // as given
  PageFilter filter;
  Switches switches;
  bool allOk = true, madeFolder = false;
  int32_t written = 0, skipped = 0;
  std::set<int32_t> sides, depths;  // of the pages loaded, for a filter none matches
};

// Writes `out` (a new output, as the pages are) unless it is the input or
// exists and may not be replaced.
void WritePageFile(Extraction* x, const std::string& out,
                   const std::function<std::string(const std::string&)>& write) {
  const std::string same = InputFiles({x->in}).Find(out);
  if (!same.empty()) {
    ReportError({out, "is the input " + same + "; nothing was written (give another folder)"});
    x->allOk = false;
    return;
  }
  // Pages of another file of the same name, or of an earlier run, are
  // not written over unless asked.
  if (ReplacesFile(out) && (x->switches.noClobber || !x->switches.force)) {
    if (x->switches.noClobber) {
      ReportSkipped(out);
      ++x->skipped;
    } else {
      ReportError({out, "exists (give --force to replace it, or -n to skip it)"});
      x->allOk = false;
    }
    return;
  }
  const std::string error = WriteNewFile(out, write);
  if (!error.empty()) {
    ReportError({out, error});
    x->allOk = false;
    return;
  }
  printf("%s\n", Printable(out).c_str());
  ++x->written;
}

// Makes the folder the first time a file goes into it; "" or why not.
std::string NeedFolder(Extraction* x) {
  if (x->madeFolder) return "";
  const std::string error = MakeFolders(x->dir);
  x->madeFolder = error.empty();
  return error;
}

// Writes the pages of `input` that pass the filter as STEM-N-WxH.png; the
// exit status when the run must stop, else -1.
int ExtractPages(const Input& input, int32_t pages, const std::string& stem, Extraction* x) {
  const IconDirectory& icon = input.Directory();
  for (int32_t page = 1; page <= pages; ++page) {
    if (x->filter.pageGiven && x->filter.page != page) continue;
    // The page stays in the form it loaded in: a palette page is written
    // from its indices, without an RGBA copy.
    SourceImage image;
    FileInfoRecord info;
    std::string error = LoadInputSource(input, page, x->switches, &image, &info);
    if (!error.empty()) {
      ReportError({input.MessageName(), AboutPage(page, pages, error)});
      x->allOk = false;
      continue;
    }
    const IconEntry* entry = icon.entries.empty() ? nullptr : &icon.entries[static_cast<size_t>(page - 1)];
    const int32_t depth = entry ? static_cast<int32_t>(entry->bitsPerPixel) : info.bitsPerPixel;
    x->sides.insert(static_cast<int32_t>(std::max(image.Width(), image.Height())));
    x->depths.insert(depth);
    if (!Matches(x->filter, page, image, depth)) continue;
    const std::string folderError = NeedFolder(x);
    if (!folderError.empty()) return ReportError({x->dir, folderError});
    const bool cursor = entry && icon.type == kIconTypeCursor;
    const HotSpot hotSpot = cursor ? EntryHotSpot(*entry) : HotSpot();
    const std::string out =
        x->dir + "/" + PageName(stem, page, image.Width(), image.Height(), cursor ? &hotSpot : nullptr) + ".png";
    WritePageFile(x, out, [&](const std::string& work) { return WritePng(work, image); });
  }
  return -1;
}

// Every frame of an animated cursor (or frame N), each frame's pages as
// STEM-frameF-N-WxH.png, and the steps as STEM-timing.json; the exit
// status when the run must stop, else -1.
int ExtractFrames(const Input& input, const std::string& stem, Extraction* x) {
  const std::string fault = AniFault(input);
  if (!fault.empty()) return ReportError({input.MessageName(), fault});
  const AnimatedCursor& ani = input.Description().ani;
  const uint32_t frames = static_cast<uint32_t>(ani.frames.size());
  if (x->filter.frame > static_cast<int32_t>(frames)) {
    return ReportError(
        {input.MessageName(), "no frame " + std::to_string(x->filter.frame) + " (it has " + FrameCount(frames) + ")"});
  }
  for (uint32_t f = 1; f <= frames; ++f) {
    if (x->filter.frame != 0 && static_cast<uint32_t>(x->filter.frame) != f) continue;
    Input frame;
    std::string why = OpenAniFrame(input, f, &frame);
    const int32_t pages = why.empty() ? CountInputPages(frame, &why) : 0;
    if (pages == 0) {
      ReportError({input.MessageName(), "frame " + std::to_string(f) + ": " + why});
      x->allOk = false;
      continue;
    }
    const int stop = ExtractPages(frame, pages, stem + "-frame" + std::to_string(f), x);
    if (stop >= 0) return stop;
  }
  if (x->written == 0) return -1;
  const std::string folderError = NeedFolder(x);
  if (!folderError.empty()) return ReportError({x->dir, folderError});
  WritePageFile(x, x->dir + "/" + stem + "-timing.json",
                [&](const std::string& work) { return WriteAniTiming(work, ani); });
  return -1;
}

int RunExtract(const ExtractValues& v, const Switches& switches) {
  Extraction x;
  x.switches = switches;
  const std::string usage = ParseExtractArgs(v, &x.in, &x.dir, &x.filter);
  if (!usage.empty()) return UsageError("extract", usage);
  const std::string& in = x.in;
  Input input;
  std::string why = input.Open(in);
  const std::string stem = in == "-" ? "stdin" : Stem(in);
  if (why.empty() && input.Description().kind == InputKind::kAnimatedCursor) {
    const int stop = ExtractFrames(input, stem, &x);
    if (stop >= 0) return stop;
  } else {
    if (why.empty() && x.filter.frame != 0) why = "--frame is for animated cursors (.ani); this input has no frames";
    const int32_t pages = why.empty() ? CountInputPages(input, &why) : 0;
    if (pages == 0) return ReportError({InputName(in), why});
    if (x.filter.pageGiven) {
      const std::string missing = CheckPage(x.filter.page, pages, false);
      if (!missing.empty()) return ReportError({InputName(in), missing});
    }
    const int stop = ExtractPages(input, pages, stem, &x);
    if (stop >= 0) return stop;
  }
  if (x.written == 0 && x.skipped == 0 && x.allOk) {
    return ReportError({InputName(in), NoMatch(x.filter, x.sides, x.depths)});
  }
  return x.allOk ? kExitOk : kExitFailed;
}

}  // namespace

CommandRun DefineExtract(CLI::App* app) {
  auto v = std::make_shared<ExtractValues>();
  AddValue(app, "--page", "N", &v->page, "write only page N");
  AddValue(app, "--size", "N", &v->size, "write only the pages of N pixels (their longer side)");
  AddValue(app, "--depth", "D", &v->depth,
           "write only the pages of D bits (PNG-stored pages count their PNG's bits, 32 for RGBA)");
  AddValue(app, "--frame", "N", &v->frame, "of an animated cursor (.ani), write only frame N's pages");
  AddOperands(app, &v->files);
  return [v](const Switches& switches) { return RunExtract(*v, switches); };
}

}  // namespace bmpf_tool
