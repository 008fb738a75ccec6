// The save side: the RLE8 and RLE4 row encoders on a photograph-like and a
// screenshot-like picture, and whole saves through fltSave with the
// stand-in's callbacks beside one plain write of the same bytes. MB/s are of
// the rows given to the encoder or the save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_images.h"
#include "host_save.h"
#include "write/write_ops.h"

namespace {

using namespace bmpf_bench;

// Pixel indices of a picture, one byte each (RLE4: two 4-bit pixels a byte).
std::vector<uint8_t> Rows(uint32_t w, uint32_t h, uint32_t bpp, bool photo, uint32_t* stride) {
  const uint32_t levels = bpp == 8 ? 256 : 16;
  *stride = ((w * bpp + 31) / 32) * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(*stride) * h, 0);
  Noise n;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = rows.data() + static_cast<size_t>(y) * *stride;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t v = photo ? PhotoPixel(x, y, levels, n) : ScreenPixel(x, y, levels);
      if (bpp == 8) {
        row[x] = v;
      } else {
        row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 ? v : v << 4));
      }
    }
  }
  return rows;
}

// Where the benchmarks write: $BMPF_BENCH_DIR (a tmpfs such as /dev/shm
// takes the disk out of the comparison), else /tmp.
std::string TempName(const char* tag) {
  const char* dir = getenv("BMPF_BENCH_DIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/bmpf-bench-save-" + tag + "-" + std::to_string(getpid());
}

#if defined(BMPF_BENCH_SINK)
// This program's own KernelFileWrite (the encoders bind to it): appends to
// one buffer, the least a kernel can do with a packet, so the encoders' own
// cost shows.
std::vector<uint8_t> g_sink(64u << 20);
size_t g_sinkUsed = 0;
#endif

// One encoder over every row of the picture, into a file of the stand-in's
// (or, in bench_save_sink, into the buffer above).
void Encoder(benchmark::State& state, uint32_t bpp, bool photo) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  uint32_t stride = 0;
  const std::vector<uint8_t> rows = Rows(w, h, bpp, photo, &stride);
  const std::string path = TempName("rle");
  int64_t encoded = 0;
  for (auto _ : state) {
    const int32_t file =
        KernelFileOpen(path.c_str(), KFILE_BINARY | KFILE_TRUNCATE | KFILE_CREATE | KFILE_RDWR, KFILE_PERM_WRITE);
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
      const int32_t rc = bpp == 8 ? bmpf::EncodeRowRle8(file, row, static_cast<int32_t>(w))
                                  : bmpf::EncodeRowRle4(file, row, static_cast<int32_t>(w));
      if (rc != 1) state.SkipWithError("encoder failed");
    }
#if defined(BMPF_BENCH_SINK)
    encoded = static_cast<int64_t>(g_sinkUsed);
    g_sinkUsed = 0;
#else
    encoded = KernelFileSeek(file, 0, KSEEK_CUR);
#endif
    KernelFileClose(file);
  }
  unlink(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (bpp == 8 ? w : (w + 1) / 2) * h);
  state.counters["ratio"] = static_cast<double>(encoded) / (static_cast<double>(stride) * h);
}

void BM_EncodeRle8_Photo(benchmark::State& state) { Encoder(state, 8, true); }
void BM_EncodeRle8_Screen(benchmark::State& state) { Encoder(state, 8, false); }
void BM_EncodeRle4_Photo(benchmark::State& state) { Encoder(state, 4, true); }
void BM_EncodeRle4_Screen(benchmark::State& state) { Encoder(state, 4, false); }

#if !defined(BMPF_BENCH_SINK)
// A source bitmap of the stand-in holding the picture at 8 or 24 bits.
struct Source {
  BitmapRecord bitmap;
  Source(uint32_t w, uint32_t h, uint32_t bpp, bool photo) {
    memset(&bitmap, 0, sizeof bitmap);
    std::vector<uint8_t> palette(1024);
    for (uint32_t i = 0; i < 256; ++i) {
      palette[4 * i] = static_cast<uint8_t>(i);
      palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
      palette[4 * i + 2] = static_cast<uint8_t>(i * 3);
    }
    KernelBitmapCreate(&bitmap, 1, static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(bpp), 0,
                       bpp <= 8 ? palette.data() : nullptr, BMPF_ROWS_BOTTOM_FIRST, 0, 0);
    uint8_t* px = HostBitmapPixels(&bitmap);
    if (bpp == 8) {
      uint32_t stride = 0;
      const std::vector<uint8_t> rows = Rows(w, h, 8, photo, &stride);
      memcpy(px, rows.data(), rows.size());
    } else {
      for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = px + static_cast<size_t>(y) * static_cast<uint32_t>(bitmap.bytesPerRow);
        for (uint32_t x = 0; x < w; ++x) {
          row[3 * x] = static_cast<uint8_t>(x);
          row[3 * x + 1] = static_cast<uint8_t>(y);
          row[3 * x + 2] = static_cast<uint8_t>(x + y);
        }
      }
    }
  }
  ~Source() { KernelBitmapFree(&bitmap); }
  int64_t Bytes() const { return static_cast<int64_t>(bitmap.bytesPerRow) * bitmap.height; }
};

// fltSave of the whole picture with the stand-in's save callbacks.
void Save(benchmark::State& state, int32_t format, uint32_t bpp, bool photo) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  Source source(w, h, bpp, photo);
  const std::string path = TempName("whole");
  for (auto _ : state) {
    if (HostSaveFile(path.c_str(), &source.bitmap, format, static_cast<int32_t>(bpp), 0, -1) != 1) {
      state.SkipWithError("save failed");
    }
  }
  FILE* f = fopen(path.c_str(), "rb");
  if (f) {
    fseek(f, 0, SEEK_END);
    state.counters["file_MB"] = static_cast<double>(ftell(f)) / 1e6;
    fclose(f);
  }
  unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * source.Bytes());
}

void BM_Save_Rle8Photo(benchmark::State& state) { Save(state, FMT_BMP_RLE, 8, true); }
void BM_Save_Rle8Screen(benchmark::State& state) { Save(state, FMT_BMP_RLE, 8, false); }
void BM_Save_Stored24(benchmark::State& state) { Save(state, FMT_BMP, 24, true); }

// The floor of an uncompressed save: the same file's bytes, made once, put
// into a new file with one write.
void BM_PlainWrite_Stored24(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  const Bytes file = Stored24(w, h);
  const std::string path = TempName("plain");
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
      state.SkipWithError("write failed");
    }
    if (fd >= 0) close(fd);
  }
  unlink(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size() - 54));
}
#endif

}  // namespace

#if defined(BMPF_BENCH_SINK)
extern "C" int32_t BMPF_CALL KernelFileWrite(int32_t, const void* buffer, uint32_t count) {
  if (g_sinkUsed + count > g_sink.size()) g_sinkUsed = 0;
  memcpy(g_sink.data() + g_sinkUsed, buffer, count);
  g_sinkUsed += count;
  return static_cast<int32_t>(count);
}
#endif

BENCHMARK(BM_EncodeRle8_Photo)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRle8_Screen)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRle4_Photo)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRle4_Screen)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
#if !defined(BMPF_BENCH_SINK)
BENCHMARK(BM_Save_Rle8Photo)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Rle8Screen)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Stored24)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite_Stored24)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
