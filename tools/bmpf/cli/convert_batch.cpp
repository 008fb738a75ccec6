// bmpf convert -o DIR: many inputs converted into one folder, in chunks of
// a list read as it goes, on many threads, with a report line per input.
#include <stdio.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/convert.h"
#include "cli/file_list.h"
#include "cli/output_paths.h"
#include "files/new_output.h"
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

// One input of a batch chunk and what became of it before any conversion.
struct BatchItem {
  std::string input, output;
  std::string refusal;  // failed before converting: the reason
  const char* skipped = nullptr;  // kept an existing output: the reason
};

// What a batch did so far, and where it tells it.
struct BatchRun {
  const ConvertArgs& args;
  BatchReport report;
  std::set<std::string> written;  // every output name of this run's share
  size_t converted = 0, skipped = 0, failed = 0;
  bool started = false;  // the first chunk passed its checks

  explicit BatchRun(const ConvertArgs& a) : args(a) {}
  // With -q and --report, the report is all a batch tells.
  bool Told() const { return !(Quiet() && report.Asked()); }
};

uint64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Names each input's output; the refused get their reason.
std::vector<BatchItem> NameOutputs(const ConvertArgs& a, const std::vector<std::string>& chunk) {
  std::vector<BatchItem> items(chunk.size());
  for (size_t i = 0; i < chunk.size(); ++i) {
    items[i].input = chunk[i];
    items[i].output = OutputPath(a.naming, chunk[i], &items[i].refusal);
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

// Converts one input of the batch into its output and reports it.
std::string ConvertItem(BatchRun* run, const BatchItem& item) {
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  if (run->args.naming.keepPaths) {
    error = MakeOutputFolders(run->args.outDir, item.output);
    if (!error.empty()) error = About(item.input, error);
  }
  if (error.empty()) {
    RemoveStaleTemporaries(item.output);
    bool kept = false;
    error = Guarded([&] { return ConvertFile(run->args, item.input, item.output, &kept); });
  }
  ReportLine line;
  line.input = item.input;
  line.output = item.output;
  line.bytesIn = FileSize(item.input);
  if (error.empty()) {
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
  std::vector<BatchItem> items = NameOutputs(a, chunk);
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
  const std::vector<JobFailure> failures = RunJobs(inputs, a.threadsGiven ? a.threads : AllCores(),
                                                   [&](size_t i) { return ConvertItem(run, *jobs[i]); });
  if (run->Told()) {
    for (const JobFailure& f : failures) fprintf(stderr, "bmpf: %s\n", f.reason.c_str());
  }
  run->converted += jobs.size() - failures.size();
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
