#include "report/messages.h"

#include <atomic>
#include <exception>
#include <new>

#include "report/batch_progress.h"

namespace bmpf_tool {
namespace {

// The common switches, set once while the options are read; atomic as
// batch threads read them.
std::atomic<bool> g_quiet{false}, g_strict{false}, g_force{false}, g_noClobber{false};

}  // namespace

void SetForce(bool force) { g_force = force; }
bool ForceGiven() { return g_force; }

void SetNoClobber(bool noClobber) { g_noClobber = noClobber; }
bool NoClobber() { return g_noClobber; }

void SetStrict(bool strict) { g_strict = strict; }
bool Strict() { return g_strict; }

void SetQuiet(bool quiet) { g_quiet = quiet; }
bool Quiet() { return g_quiet; }

// Each line goes above a batch's progress line, when one is drawn.
int ReportError(const std::string& file, const std::string& words) {
  PrintAboveProgress(About(file, words));
  return kExitFailed;
}

void ReportWarning(const std::string& file, const std::string& words) {
  if (!Quiet()) PrintAboveProgress(file + ": warning: " + words);
}

std::string WarnOfLoss(const std::string& file, const std::string& words) {
  if (words.empty()) return "";
  if (Strict()) return words + " (--strict)";
  ReportWarning(file, words);
  return "";
}

void ReportSkipped(const std::string& file) { PrintAboveProgress(file + ": exists; skipped (-n)"); }

std::string Guarded(const std::function<std::string()>& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  } catch (...) {
    return "failed for an unknown reason";
  }
}

std::string About(const std::string& file, const std::string& words) { return file + ": " + words; }

}  // namespace bmpf_tool
