#include "pixels/memory_budget.h"

namespace bmpf_tool {
namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB"; }

}  // namespace

std::string CheckBlankRows(uint64_t width, uint64_t rows, uint64_t missing) {
  if (missing == 0 || missing > rows) return "";
  // Each side is at most 2^32 and the pixel limit has been checked: a
  // row of RGBA times the rows fits in 64 bits.
  const uint64_t rowBytes = width * 4, blank = missing * rowBytes, held = (rows - missing) * rowBytes;
  if (blank <= kBlankRowsFloor || blank <= held * kBlankPerHeldRow) return "";
  return "the file holds " + std::to_string(rows - missing) + " of its " + std::to_string(rows) +
         " rows: the missing rows would take " + Megabytes(blank) + " as blank rows, more than bmpf makes for rows a " +
         "file lacks (" + Megabytes(kBlankRowsFloor) + ", or " + std::to_string(kBlankPerHeldRow) +
         " times the rows it holds)";
}

uint64_t MostInflatedBytes(uint64_t compressed) { return compressed * 1032 + 1032; }

std::string CheckCompressedData(uint64_t compressed, uint64_t needed) {
  if (needed <= MostInflatedBytes(compressed)) return "";
  return "the file is cut short: its " + std::to_string(compressed) + " bytes of image data cannot hold the " +
         std::to_string(needed) + " bytes its header asks for";
}

}  // namespace bmpf_tool
