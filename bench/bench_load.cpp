// The row reader on stored 24-bit rows, RLE8 and RLE4 data, through fltLoad
// with a row callback that does nothing, and the whole load into a kernel
// bitmap. MB/s are of the decoded pixel data.
#include <benchmark/benchmark.h>
#include <string.h>
#include <unistd.h>

#include "bench_images.h"
#include "host_load.h"

namespace {

using namespace bmpf_bench;

int32_t BMPF_CALL IgnoreRow(FileInfoRecord*, BitmapRecord*, const uint8_t* row, uint32_t, int32_t, int32_t, void*) {
  benchmark::DoNotOptimize(row);
  return 1;
}

// A file made once per benchmark in the temporary folder.
struct BenchFile {
  std::string path;
  explicit BenchFile(const Bytes& bytes) {
    char name[] = "/tmp/bmpf-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    WriteFile(path, bytes);
  }
  ~BenchFile() { unlink(path.c_str()); }
};

// Loads with the do-nothing callback: the row reader and what feeds it.
void RowReader(benchmark::State& state, const Bytes& bytes, uint32_t w, uint32_t h, int32_t bpp) {
  BenchFile file(bytes);
  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  info.format = FMT_BMP;
  info.width = static_cast<int32_t>(w);
  for (auto _ : state) {
    BitmapRecord b;
    memset(&b, 0, sizeof b);
    b.bitsPerPixel = bpp;
    LoadRequest r;
    memset(&r, 0, sizeof r);
    r.fileName = file.path.c_str();
    r.bitmap = &b;
    r.rowCallback = IgnoreRow;
    r.readBufferSize = kHostReadBufferSize;
    r.fileInfo = &info;
    if (fltLoad(&r) != 1) state.SkipWithError("load failed");
    KernelBitmapFree(&b);
  }
  const uint64_t stride = ((static_cast<uint64_t>(w) * static_cast<uint32_t>(bpp) + 31) / 32) * 4;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stride * h));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_RowReader_Stored24(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  RowReader(state, Stored24(w, h), w, h, 24);
}
void BM_RowReader_Rle8Photo(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  RowReader(state, RunLength(w, h, 8, true), w, h, 8);
}
void BM_RowReader_Rle8PhotoRuns(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  RowReader(state, RunLength(w, h, 8, true, true), w, h, 8);
}
void BM_RowReader_Rle8Screen(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  RowReader(state, RunLength(w, h, 8, false), w, h, 8);
}
void BM_RowReader_Rle4Screen(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  RowReader(state, RunLength(w, h, 4, false), w, h, 4);
}

// The whole load into a kernel bitmap, as the tool does it.
void BM_Load_Stored24(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  BenchFile file(Stored24(w, h));
  for (auto _ : state) {
    BitmapRecord b;
    FileInfoRecord info;
    if (HostLoadFile(file.path.c_str(), 1, &b, &info) != 1) state.SkipWithError("load failed");
    KernelBitmapFree(&b);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * static_cast<uint64_t>((w * 3 + 3) & ~3u) * h));
}

}  // namespace

// Every one of them loads a 2000 x 1500 image, timed in milliseconds.
static void At2000x1500(benchmark::internal::Benchmark* b) { b->Args({2000, 1500})->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_RowReader_Stored24)->Name("RowReader/Stored24/2000x1500")->Apply(At2000x1500);
BENCHMARK(BM_RowReader_Rle8Photo)->Name("RowReader/RLE8photo/2000x1500")->Apply(At2000x1500);
BENCHMARK(BM_RowReader_Rle8PhotoRuns)->Name("RowReader/RLE8photoRuns/2000x1500")->Apply(At2000x1500);
BENCHMARK(BM_RowReader_Rle8Screen)->Name("RowReader/RLE8screen/2000x1500")->Apply(At2000x1500);
BENCHMARK(BM_RowReader_Rle4Screen)->Name("RowReader/RLE4screen/2000x1500")->Apply(At2000x1500);
BENCHMARK(BM_Load_Stored24)->Name("Load/Stored24/2000x1500")->Apply(At2000x1500);

BENCHMARK_MAIN();
