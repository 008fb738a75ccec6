// bmpf extract: the pages of an icon or cursor file, each as its own PNG.
#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>

#include "batch/batch.h"
#include "cli/commands.h"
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
    "made. IN may be - for standard input (pages named stdin-N-WxH.png).",
    "bmpf extract app.ico pages/\n"
    "pages/app-1-16x16.png\n"
    "pages/app-2-32x32.png\n"
    "bmpf extract app.ico big/ --size 256"};

namespace {

struct PageFilter {
  bool pageGiven = false;                 // else any page
  int32_t page = 0, size = 0, depth = 0;  // size and depth 0: any
};

// What the command line gave extract.
struct ExtractValues {
  OptionValue page, size, depth;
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

int RunExtract(const ExtractValues& v, const Switches& switches) {
  std::string in, dir;
  PageFilter filter;
  const std::string usage = ParseExtractArgs(v, &in, &dir, &filter);
  if (!usage.empty()) return UsageError("extract", usage);
  Input input;
  std::string why = input.Open(in);
  const int32_t pages = why.empty() ? CountInputPages(input, &why) : 0;
  if (pages == 0) return ReportError({InputName(in), why});
  if (filter.pageGiven) {
    const std::string missing = CheckPage(filter.page, pages, false);
    if (!missing.empty()) return ReportError({InputName(in), missing});
  }
  const IconDirectory& icon = input.Directory();
  const std::string stem = in == "-" ? "stdin" : Stem(in);
  bool allOk = true, madeFolder = false;
  int32_t written = 0, skipped = 0;
  std::set<int32_t> sides, depths;  // of the pages loaded, for a filter none matches
  for (int32_t page = 1; page <= pages; ++page) {
    if (filter.pageGiven && filter.page != page) continue;
    // The page stays in the form it loaded in: a palette page is written
    // from its indices, without an RGBA copy.
    SourceImage image;
    FileInfoRecord info;
    std::string error = LoadInputSource(input, page, switches, &image, &info);
    if (!error.empty()) {
      ReportError({InputName(in), AboutPage(page, pages, error)});
      allOk = false;
      continue;
    }
    const IconEntry* entry = icon.entries.empty() ? nullptr : &icon.entries[static_cast<size_t>(page - 1)];
    const int32_t depth = entry ? static_cast<int32_t>(entry->bitsPerPixel) : info.bitsPerPixel;
    sides.insert(static_cast<int32_t>(std::max(image.Width(), image.Height())));
    depths.insert(depth);
    if (!Matches(filter, page, image, depth)) continue;
    const std::string folderError = madeFolder ? "" : MakeFolders(dir);
    if (!folderError.empty()) return ReportError({dir, folderError});
    madeFolder = true;
    const bool cursor = entry && icon.type == kIconTypeCursor;
    const HotSpot hotSpot = cursor ? EntryHotSpot(*entry) : HotSpot();
    const std::string out =
        dir + "/" + PageName(stem, page, image.Width(), image.Height(), cursor ? &hotSpot : nullptr) + ".png";
    const std::string same = InputFiles({in}).Find(out);
    if (!same.empty()) {
      ReportError({out, "is the input " + same + "; nothing was written (give another folder)"});
      allOk = false;
      continue;
    }
    // Pages of another file of the same name, or of an earlier run, are
    // not written over unless asked.
    if (ReplacesFile(out) && (switches.noClobber || !switches.force)) {
      if (switches.noClobber) {
        ReportSkipped(out);
        ++skipped;
      } else {
        ReportError({out, "exists (give --force to replace it, or -n to skip it)"});
        allOk = false;
      }
      continue;
    }
    error = WriteNewFile(out, [&](const std::string& work) { return WritePng(work, image); });
    if (!error.empty()) {
      ReportError({out, error});
      allOk = false;
      continue;
    }
    printf("%s\n", Printable(out).c_str());
    ++written;
  }
  if (written == 0 && skipped == 0 && allOk) return ReportError({InputName(in), NoMatch(filter, sides, depths)});
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace

CommandRun DefineExtract(CLI::App* app) {
  auto v = std::make_shared<ExtractValues>();
  AddValue(app, "--page", "N", &v->page, "write only page N");
  AddValue(app, "--size", "N", &v->size, "write only the pages of N pixels (their longer side)");
  AddValue(app, "--depth", "D", &v->depth,
           "write only the pages of D bits (PNG-stored pages count their PNG's bits, 32 for RGBA)");
  AddOperands(app, &v->files);
  return [v](const Switches& switches) { return RunExtract(*v, switches); };
}

}  // namespace bmpf_tool
