#include "report/messages.h"

#include <stdio.h>

#include <atomic>
#include <exception>
#include <new>


namespace bmpf_tool {
namespace {

std::atomic<bool>& QuietFlag() {
  static std::atomic<bool> quiet{false};
  return quiet;
}

std::atomic<bool>& StrictFlag() {
  static std::atomic<bool> strict{false};
  return strict;
}

std::atomic<bool>& ForceFlag() {
  static std::atomic<bool> force{false};
  return force;
}

std::atomic<bool>& NoClobberFlag() {
  static std::atomic<bool> noClobber{false};
  return noClobber;
}

}  // namespace

void SetForce(bool force) { ForceFlag() = force; }
bool ForceGiven() { return ForceFlag(); }

void SetNoClobber(bool noClobber) { NoClobberFlag() = noClobber; }
bool NoClobber() { return NoClobberFlag(); }

void SetStrict(bool strict) { StrictFlag() = strict; }
bool Strict() { return StrictFlag(); }

void SetQuiet(bool quiet) { QuietFlag() = quiet; }
bool Quiet() { return QuietFlag(); }

int ReportError(const std::string& file, const std::string& words) {
  fprintf(stderr, "bmpf: %s\n", About(file, words).c_str());
  return kExitFailed;
}

void ReportWarning(const std::string& file, const std::string& words) {
  if (!Quiet()) fprintf(stderr, "bmpf: %s: warning: %s\n", file.c_str(), words.c_str());
}

std::string WarnOfLoss(const std::string& file, const std::string& words) {
  if (words.empty()) return "";
  if (Strict()) return words + " (--strict)";
  ReportWarning(file, words);
  return "";
}

void ReportSkipped(const std::string& file) { fprintf(stderr, "bmpf: %s: exists; skipped (-n)\n", file.c_str()); }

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
