#include "save/rle_rows.h"

#include <string.h>

namespace bmpf_tool {
namespace {

constexpr uint32_t kPacketBytes = 2;   // an encoded run, or an absolute run's header
constexpr uint32_t kMostRun = 255;     // pixels of one encoded run
constexpr uint32_t kFewestAbsolute = 3;  // 0 1 and 0 2 are end of bitmap and delta
constexpr uint32_t kMostAbsolute = 254;
constexpr uint8_t kEscape = 0x00;
constexpr uint8_t kEndOfLine = 0x00;

// Starts of packets still in reach, kept in rising order of key (the
// cheapest at the front): a sliding-window minimum. A queue holds at most
// kMostRun starts.
constexpr uint32_t kQueueSize = 256;
constexpr uint32_t kQueueMask = kQueueSize - 1;
struct StartQueue {
  uint32_t head = 0, tail = 0;
  uint32_t start[kQueueSize];
  int32_t key[kQueueSize];

  bool Empty() const { return head == tail; }
  // Adds a start; those behind it that cost as much or more can no longer win.
  void Push(uint32_t j, int32_t k) {
    while (tail != head && key[(tail - 1) & kQueueMask] >= k) --tail;
    start[tail & kQueueMask] = j;
    key[tail & kQueueMask] = k;
    ++tail;
  }
  // Drops start j, when it is at the front, as it passes out of reach.
  void Drop(uint32_t j) {
    if (!Empty() && start[head & kQueueMask] == j) ++head;
  }
  // Drops the starts before `first`.
  void DropBefore(uint32_t first) {
    while (!Empty() && start[head & kQueueMask] < first) ++head;
  }
  uint32_t FrontStart() const { return start[head & kQueueMask]; }
  int32_t FrontKey() const { return key[head & kQueueMask]; }
};

}  // namespace

RleRowEncoder::RleRowEncoder(int32_t bitsPerPixel)
    : bits_(bitsPerPixel),
      lag_(bitsPerPixel == 4 ? 2 : 1),
      period_(bitsPerPixel == 4 ? 4 : 2),
      evenAbsolute_(bitsPerPixel == 4) {}

// cost_[i] = the fewest bytes for pixels [0, i). An encoded run [j, i) costs
// cost_[j] + 2, for every j from the earliest start that keeps the run's
// pattern (runStart) and is at most 255 back: the cheapest of them is kept
// by a sliding-window minimum queue. (With even absolute counts only, a
// prefix may cost less than a shorter one, so the longest run is not always
// the cheapest.) An absolute run [j, i) costs cost_[j] + 2 + 2 * ceil((i - j)
// / period); for j = period * J + c that is (cost_[j] - 2J) + 2 + 2 *
// ceil((i - c) / period), so for each class c the start of the smallest key
// cost_[j] - 2J in reach is the best, kept by a queue of its own. Even
// counts only take the classes of i's parity.
void RleRowEncoder::Parse(const uint8_t* p, uint32_t n) {
  cost_.resize(size_t{n} + 1);
  last_.resize(size_t{n} + 1);
  cost_[0] = 0;
  StartQueue runs, absolutes[4];
  const uint32_t periodShift = period_ == 4 ? 2 : 1, classMask = period_ - 1;
  uint32_t runStart = 0;  // the earliest start of an encoded run ending at i
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t x = i - 1;
    if (x >= runStart + lag_ && p[x] != p[x - lag_]) runStart = x - lag_ + 1;
    runs.Push(x, static_cast<int32_t>(cost_[x]));
    runs.DropBefore(i > kMostRun && i - kMostRun > runStart ? i - kMostRun : runStart);
    uint32_t best = static_cast<uint32_t>(runs.FrontKey()) + kPacketBytes;
    Step step = {runs.FrontStart(), true};
    if (i >= kFewestAbsolute) {
      const uint32_t s = i - kFewestAbsolute;
      absolutes[s & classMask].Push(s, static_cast<int32_t>(cost_[s]) - static_cast<int32_t>(2 * (s >> periodShift)));
    }
    if (i > kMostAbsolute) {
      const uint32_t gone = i - kMostAbsolute - 1;
      absolutes[gone & classMask].Drop(gone);
    }
    for (uint32_t c = 0; c < period_; ++c) {
      const StartQueue& q = absolutes[c];
      if (q.Empty() || (evenAbsolute_ && ((c ^ i) & 1))) continue;
      const uint32_t cost = static_cast<uint32_t>(
          q.FrontKey() + static_cast<int32_t>(kPacketBytes + 2 * ((i - c + classMask) >> periodShift)));
      if (cost < best) {
        best = cost;
        step = {q.FrontStart(), false};
      }
    }
    cost_[i] = best;
    last_[i] = step;
  }
}

void RleRowEncoder::EmitRun(const uint8_t* p, uint32_t start, uint32_t end, std::vector<uint8_t>* out) const {
  const uint32_t n = end - start;
  uint8_t value = p[start];
  if (bits_ == 4) value = static_cast<uint8_t>((p[start] & 0x0F) << 4 | (p[n > 1 ? start + 1 : start] & 0x0F));
  out->push_back(static_cast<uint8_t>(n));
  out->push_back(value);
}

void RleRowEncoder::EmitAbsolute(const uint8_t* p, uint32_t start, uint32_t end, std::vector<uint8_t>* out) const {
  const uint32_t n = end - start;
  out->push_back(kEscape);
  out->push_back(static_cast<uint8_t>(n));
  const size_t at = out->size();
  const uint32_t bytes = bits_ == 4 ? (n + 1) / 2 : n;
  out->resize(at + bytes + (bytes & 1), 0);  // padded to an even count
  uint8_t* q = out->data() + at;
  if (bits_ == 8) {
    memcpy(q, p + start, n);
    return;
  }
  for (uint32_t k = 0; k < n; ++k) q[k / 2] = static_cast<uint8_t>(q[k / 2] | (p[start + k] & 0x0F) << (k & 1 ? 0 : 4));
}

void RleRowEncoder::Encode(const uint8_t* indices, uint32_t width, std::vector<uint8_t>* out) {
  Parse(indices, width);
  out->reserve(out->size() + cost_[width] + kPacketBytes);
  packets_.clear();
  for (uint32_t i = width; i > 0; i = last_[i].start) packets_.push_back(i);
  uint32_t start = 0;
  for (size_t k = packets_.size(); k-- > 0;) {
    const uint32_t end = packets_[k];
    if (last_[end].run) {
      EmitRun(indices, start, end, out);
    } else {
      EmitAbsolute(indices, start, end, out);
    }
    start = end;
  }
  out->push_back(kEscape);
  out->push_back(kEndOfLine);
}

}  // namespace bmpf_tool
