// bmpf convert -o DIR: many inputs converted into one folder, in chunks of
// a list read as it goes, on many threads, with a report line per input.
#include <stdio.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/batch_inputs.h"
#include "cli/batch_pages.h"
#include "cli/convert.h"
#include "cli/file_list.h"
#include "cli/output_paths.h"
#include "files/new_output.h"
#include "files/spooled_input.h"
#include "files/stale_temporaries.h"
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
// name written twice.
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
  BatchInputs inputs{kInputsKept};  // opened once for all their pages
  std::set<std::string> written;  // every output name of this run's share
  size_t converted = 0, skipped = 0, failed = 0;
  bool started = false;  // the first chunk passed its checks

  explicit BatchRun(const ConvertArgs& a) : args(a), oneFile(a) { oneFile.inputs.clear(); }
  // With -q and --report, the report is all a batch tells.
  bool Told() const { return !(Quiet() && report.Asked()); }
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
// refused get their reason.
std::vector<BatchItem> NameOutputs(BatchRun* run, const std::vector<std::string>& chunk) {
  const ConvertArgs& a = run->args;
  std::vector<BatchItem> items;
  for (const std::string& input : chunk) {
    BatchItem item;
    item.input = input;
    item.output = OutputPath(a.naming, input, &item.refusal);
    if (a.batchPages == BatchPages::kAll && item.refusal.empty()) {
      AddPageItems(run, item, &items);
    } else {
      items.push_back(item);
    }
  }
  return items;
}

// The first chunk is refused whole, before anything is written, when two of
// its inputs share an output or an output is one of its inputs; "" when not.
std::string RefuseFirstChunk(const ConvertArgs& a, const std::vector<BatchItem>& items) {
  std::vector<std::string> inputs, outputs;
  for (const BatchItem& item : items) {
    if (!item.refusal.empty()) continue;
    inputs.push_back(item.input);
    outputs.push_back(item.output);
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
      item.refusal = "would be written as " + item.output + ", as an earlier input of this batch was";
    } else if (!replaced.empty()) {
      item.refusal = "would replace the input " + replaced + " (give another folder, or --in-place)";
    } else if (run->args.skipExisting && access(item.output.c_str(), F_OK) == 0) {
      item.skipped = "exists; skipped (--skip-existing)";
    } else if (NoClobber() && ReplacesFile(item.output)) {
      item.skipped = "exists; skipped (-n)";
      if (run->Told()) ReportSkipped(item.output);
    }
  }
}

// Converts one output of the batch and reports it; "" when converted or
// skipped (*skipped set: the input lacks the page asked for, or -n kept
// the output), else the reason.
std::string ConvertItem(BatchRun* run, const BatchItem& item, bool* skipped) {
  const auto start = std::chrono::steady_clock::now();
  ConvertArgs one = run->oneFile;
  one.page = item.page;
  std::string error;
  if (one.page == 0) {
    error = ChooseBatchPage(one.batchPages, run->args.page, &run->inputs, item.input, &one.page, skipped);
  }
  if (error.empty() && run->args.naming.keepPaths) {
    error = MakeOutputFolders(run->args.outDir, item.output);
    if (!error.empty()) error = About(item.input, error);
  }
  if (error.empty()) {
    RemoveStaleTemporaries(item.output);
    error = Guarded([&] {
      // An input that cannot be opened here is opened by the conversion, which says why.
      std::string unopened;
      const std::shared_ptr<const Input> input = run->inputs.Get(item.input, &unopened);
      return ConvertFile(one, item.input, item.output, skipped, input.get());
    });
    if (*skipped && run->Told()) ReportSkipped(item.output);
  }
  ReportLine line;
  line.input = item.input;
  line.output = item.output;
  line.bytesIn = FileSize(item.input);
  if (*skipped) {
    line.status = "skipped";
    line.reason = error.empty() ? "exists; skipped (-n)" : error;
    if (!error.empty() && run->Told()) fprintf(stderr, "bmpf: %s: %s\n", InputName(item.input).c_str(), error.c_str());
    error.clear();
    line.bytesOut = FileSize(item.output);
  } else if (error.empty()) {
    line.bytesOut = FileSize(item.output);
  } else {
    line.status = "failed";
    line.reason = error;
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
    } else {
      line.status = "failed";
      line.reason = About(item.input, item.refusal);
      if (run->Told()) fprintf(stderr, "bmpf: %s\n", line.reason.c_str());
      ++run->failed;
    }
    run->report.Write(line);
  }
}

// Checks and converts one chunk of the batch; kExitOk, or the exit status
// of a batch refused whole.
int RunChunk(BatchRun* run, const std::vector<std::string>& chunk) {
  const ConvertArgs& a = run->args;
  std::vector<BatchItem> items = NameOutputs(run, chunk);
  if (!run->started) {
    const std::string refused = RefuseFirstChunk(a, items);
    if (!refused.empty()) return ReportError(a.outDir, refused);
    const std::string folderError = MakeFolders(a.outDir);
    if (!folderError.empty()) return ReportError(a.outDir, folderError);
    run->started = true;
  }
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
  const std::vector<JobFailure> failures = RunJobs(inputs, a.threadsGiven ? a.threads : AllCores(), [&](size_t i) {
    bool kept = false;
    const std::string error = ConvertItem(run, *jobs[i], &kept);
    skipped[i] = kept;
    return error;
  });
  if (run->Told()) {
    for (const JobFailure& f : failures) fprintf(stderr, "bmpf: %s\n", f.reason.c_str());
  }
  const size_t kept = static_cast<size_t>(std::count(skipped.begin(), skipped.end(), 1));
  run->converted += jobs.size() - failures.size() - kept;
  run->skipped += kept;
  run->failed += failures.size();
  return kExitOk;
}

// Prints "converted N, skipped N, failed N" (on standard error when the
// report goes to standard output).
void PrintSummary(const BatchRun& run) {
  FILE* out = run.report.ToStandardOutput() ? stderr : stdout;
  fprintf(out, "converted %zu, ", run.converted);
  if (run.skipped) fprintf(out, "skipped %zu, ", run.skipped);
  fprintf(out, "failed %zu\n", run.failed);
}

}  // namespace

int RunConvertBatch(const ConvertArgs& a) {
  BatchRun run(a);
  if (!a.report.empty()) {
    const std::string error = run.report.Open(a.report);
    if (!error.empty()) return ReportError(a.report, error);
  }
  ListFile list;
  std::unique_ptr<EntryReader> reader;
  if (!a.filesFrom.empty()) {
    const std::string error = list.Open(a.filesFrom);
    if (!error.empty()) return ReportError(a.filesFrom, error);
    reader.reset(new EntryReader([&](char* buffer, size_t size) { return list.Read(buffer, size); },
                                 a.nullSeparated ? '\0' : '\n'));
  }
  StartBatchProgress(0, a.outDir);
  ShardEntries entries(a.inputs, reader.get(), a.shard);
  std::vector<std::string> chunk;
  while (entries.NextChunk(kChunkEntries, &chunk)) {
    const int refused = RunChunk(&run, chunk);
    if (refused != kExitOk) return refused;
  }
  if (!run.started) {
    const std::string folderError = MakeFolders(a.outDir);
    if (!folderError.empty()) return ReportError(a.outDir, folderError);
  }
  const std::string listError = list.Error(), reportError = run.report.Error();
  if (!listError.empty()) ReportError(a.filesFrom, listError);
  if (!reportError.empty()) ReportError(a.report, reportError);
  if (run.Told()) PrintSummary(run);
  return run.failed == 0 && listError.empty() && reportError.empty() ? kExitOk : kExitFailed;
}


}  // namespace bmpf_tool
