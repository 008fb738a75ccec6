// Drives bmpf's PNG writer for tests/tool/test_png_stream.py, and decodes
// PNG files with libspng for it:
//   png_stream_probe write OUT WIDTH HEIGHT TYPE DEPTH THREADS LEVEL ALPHAS
//     writes a PNG of a known pattern: row byte i of row y is Pattern(y, i)
//     in the PNG's own layout; an indexed one has 2^DEPTH palette entries
//     and ALPHAS of them in tRNS. Rows go in as one, then in place, then
//     in bulk from rows with padding between them; OUT.rows gets the rows
//     as given, without the padding.
//   png_stream_probe decode IN OUT
//     writes the PNG's pixels as 8-bit RGBA, tRNS applied, to OUT.
#include <spng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "png/png_writer.h"

namespace {

// Smooth bands and noisy bands in turn, so that the writer's two deflate
// strategies each win somewhere.
uint8_t Pattern(uint32_t y, size_t i) {
  if ((y / 7) % 2 == 0) return static_cast<uint8_t>(i / 5 + y * 3);
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ (y + 1) * 40503u;
  h ^= h >> 15;
  return static_cast<uint8_t>(h * 2246822519u >> 24);
}

int Write(char** argv) {
  png_codec::PngFormat format;
  format.width = static_cast<uint32_t>(atol(argv[3]));
  format.height = static_cast<uint32_t>(atol(argv[4]));
  format.colorType = static_cast<uint8_t>(atoi(argv[5]));
  format.bitDepth = static_cast<uint8_t>(atoi(argv[6]));
  format.xDpi = format.yDpi = 300;
  png_codec::PngOptions options;
  options.threads = atoi(argv[7]);
  options.level = atoi(argv[8]);
  if (format.colorType == 3) {
    const size_t entries = size_t{1} << format.bitDepth;
    for (size_t e = 0; e < entries; ++e) {
      format.palette.insert(format.palette.end(), {static_cast<uint8_t>(e * 37), static_cast<uint8_t>(e * 91),
                                                   static_cast<uint8_t>(e * 13 + 7)});
    }
    for (long e = 0; e < atol(argv[9]); ++e) format.alpha.push_back(static_cast<uint8_t>(e * 53));
  }
  png_codec::FileSink file(argv[2]);
  png_codec::PngWriter png;
  std::string error = file.Open();
  if (error.empty()) error = png.Begin(&file, format, options);
  const size_t rowBytes = png.RowBytes(), stride = rowBytes + 3;
  std::vector<uint8_t> rows(stride * format.height);
  for (uint32_t y = 0; y < format.height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) rows[y * stride + i] = Pattern(y, i);
  }
  const uint32_t inPlace = format.height > 1 ? (format.height - 1) / 2 : 0;
  if (error.empty()) error = png.AddRows(rows.data(), 1, stride);
  for (uint32_t y = 1; error.empty() && y <= inPlace; ++y) {
    memcpy(png.NextRow(), &rows[y * stride], rowBytes);
    error = png.CommitRow();
  }
  const uint32_t rest = format.height - 1 - inPlace;
  if (error.empty() && rest > 0) error = png.AddRows(&rows[(inPlace + 1) * stride], rest, stride);
  if (error.empty()) error = png.Finish();
  FILE* given = fopen((std::string(argv[2]) + ".rows").c_str(), "wb");
  for (uint32_t y = 0; given && y < format.height; ++y) fwrite(&rows[y * stride], 1, rowBytes, given);
  if (!given || fclose(given) != 0) error = "cannot write the rows given";
  if (!error.empty()) fprintf(stderr, "png_stream_probe: %s\n", error.c_str());
  return error.empty() ? 0 : 1;
}

int Decode(char** argv) {
  FILE* in = fopen(argv[2], "rb");
  if (!in) return 1;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  spng_set_png_file(ctx, in);
  size_t size = 0;
  int rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
  std::vector<uint8_t> pixels(size);
  if (rc == 0) rc = spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  spng_ctx_free(ctx);
  fclose(in);
  if (rc != 0) {
    fprintf(stderr, "png_stream_probe: %s\n", spng_strerror(rc));
    return 1;
  }
  FILE* out = fopen(argv[3], "wb");
  const bool ok = out && fwrite(pixels.data(), 1, size, out) == size;
  return out && fclose(out) == 0 && ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 10 && strcmp(argv[1], "write") == 0) return Write(argv);
  if (argc == 4 && strcmp(argv[1], "decode") == 0) return Decode(argv);
  fprintf(stderr, "usage: png_stream_probe write OUT W H TYPE DEPTH THREADS LEVEL ALPHAS | decode IN OUT\n");
  return 2;
}
