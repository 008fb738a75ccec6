// bmpf convert -o DIR: many inputs converted into one folder, in chunks of
// a list read as it goes, on many threads, with a report line per input.
#include <stdio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_inputs.h"
#include "batch/batch_pages.h"
#include "cli/convert.h"
#include "cli/cursor_convert.h"
#include "batch/file_list.h"
#include "batch/output_claims.h"
#include "batch/output_paths.h"
#include "files/descriptor.h"
#include "files/file_ops.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "files/stale_temporaries.h"
#include "files/temporary_files.h"
#include "report/batch_progress.h"
#include "report/batch_report.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

// The outputs of a batch that would replace one of its inputs, as one
// message naming them all; "" when there are none.
std::string FindInputsReplaced(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                               const std::string& dir) {
  const InputFiles files(inputs);
  std::string named;
  for (const std::string& out : outputs) {
    const std::string in = files.Find(out);
    if (!in.empty()) named += (named.empty() ? "" : ", ") + out + " is the input " + in;
  }
  if (named.empty()) return "";
  return "outputs would replace inputs: " + named + "; nothing was converted (give another folder than " + dir +
         ", or --in-place)";
}

// A batch reads its list in chunks of this many of its share's entries:
// each chunk is named, checked and converted before the next is read, so
// memory grows with the share only by the outputs' names kept to find a
// name written twice, and with the whole list by 11 to 32 bytes an entry
// (the hash of its output name, OutputClaims).
constexpr size_t kChunkEntries = 4096;

// Inputs a batch keeps open after their last use, for the next pages.
constexpr size_t kInputsKept = 16;

// One output of a batch chunk (with --page all, one page of an input) and
// what became of it before any conversion.
struct BatchItem {
  std::string input, output;
  int32_t page = 0;               // with --page all the page written, else 0: chosen as it is converted
  std::string refusal;            // failed before converting: the reason
  const char* skipped = nullptr;  // kept an existing output: the reason
};

// What a batch did so far, and where it tells it.
struct BatchRun {
  const ConvertArgs& args;
  ConvertArgs oneFile;  // args without the batch's inputs, copied for each conversion
  BatchReport report;
  OutputTree tree;                  // -o DIR, with --keep-paths
  BatchInputs inputs{kInputsKept};  // opened once for all their pages
  std::set<std::string> written;  // every output name of this run's share
  OutputClaims claims;            // which entry of the whole list takes each output name
  size_t converted = 0, skipped = 0, failed = 0;
  // Inputs of several pages converted by their largest, and the pages they left out.
  std::atomic<size_t> severalPages{0}, pagesLeftOut{0};

  explicit BatchRun(const ConvertArgs& a)
      : args(a), oneFile(a), claims(a.naming, a.batchPages == BatchPages::kAll) {
    oneFile.inputs.clear();
  }
  // With -q and --report, the report is all a batch tells.
  bool Told() const { return !(args.switches.quiet && report.Asked()); }
};

uint64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Adds an item for every page of the input (--page all), each named as
// extract names its pages, in place of the input's one output.
void AddPageItems(BatchRun* run, const BatchItem& whole, std::vector<BatchItem>* items) {
  const std::string& extension = run->args.naming.extension;
  const std::string stem = whole.output.substr(0, whole.output.size() - extension.size());
  for (const PageOutput& page : NamePageOutputs(&run->inputs, whole.input, stem, extension)) {
    BatchItem item;
    item.input = whole.input;
    item.output = page.output;
    item.page = page.page;
    item.refusal = page.refusal;
    items->push_back(item);
  }
}

// Names each input's outputs (one, or with --page all one a page); the
// refused get their reason, among them those whose output an earlier entry
// of the list takes.
std::vector<BatchItem> NameOutputs(BatchRun* run, const std::vector<std::string>& chunk) {
  const ConvertArgs& a = run->args;
  OutputClaims* claims = &run->claims;
  std::vector<BatchItem> items;
  for (const std::string& input : chunk) {
    BatchItem item;
    item.input = input;
    item.output = OutputPath(a.naming, input, &item.refusal);
    const std::string taken = claims->TakeVerdict();
    if (item.refusal.empty()) item.refusal = taken;
    if (a.batchPages == BatchPages::kAll && item.refusal.empty() && BatchWholeFile(a, input) == WholeFile::kNone) {
      AddPageItems(run, item, &items);
    } else {
      items.push_back(item);
    }
  }
  return items;
}

// The batch is refused whole, before anything is written, when two inputs
// of the list's first window (every shard's) share an output, or an output
// is one of them; "" when not. With --page all each page is an output.
std::string RefuseWindow(BatchRun* run) {
  const ConvertArgs& a = run->args;
  const OutputClaims& claims = run->claims;
  std::vector<std::string> inputs, outputs;
  for (size_t i = 0; i < claims.WindowInputs().size(); ++i) {
    const std::string& input = claims.WindowInputs()[i];
    const std::string& output = claims.WindowOutputs()[i];
    if (a.batchPages != BatchPages::kAll) {
      inputs.push_back(input);
      outputs.push_back(output);
      continue;
    }
    const std::string bare = output.substr(0, output.size() - a.naming.extension.size());
    for (const PageOutput& page : NamePageOutputs(&run->inputs, input, bare, a.naming.extension)) {
      if (page.output.empty()) continue;
      inputs.push_back(input);
      outputs.push_back(page.output);
    }
  }
  const std::string clash = FindCollision(inputs, outputs);
  if (!clash.empty()) return clash;
  return a.inPlace ? "" : FindInputsReplaced(inputs, outputs, a.outDir);
}

// Refuses, input by input, an output an earlier chunk wrote or one that is
// an input of this chunk; marks the outputs kept by --skip-existing or -n.
void CheckItems(BatchRun* run, std::vector<BatchItem>* items) {
  std::vector<std::string> inputs;
  for (const BatchItem& item : *items) inputs.push_back(item.input);
  const InputFiles files(inputs);
  for (BatchItem& item : *items) {
    if (!item.refusal.empty()) continue;
    const std::string replaced = run->args.inPlace ? "" : files.Find(item.output);
    if (!run->written.insert(item.output).second) {
      item.refusal = "would be written as " + item.output +
                     ", as an earlier input of this batch is (--keep-paths keeps inputs of one name apart)";
    } else if (!replaced.empty()) {
      item.refusal = "would replace the input " + replaced + " (give another folder, or --in-place)";
    } else if (run->args.skipExisting && access(item.output.c_str(), F_OK) == 0) {
      item.skipped = "exists; skipped (--skip-existing)";
    } else if (run->args.switches.noClobber && ReplacesFile(item.output)) {
      item.skipped = "exists; skipped (-n)";
      if (run->Told()) ReportSkipped(item.output);
    }
  }
}

// Converts one output of the batch and reports it; no error when converted
// or skipped (*skipped set: the input lacks the page asked for, or -n kept
// the output), else the error.
Error ConvertItem(BatchRun* run, const BatchItem& item, bool* skipped) {
  const auto start = std::chrono::steady_clock::now();
  ConvertArgs one = run->oneFile;
  one.page = item.page;
  Error error;
  int32_t pages = 1;
  // A file converted whole between Windows and X11 cursors has no page to choose.
  const WholeFile whole = BatchWholeFile(run->args, item.input);
  if (whole != WholeFile::kNone) error = {item.input, RefusePageOptions(run->args)};
  if (whole == WholeFile::kNone && one.page == 0) {
    error = ChooseBatchPage(one.batchPages, run->args.page, &run->inputs, item.input, one.switches, &one.page, &pages,
                            skipped);
  }
  // The page is chosen: the conversion takes it as a number.
  one.batchPages = BatchPages::kNumber;
  // With --keep-paths the output is written through its folder's
  // descriptor, whatever happens to the folder's names meanwhile.
  Descriptor folder;
  std::string writeAt;
  if (!error.Failed() && run->args.naming.keepPaths) {
    int fd = -1;
    error = {item.input, run->tree.Enter(item.output, &fd)};
    folder.Reset(fd);
    if (!error.Failed()) writeAt = DescriptorPath(fd) + "/" + BaseName(item.output);
  }
  if (!error.Failed()) {
    RemoveStaleTemporaries(writeAt.empty() ? item.output : writeAt);
    error = Guarded([&] {
      std::string done;
      if (whole != WholeFile::kNone) {
        return ConvertWholeFile(whole, item.input, item.output, writeAt, one.switches, skipped, &done);
      }
      // An input that cannot be opened here is opened by the conversion, which says why.
      std::string unopened;
      const std::shared_ptr<const Input> input = run->inputs.Get(item.input, &unopened);
      return ConvertFile(one, item.input, item.output, skipped, writeAt, input.get());
    });
    if (*skipped && run->Told()) ReportSkipped(item.output);
  }
  if (whole == WholeFile::kNone) error = ExplainX11Input(item.input, error);
  if (!error.Failed() && !*skipped && run->args.batchPages == BatchPages::kLargest && pages > 1) {
    ++run->severalPages;
    run->pagesLeftOut += static_cast<size_t>(pages - 1);
  }
  ReportLine line;
  line.input = item.input;
  line.output = item.output;
  line.bytesIn = FileSize(item.input);
  if (*skipped) {
    line.status = "skipped";
    line.reason = error.Failed() ? error.words : "exists; skipped (-n)";
    if (run->Told()) PrintError(error);
    error = {};
    line.bytesOut = FileSize(item.output);
  } else if (!error.Failed()) {
    line.bytesOut = FileSize(item.output);
  } else {
    line.status = "failed";
    line.reason = error.Text();
  }
  line.ms = MillisecondsSince(start);
  run->report.Write(line);
  return error;
}

// Reports the inputs of a chunk that are not converted: refused or kept.
void ReportUnconverted(BatchRun* run, const std::vector<BatchItem>& items) {
  for (const BatchItem& item : items) {
    if (item.refusal.empty() && !item.skipped) continue;
    ReportLine line;
    line.input = item.input;
    line.output = item.output;
    line.bytesIn = FileSize(item.input);
    if (item.skipped) {
      line.status = "skipped";
      line.reason = item.skipped;
      line.bytesOut = FileSize(item.output);
      ++run->skipped;
      CountBatchSkipped();
    } else {
      line.status = "failed";
      const Error refused{item.input, item.refusal};
      line.reason = refused.Text();
      if (run->Told()) PrintError(refused);
      ++run->failed;
      CountBatchFile(true);
    }
    run->report.Write(line);
  }
}

// Checks and converts one chunk of the batch.
void RunChunk(BatchRun* run, const std::vector<std::string>& chunk) {
  const ConvertArgs& a = run->args;
  std::vector<BatchItem> items = NameOutputs(run, chunk);
  CheckItems(run, &items);
  ReportUnconverted(run, items);
  std::vector<std::string> inputs;
  std::vector<const BatchItem*> jobs;
  for (const BatchItem& item : items) {
    if (!item.refusal.empty() || item.skipped) continue;
    inputs.push_back(item.input);
    jobs.push_back(&item);
  }
  GrowBatchProgress(jobs.size());
  std::vector<char> skipped(jobs.size(), 0);  // not vector<bool>: each job sets its own
  const std::vector<Error> failures = RunJobs(inputs, a.threadsGiven ? a.threads : DefaultJobs(), [&](size_t i) {
    bool kept = false;
    const Error error = ConvertItem(run, *jobs[i], &kept);
    skipped[i] = kept;
    return error;
  });
  if (run->Told()) {
    for (const Error& f : failures) PrintError(f);
  }
  const size_t kept = static_cast<size_t>(std::count(skipped.begin(), skipped.end(), 1));
  run->converted += jobs.size() - failures.size() - kept;
  run->skipped += kept;
  run->failed += failures.size();
}

// A failed line with the reason the batch was refused, for each input.
void ReportRefused(BatchRun* run, const std::vector<std::string>& chunk, const std::string& reason) {
  for (const std::string& input : chunk) {
    ReportLine line;
    line.input = input;
    line.status = "failed";
    line.reason = reason;
    line.bytesIn = FileSize(input);
    run->report.Write(line);
  }
}

// How many inputs the shard takes, when that is known before it starts:
// its share of the arguments, and of a list that is a regular file (read
// once more for the count); 0 for a list read from a pipe.
size_t CountShardInputs(const ConvertArgs& a) {
  uint64_t position = 0;
  size_t count = 0;
  for (size_t i = 0; i < a.inputs.size(); ++i) count += a.shard.Takes(position++) ? 1 : 0;
  if (a.filesFrom.empty()) return count;
  struct stat st;
  if (a.filesFrom == "-" || stat(a.filesFrom.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  ListFile list;
  if (!list.Open(a.filesFrom).empty()) return 0;
  EntryReader reader([&](char* buffer, size_t size) { return list.Read(buffer, size); }, a.nullSeparated ? '\0' : '\n');
  std::string entry;
  while (reader.Next(&entry)) count += a.shard.Takes(position++) ? 1 : 0;
  return count;
}

// True when the report is to be written inside DIR, which the batch makes.
bool ReportInside(const std::string& report, const std::string& dir) {
  std::string folder = dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return report != "-" && report.size() > folder.size() + 1 && report.compare(0, folder.size(), folder) == 0 &&
         report[folder.size()] == '/';
}

// Prints "converted N, skipped N, failed N" (on standard error when the
// report goes to standard output).
void PrintBatchSummary(const BatchRun& run) {
  PrintSummary("converted " + std::to_string(run.converted) + ", " +
                   (run.skipped ? "skipped " + std::to_string(run.skipped) + ", " : "") + "failed " +
                   std::to_string(run.failed) + "\n",
               run.report.ToStandardOutput());
  // Which page was taken, and how many were left out, as one output says it.
  if (run.severalPages) {
    const size_t inputs = run.severalPages, left = run.pagesLeftOut;
    ReportNote(run.args.switches, run.args.outDir,
               "converted the largest page of " + std::to_string(inputs) + " input" + (inputs == 1 ? "" : "s") +
                   " of several pages; " + std::to_string(left) + " other page" + (left == 1 ? "" : "s") +
                   " left out (--page N, or --page all for every page)");
  }
}

}  // namespace

int RunConvertBatch(const ConvertArgs& a) {
  BatchRun run(a);
  if (!a.report.empty()) {
    // A report inside DIR goes into the folder the batch is about to make.
    std::string error = ReportInside(a.report, a.outDir) ? MakeFolders(a.outDir) : "";
    if (!error.empty()) return ReportError({a.outDir, error});
    error = run.report.Open(a.report);
    if (!error.empty()) return ReportError({a.report, error});
  }
  ListFile list;
  std::unique_ptr<EntryReader> reader;
  if (!a.filesFrom.empty()) {
    const std::string error = list.Open(a.filesFrom);
    if (!error.empty()) return ReportError({a.filesFrom, error});
    reader.reset(new EntryReader([&](char* buffer, size_t size) { return list.Read(buffer, size); },
                                 a.nullSeparated ? '\0' : '\n'));
  }
  StartBatchProgress(0, a.outDir, a.batchPages == BatchPages::kAll ? 0 : CountShardInputs(a), a.switches.quiet);
  ShardEntries entries(a.inputs, reader.get(), a.shard);
  entries.OnEachEntry(
      [&](uint64_t position, const std::string& entry, bool own) { run.claims.See(position, entry, own); });
  std::vector<std::string> chunk, more;
  entries.NextChunk(kChunkEntries, &chunk);
  // The list's first window is checked whole before anything is converted:
  // read on until all of it is seen.
  while (run.claims.Seen() < kWindowEntries && entries.NextChunk(kChunkEntries, &more)) {
    chunk.insert(chunk.end(), more.begin(), more.end());
  }
  std::string refused = RefuseWindow(&run);
  if (refused.empty()) refused = MakeFolders(a.outDir);
  if (refused.empty() && a.naming.keepPaths) refused = run.tree.Open(a.outDir);
  if (!refused.empty()) {
    EndBatchProgress();
    ReportError({a.outDir, refused});
    // Each of the shard's inputs is in the report, failed, with the reason.
    if (run.report.Asked() && run.report.Start().empty()) {
      do {
        ReportRefused(&run, chunk, Error{a.outDir, refused}.Text());
      } while (entries.NextChunk(kChunkEntries, &chunk));
    }
    return kExitFailed;
  }
  // An existing report is replaced only now, as the batch starts.
  const std::string started = run.report.Start();
  if (!started.empty()) {
    EndBatchProgress();
    return ReportError({a.report, started});
  }
  do {
    if (!chunk.empty()) RunChunk(&run, chunk);
  } while (entries.NextChunk(kChunkEntries, &chunk));
  const std::string listError = list.Error(), reportError = run.report.Error();
  if (!listError.empty()) ReportError({a.filesFrom, listError});
  if (!reportError.empty()) ReportError({a.report, reportError});
  EndBatchProgress();
  if (run.Told()) PrintBatchSummary(run);
  return run.failed == 0 && listError.empty() && reportError.empty() ? kExitOk : kExitFailed;
}

}  // namespace bmpf_tool
