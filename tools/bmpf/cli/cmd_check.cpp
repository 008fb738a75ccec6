// bmpf check: what an icon or cursor file lacks or gets wrong, one line per
// problem (or JSON), exit status 1 when there is one.
#include <stdio.h>
#include <stdlib.h>

#include <memory>

#include <string>
#include <vector>

#include "check/icon_check.h"
#include "cli/commands.h"
#include "files/spooled_input.h"
#include "icons/icon_presets.h"
#include "read/input_image.h"
#include "report/json_text.h"
#include "report/messages.h"

namespace bmpf_tool {

// Reports problems in icon and cursor files, as text lines or as one JSON array. DefineCheck
// collects the options and RunCheckCommand turns them into a CheckArgs, while RunCheck fills one
// directly for callers that have only paths. Both end in CheckFiles, which opens and checks one
// file at a time, goes on after a failure and folds the results into a single exit status. In JSON
// mode an error becomes part of the output instead of a separate message.
const CommandText kCheckText = {
    "FILE... [--for web|windows|electron|tauri] [--budget BYTES] [--json]",
    "Checks icon and cursor files without loading their pages, and prints one\n"
    "line per problem:\n"
    "  missing-size   no page of a size the platform asks for (--for: the\n"
    "                 preset's sizes, see 'bmpf icon --help'; else 16, 32, 48\n"
    "                 and 256 for an icon, none for a cursor)\n"
    "  single-page    only one page: every other size is stretched from it\n"
    "  large-bitmap   a 256 x 256 page stored as a bitmap, not PNG\n"
    "  small-png      a page below 256 stored as PNG, which older loaders refuse\n"
    "  entry-size, entry-depth, entry-colours\n"
    "                 a directory entry that disagrees with its image\n"
    "  dead-bytes     bytes that belong to no page ('bmpf compact' drops them)\n"
    "  shared-bytes   a page that runs into another page's bytes\n"
    "  hot-spot       a cursor's hot spot outside its page\n"
    "  over-budget    a file larger than --budget BYTES\n"
    "  damaged        a page list cut short or a page outside the file\n"
    "and then which page Chromium shows (the largest, then the deepest).\n"
    "Exits 1 when some file has a problem or cannot be checked, else 0.",
    "$ bmpf check favicon.ico --for web\n"
    "favicon.ico: missing-size: no page of 48 px (stretched from another size where shown)\n"
    "favicon.ico: Chromium shows page 2 (32 x 32, 32 bits)"};

namespace {

// The checked input of CheckFiles. With `options` left at its defaults no platform's sizes are
// asked for and no budget has been set from the command line.
struct CheckArgs {
  std::vector<std::string> files;
  CheckOptions options;
  bool json = false;
};

// What the command line gave check.
struct CheckValues {
  bool json = false;
  OptionValue forPlatform, budget;
  Args files;
};

// Returns "" or the usage error. The missing-files test comes last, so a bad option is reported
// before it.
std::string ParseCheckArgs(const CheckValues& v, CheckArgs* out) {
  out->json = v.json;
  out->files = v.files;
  if (v.forPlatform.given) {
    const IconPreset* preset = FindPreset(v.forPlatform.text);
    // A preset with `folder` set is refused just like an unknown word, as it is not one of the
    // four this command offers.
    if (!preset || preset->folder) return "--for needs web, windows, electron or tauri";
    out->options.sizes = preset->sizes;
    // The flag tells sizes chosen by a preset from the default ones, which a look at the list
    // alone could not.
    out->options.sizesGiven = true;
  }
  if (v.budget.given) {
    char* end = nullptr;
    const char* text = v.budget.text.c_str();
    const unsigned long long n = strtoull(text, &end, 10);
    // strtoull itself skips spaces and takes a sign, turning "-5" into a huge number, so the first
    // character must be a digit from 1 to 9. That also refuses "", "0" and "007". The test of *end
    // refuses a tail, as in "12k". A number too large for the type comes back as the largest
    // value.
    if (*text < '1' || *text > '9' || *end != 0) return "--budget needs a number of bytes, 1 or more";
    out->options.budget = n;
  }
  return out->files.empty() ? "give the icon or cursor files to check" : "";
}

// Makes one object of the array, indented but with no comma or line break after it, which
// CheckFiles adds. A file that could not be checked gets "error" in place of "problems" and
// "chromiumPage", so readers should look for that key first.
std::string ReportJson(const std::string& name, const std::string& error, const CheckReport& r) {
  std::string out = "  {\"file\": " + JsonQuote(name);
  if (!error.empty()) return out + ", \"error\": " + JsonQuote(error) + "}";
  out += ", \"problems\": [";
  for (size_t i = 0; i < r.problems.size(); ++i) {
    const CheckProblem& p = r.problems[i];
    // `kind` is put between quotes as it is, so it must stay a plain word such as dead-bytes.
    // `words` can hold other characters and goes through JsonQuote.
    out += std::string(i ? ", " : "") + "{\"kind\": \"" + p.kind + "\", \"page\": " + std::to_string(p.page) +
           ", \"words\": " + JsonQuote(p.words) + "}";
  }
  return out + "], \"chromiumPage\": " + std::to_string(r.chromiumPage) + "}";
}

// Checks every file as `parsed` says; the exit status.
int CheckFiles(const CheckArgs& parsed) {
  bool found = false;
  std::vector<std::string> objects;
  for (const std::string& file : parsed.files) {
    // Input and report are made anew for each file, so nothing found in one file carries over to
    // the next.
    Input input;
    CheckReport report;
    std::string error = input.Open(file);
    if (error.empty()) error = CheckIconFile(input, parsed.options, &report);
    // Asked after the check, so that a file that changed while it was being read gives an error
    // instead of a report on mixed contents.
    if (error.empty()) error = input.CheckUnchanged();
    // A file that cannot be checked counts like one with problems. `found` is never reset, so one
    // bad file among many decides the exit status.
    found = found || !error.empty() || !report.problems.empty();
    const std::string name = InputName(file);
    if (parsed.json) {
      // Objects are collected and printed after the loop, when it is known which is last and takes
      // no comma.
      objects.push_back(ReportJson(name, error, report));
      continue;
    }
    if (!error.empty()) {
      PrintError({name, error});
      continue;
    }
    for (const CheckProblem& p : report.problems) {
      // Page 0 means the problem belongs to the whole file, so no page is named.
      const std::string where = p.page ? "page " + std::to_string(p.page) + ": " : "";
      printf("%s: %s: %s%s\n", name.c_str(), p.kind, where.c_str(), p.words.c_str());
    }
    if (report.problems.empty()) printf("%s: no problems found\n", name.c_str());
    // chromiumPage 0 means there is no page to name. The line is printed even when problems were
    // found.
    if (report.chromiumPage) printf("%s: %s\n", name.c_str(), report.chromiumWords.c_str());
  }
  if (parsed.json) {
    printf("[\n");
    for (size_t i = 0; i < objects.size(); ++i) printf("%s%s\n", objects[i].c_str(), i + 1 < objects.size() ? "," : "");
    printf("]\n");
  }
  return found ? kExitFailed : kExitOk;
}

int RunCheckCommand(const CheckValues& values) {
  CheckArgs parsed;
  const std::string usage = ParseCheckArgs(values, &parsed);
  if (!usage.empty()) return UsageError("check", usage);
  return CheckFiles(parsed);
}

}  // namespace

// Skips ParseCheckArgs, so an empty list is no usage error here: it checks nothing, prints an
// empty array in JSON mode and returns kExitOk.
int RunCheck(bool json, const Args& paths) {
  CheckArgs parsed;
  parsed.json = json;
  parsed.files = paths;
  return CheckFiles(parsed);
}

// The callback holds v, into which the options are parsed later. It ignores the common switches,
// as nothing here writes a file.
CommandRun DefineCheck(CLI::App* app) {
  auto v = std::make_shared<CheckValues>();
  AddValue(app, "--for", "web|windows|electron|tauri", &v->forPlatform,
           "check for the sizes that platform's preset gives (default: 16, 32, 48 and 256 for an icon)");
  AddValue(app, "--budget", "BYTES", &v->budget, "report a file larger than BYTES");
  AddFlag(app, "--json", &v->json,
          "print one JSON object per file, in an array: file, problems (each kind, page (0 for the whole file) "
          "and words), chromiumPage, or error");
  AddOperands(app, &v->files);
  return [v](const Switches&) { return RunCheckCommand(*v); };
}

}  // namespace bmpf_tool
