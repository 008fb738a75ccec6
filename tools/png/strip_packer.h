// Deflates one strip of a PNG's filtered rows as a piece of a raw deflate
// stream, choosing zlib's strategy for the strip by a trial on its start.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace png_codec {

// Bytes from the middle of a strip compressed both ways to choose.
constexpr size_t kStrategyTrialBytes = 16 * 1024;
// Deflate's window: how far back a match may reach, so how many bytes
// before some bytes prime their compression.
constexpr size_t kDictionaryBytes = 32 * 1024;

// One thread's deflate state, kept from strip to strip. Two strategies
// compete on each strip: run-length matching (Z_RLE), which on
// photographs, whose detail defeats long matches, is as small as the
// search and costs a fraction of it, and the full search tuned for
// filtered rows (Z_FILTERED), far smaller on drawn pictures and text. Both
// compress a sample of the strip; the smaller packs the strip.
class StripPacker {
 public:
  explicit StripPacker(int level);
  ~StripPacker();
  StripPacker(const StripPacker&) = delete;
  StripPacker& operator=(const StripPacker&) = delete;

  // Deflates `size` bytes, with the `dictionarySize` bytes before them in
  // the stream as their dictionary, into *out (resized as needed;
  // *outSize bytes used): ended by a sync flush, or for the `last` strip
  // by the stream's final block. "" or why not.
  std::string Pack(const uint8_t* dictionary, size_t dictionarySize, const uint8_t* data, size_t size, bool last,
                   std::vector<uint8_t>* out, size_t* outSize);

 private:
  struct Stream {
    z_stream z = {};
    bool ready = false;
    std::vector<uint8_t>* out = nullptr;
  };
  std::string Prepare(Stream* s, const uint8_t* dictionary, size_t dictionarySize);
  std::string Trial(const uint8_t* data, size_t size, Stream** winner);
  std::string Run(Stream* s, const uint8_t* data, size_t size, int flush);

  int level_;
  Stream rle_, search_;
  std::vector<uint8_t> scratch_;
};

}  // namespace png_codec
