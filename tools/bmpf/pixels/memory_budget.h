// The tool's memory budget in bytes, beside the pixel limit: a header may
// claim any size within that limit, but bmpf takes memory in proportion to
// what the file holds. Rows a file lacks (or run-length data leaves) are
// made blank only while they cost little beside what it holds, and a
// compressed stream is given an image only when its bytes can fill it.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// Blank rows a load may make whatever the file holds, as RGBA bytes.
constexpr uint64_t kBlankRowsFloor = uint64_t{16} << 20;
// Beyond that floor, blank rows may take this many times the rows held.
constexpr uint64_t kBlankPerHeldRow = 4;

// "" when an image of width x rows, `missing` of whose rows the file
// lacks, may be loaded with those rows blank; else the reason it is
// refused. Rows are counted as RGBA, the largest form a page takes.
std::string CheckBlankRows(uint64_t width, uint64_t rows, uint64_t missing);

// "" when run-length data of at most `bytes` bytes may make an image of
// width x rows, else the reason: each two bytes paint at most 255 pixels
// (a run), and the pixels it leaves (skipped, or after its end) are blank,
// under the same budget as rows a file lacks.
std::string CheckRunLengthData(uint64_t width, uint64_t rows, uint64_t bytes);

// The most bytes `compressed` bytes of a zlib stream can inflate to:
// deflate's largest ratio is 1032 to 1 (a 258-byte match in two bits),
// plus a little for a stream's first block.
uint64_t MostInflatedBytes(uint64_t compressed);

// "" when `compressed` bytes of image data can hold the `needed` bytes an
// image's header asks for, else the reason (the file is cut short).
std::string CheckCompressedData(uint64_t compressed, uint64_t needed);

}  // namespace bmpf_tool
