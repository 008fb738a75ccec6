#include "png/deflate_strips.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>

#include "png/cpus_given.h"

namespace png_codec {
namespace {

// Filtered bytes a strip aims at: enough that the bytes each strip boundary
// costs and its strategy trial (a fixed sample) are lost in its work, few
// enough that a photograph of 12 megapixels still spreads over many cores.
constexpr size_t kStripBytes = 512 * 1024;
// Strips in flight (waiting, being packed, or packed but not yet written)
// beyond one a thread: room for the strips that finish out of turn.
constexpr size_t kInFlightSpare = 2;
// Each strip in flight holds its rows, their filtered bytes and its deflate
// output (about three times kStripBytes): the strips in flight are capped
// so that the stream's memory stays near 20 MB on any number of cores.
constexpr size_t kMostStripsInFlight = 12;

// zlib's header for a stream of 32 KB window at `level`: the level's class
// in the flags' top bits, and the check bits that make the pair a multiple
// of 31.
void ZlibHeader(int level, uint8_t header[2]) {
  const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  header[0] = 0x78;
  const int flags = levelClass << 6;
  header[1] = static_cast<uint8_t>(flags + (31 - (0x78 * 256 + flags) % 31) % 31);
}

}  // namespace

uint32_t StripRows(size_t rowBytes) {
  const size_t rows = kStripBytes / (rowBytes + 1);
  return rows < 1 ? 1 : rows > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(rows);
}

int PngThreads(int requested) { return requested > 0 ? requested : CpusGiven(); }

StripDeflater::StripDeflater() = default;
StripDeflater::~StripDeflater() { Stop(); }

std::string StripDeflater::Start(const StripLayout& layout, Sink sink) {
  layout_ = layout;
  sink_ = std::move(sink);
  // A strip holds at most the whole image: a small one takes no more.
  stripRows_ = std::min(StripRows(layout.rowBytes), std::max<uint32_t>(layout.height, 1));
  const uint64_t strips = (uint64_t{layout.height} + stripRows_ - 1) / stripRows_;
  const uint64_t most = std::min<uint64_t>(strips, kMostStripsInFlight - kInFlightSpare);
  const size_t threads = static_cast<size_t>(std::min<uint64_t>(std::max(layout.threads, 1), most));
  maxInFlight_ = threads + kInFlightSpare;
  current_ = NewStrip();
  if (threads < 2) {
    inline_.reset(new StripPacker(layout.level));
    return "";
  }
  for (size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
  return "";
}

// A strip to fill: a spare one, or a new one (all zero, the first strip's
// row above too); the margins before its rows stay zero.
std::unique_ptr<StripDeflater::Strip> StripDeflater::NewStrip() {
  std::unique_ptr<Strip> s;
  if (!spare_.empty()) {
    s = std::move(spare_.back());
    spare_.pop_back();
  } else {
    s.reset(new Strip);
    s->slotBytes = kPngFilterMargin + layout_.rowBytes;
    // A slot for the row above, then one for each row.
    s->raw.assign((size_t{stripRows_} + 1) * s->slotBytes, 0);
  }
  s->index = nextIndex_++;
  s->rows = 0;
  s->last = false;
  s->dictionaryReady = s->index == 0;
  s->dictionary.clear();
  s->next = nullptr;
  s->done = false;
  s->error.clear();
  return s;
}

std::string StripDeflater::Commit() {
  if (!error_.empty()) return error_;
  ++current_->rows;
  ++rowsTaken_;
  if (rowsTaken_ == layout_.height || current_->rows == stripRows_) return Submit();
  return "";
}

// Sends the current strip to be packed and starts the next, whose row
// above is the strip's last.
std::string StripDeflater::Submit() {
  Strip* s = current_.get();
  s->last = rowsTaken_ == layout_.height;
  std::unique_ptr<Strip> following;
  if (!s->last) {
    following = NewStrip();
    memcpy(following->Row(0), s->Row(s->rows), layout_.rowBytes);
    s->next = following.get();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.push_back(std::move(current_));
    if (!inline_) {
      queue_.push_back(s);
      workReady_.notify_one();
    }
  }
  current_ = std::move(following);
  if (inline_) Process(s, inline_.get());
  return WriteDone(inFlight_.size() >= maxInFlight_);
}

std::string StripDeflater::Finish() {
  if (!error_.empty()) return error_;
  while (!inFlight_.empty() && error_.empty()) WriteDone(true);
  Stop();
  return error_;
}

// Hands the finished strips at the head of the stream to the sink, first
// waiting for the head one when `wait` is set.
std::string StripDeflater::WriteDone(bool wait) {
  while (!inFlight_.empty() && error_.empty()) {
    Strip* head = inFlight_.front().get();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wait) stripReady_.wait(lock, [head] { return head->done; });
      if (!head->done) break;
    }
    wait = false;
    error_ = WriteStrip(head);
    spare_.push_back(std::move(inFlight_.front()));
    inFlight_.pop_front();
  }
  return error_;
}

// One strip's deflate output to the sink: after the zlib header when it is
// the first, before the stream's checksum when it is the last.
std::string StripDeflater::WriteStrip(Strip* s) {
  if (!s->error.empty()) return s->error;
  adler_ = s->index == 0 ? s->adler
                         : static_cast<uint32_t>(adler32_combine(
                               adler_, s->adler, static_cast<z_off_t>(s->rows) * (layout_.rowBytes + 1)));
  uint8_t head[2], tail[4];
  ZlibHeader(layout_.level, head);
  for (int i = 0; i < 4; ++i) tail[i] = static_cast<uint8_t>(adler_ >> (24 - 8 * i));
  const bool ok = sink_(head, s->index == 0 ? 2 : 0, s->packed.data(), s->packedSize, tail, s->last ? 4 : 0);
  return ok ? "" : "write failed (disk full?)";
}

// A thread: takes strips in stream order and packs them until stopped.
void StripDeflater::Work() {
  StripPacker packer(layout_.level);
  for (;;) {
    Strip* s = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      s = queue_.front();
      queue_.pop_front();
    }
    Process(s, &packer);
  }
}

// Filters a strip, primes the next with its tail, then deflates it once
// its own dictionary is in; any failure is kept in the strip.
void StripDeflater::Process(Strip* s, StripPacker* packer) {
  try {
    FilterStrip(s);
    if (s->next) {
      const size_t take = std::min(kDictionaryBytes, s->filtered.size());
      s->next->dictionary.assign(s->filtered.end() - static_cast<long>(take), s->filtered.end());
    }
  } catch (const std::bad_alloc&) {
    s->error = "out of memory";
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (s->next) s->next->dictionaryReady = true;
    stripReady_.notify_all();
    stripReady_.wait(lock, [s] { return s->dictionaryReady; });
  }
  try {
    if (s->error.empty()) {
      s->error = packer->Pack(s->dictionary.data(), s->dictionary.size(), s->filtered.data(), s->filtered.size(),
                              s->last, &s->packed, &s->packedSize);
    }
  } catch (const std::bad_alloc&) {
    s->error = "out of memory";
  }
  std::lock_guard<std::mutex> lock(mutex_);
  s->done = true;
  stripReady_.notify_all();
}

void StripDeflater::FilterStrip(Strip* s) {
  const size_t out = layout_.rowBytes + 1;
  s->filtered.resize(size_t{s->rows} * out);
  for (uint32_t r = 0; r < s->rows; ++r) {
    FilterPngRow(s->Row(r), s->Row(r + 1), layout_.rowBytes, layout_.bpp, layout_.filter, layout_.swapRedBlue,
                 s->filtered.data() + r * out);
  }
  s->adler = static_cast<uint32_t>(adler32_z(1, s->filtered.data(), s->filtered.size()));
}

// Stops the threads once they finish the strip in hand.
void StripDeflater::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    workReady_.notify_all();
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

}  // namespace png_codec
