#include "png/strip_packer.h"

#include <algorithm>
#include <utility>

namespace png_codec {
namespace {

// zlib's window of 32 KB, as a raw stream: no header or checksum of its
// own, the strips' pieces are joined under one.
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;

}  // namespace

StripPacker::StripPacker(int level) : level_(level) {}

StripPacker::~StripPacker() {
  if (rle_.ready) deflateEnd(&rle_.z);
  if (search_.ready) deflateEnd(&search_.z);
}

// A stream ready for new bytes: made on first use, else reset, and primed
// with the bytes before the strip.
std::string StripPacker::Prepare(Stream* s, const uint8_t* dictionary, size_t dictionarySize) {
  if (!s->ready) {
    const int strategy = s == &rle_ ? Z_RLE : Z_FILTERED;
    if (deflateInit2(&s->z, level_, Z_DEFLATED, kRawWindowBits, kMemLevel, strategy) != Z_OK) return "out of memory";
    s->ready = true;
  } else if (deflateReset(&s->z) != Z_OK) {
    return "cannot compress the pixels";
  }
  if (dictionarySize > 0 && deflateSetDictionary(&s->z, dictionary, static_cast<uInt>(dictionarySize)) != Z_OK) {
    return "cannot compress the pixels";
  }
  return "";
}

// Deflates the bytes onto the stream's output, growing it until the flush
// is complete.
std::string StripPacker::Run(Stream* s, const uint8_t* data, size_t size, int flush) {
  std::vector<uint8_t>& out = *s->out;
  // Room for the whole at once: the bound of a complete stream of these
  // bytes, and the few bytes of a flush.
  const size_t used = s->z.total_out, room = used + deflateBound(&s->z, static_cast<uLong>(size)) + 16;
  if (out.size() < room) out.resize(room);
  s->z.next_in = const_cast<uint8_t*>(data);
  s->z.avail_in = static_cast<uInt>(size);
  for (;;) {
    s->z.next_out = out.data() + s->z.total_out;
    s->z.avail_out = static_cast<uInt>(out.size() - s->z.total_out);
    const int rc = deflate(&s->z, flush);
    if (flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK && s->z.avail_out > 0) return "";
    if (rc != Z_OK && rc != Z_BUF_ERROR) return "cannot compress the pixels";
    out.resize(out.size() * 2);
  }
}

// Which stream packs a strip smaller, judged on a sample from its middle
// primed with the bytes before it there: *winner, or why the trial failed.
std::string StripPacker::Trial(const uint8_t* data, size_t size, Stream** winner) {
  const size_t trial = std::min(size, kStrategyTrialBytes), at = (size - trial) / 2;
  const size_t primed = std::min(at, kDictionaryBytes);
  size_t packed[2] = {};
  Stream* streams[2] = {&rle_, &search_};
  for (int i = 0; i < 2; ++i) {
    streams[i]->out = &scratch_;
    std::string error = Prepare(streams[i], data + at - primed, primed);
    if (error.empty()) error = Run(streams[i], data + at, trial, Z_SYNC_FLUSH);
    if (!error.empty()) return error;
    packed[i] = streams[i]->z.total_out;
  }
  *winner = packed[0] <= packed[1] ? &rle_ : &search_;
  return "";
}

std::string StripPacker::Pack(const uint8_t* dictionary, size_t dictionarySize, const uint8_t* data, size_t size,
                              bool last, std::vector<uint8_t>* out, size_t* outSize) {
  const int end = last ? Z_FINISH : Z_SYNC_FLUSH;
  // Stored bytes have no strategy to choose; a strip no longer than a
  // trial is packed both ways whole.
  const bool whole = level_ > 0 && size <= kStrategyTrialBytes;
  Stream* winner = &rle_;
  std::string error = level_ == 0 || whole ? "" : Trial(data, size, &winner);
  if (whole) {
    search_.out = &scratch_;
    error = Prepare(&search_, dictionary, dictionarySize);
    if (error.empty()) error = Run(&search_, data, size, end);
  }
  winner->out = out;
  if (error.empty()) error = Prepare(winner, dictionary, dictionarySize);
  if (error.empty()) error = Run(winner, data, size, end);
  if (!error.empty()) return error;
  if (whole && search_.z.total_out < rle_.z.total_out) {
    std::swap(*out, scratch_);
    winner = &search_;
  }
  *outSize = winner->z.total_out;
  return "";
}

}  // namespace png_codec
