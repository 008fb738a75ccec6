#include "pixels/memory_budget.h"

namespace bmpf_tool {
namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB"; }

// True when `blank` bytes of RGBA beside `held` bytes the file fills are
// more than the budget lets a load make.
bool OverBudget(uint64_t blank, uint64_t held) { return blank > kBlankRowsFloor && blank > held * kBlankPerHeldRow; }

// The budget in words, after "more than bmpf makes for ".
std::string BudgetWords(const char* what) {
  return std::string(what) + " a file lacks (" + Megabytes(kBlankRowsFloor) + ", or " +
         std::to_string(kBlankPerHeldRow) + " times those it holds)";
}

}  // namespace

std::string CheckBlankRows(uint64_t width, uint64_t rows, uint64_t missing) {
  if (missing == 0 || missing > rows) return "";
  // Each side is at most 2^32 and the pixel limit has been checked: a
  // row of RGBA times the rows fits in 64 bits.
  const uint64_t rowBytes = width * 4, blank = missing * rowBytes, held = (rows - missing) * rowBytes;
  if (!OverBudget(blank, held)) return "";
  return "the file holds " + std::to_string(rows - missing) + " of its " + std::to_string(rows) +
         " rows: the missing rows would take " + Megabytes(blank) + " as blank rows, more than bmpf makes for " +
         BudgetWords("rows");
}

std::string CheckRunLengthData(uint64_t width, uint64_t rows, uint64_t bytes) {
  const uint64_t pixels = width * rows, painted = bytes / 2 * 255;
  if (painted >= pixels || !OverBudget((pixels - painted) * 4, painted * 4)) return "";
  return "a run-length file of " + std::to_string(bytes) + " bytes paints at most " + std::to_string(painted) +
         " of its " + std::to_string(width) + " x " + std::to_string(rows) + " pixels: the rest would take " +
         Megabytes((pixels - painted) * 4) + " as blank pixels, more than bmpf makes for " + BudgetWords("pixels");
}

uint64_t MostInflatedBytes(uint64_t compressed) { return compressed * 1032 + 1032; }

std::string CheckCompressedData(uint64_t compressed, uint64_t needed) {
  if (needed <= MostInflatedBytes(compressed)) return "";
  return "the file is cut short: its " + std::to_string(compressed) + " bytes of image data cannot hold the " +
         std::to_string(needed) + " bytes its header asks for";
}

}  // namespace bmpf_tool
