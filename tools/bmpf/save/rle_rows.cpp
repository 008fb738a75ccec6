#include "save/rle_rows.h"

#include <string.h>

namespace bmpf_tool {
namespace {

constexpr uint32_t kPacketBytes = 2;     // an encoded run, or an absolute run's header
constexpr uint32_t kMostRun = 255;       // pixels of one encoded run
constexpr uint32_t kFewestAbsolute = 3;  // 0 1 and 0 2 are end of bitmap and delta
constexpr uint32_t kMostAbsolute = 254;
constexpr uint32_t kReach = kMostAbsolute - kFewestAbsolute + 1;  // absolute starts in reach of a pixel
constexpr uint8_t kEscape = 0x00;
constexpr uint8_t kEndOfLine = 0x00;
constexpr uint32_t kRunBit = 0x80000000u;  // in Node::last: the packet is an encoded run
// A run of at least kLongRun pixels is crossed in one step (SkipRun): only
// kRunEdge pixels at either end can belong to other packets of a cheapest
// parse (the cut-backs there hold for runs of 24 pixels and more).
constexpr uint32_t kLongRun = 32;
constexpr uint32_t kRunEdge = 8;
// Pixels parsed at once: keys then fit the 24 bits Pack gives them. A wider
// row is parsed a piece at a time, a few bytes over the fewest per piece.
constexpr uint32_t kMostParsed = 1u << 22;

// What the packets are at a depth. An encoded run repeats every kLag
// pixels; an absolute run's bytes grow by 2 every kPeriod pixels.
template <int Bits>
struct Depth {
  static constexpr uint32_t kLag = Bits == 4 ? 2 : 1;
  static constexpr uint32_t kPeriod = Bits == 4 ? 4 : 2;
  static constexpr uint32_t kPeriodShift = Bits == 4 ? 2 : 1;
};

// A value (below 2^24) and the low byte of its start, so that one compare
// finds the smallest value and where it starts.
inline uint32_t Pack(uint32_t value, uint32_t start) { return value << 8 | (start & 0xFF); }
// The start of a packed number, known to lie in [first, first + 255].
inline uint32_t StartOf(uint32_t packed, uint32_t first) { return first + ((packed - first) & 0xFF); }
inline uint32_t Min(uint32_t a, uint32_t b) { return b < a ? b : a; }

// The end of the run that starts at r: the first pixel from which its
// pattern (each pixel equal to the one kLag before) breaks, or n.
template <int Bits>
uint32_t RunEnd(const uint8_t* p, uint32_t r, uint32_t n) {
  constexpr uint32_t lag = Depth<Bits>::kLag;
  uint32_t e = r + lag < n ? r + lag : n;
  while (e < n && p[e] == p[e - lag]) ++e;
  return e;
}

}  // namespace

RleRowEncoder::RleRowEncoder(int32_t bitsPerPixel) : bits_(bitsPerPixel) {}

// cost[i] = the fewest bytes for pixels [0, i).
//
// Encoded runs [j, i) take every j from runStart, the earliest start that
// keeps the run's pattern: the cheapest, runMin, is kept as i grows (a run
// is crossed in one step long before it passes 255 pixels). At 4 bits a
// prefix may cost less than a shorter one, so the longest run is not
// always the cheapest.
//
// An absolute run [j, i) costs cost[j] + 2 + 2 * ceil((i - j) / period);
// for j = period * J + c that is key_j - bias + 2 + 2 * ceil((i - c) /
// period) with key_j = cost[j] + bias - 2J, so for each residue c the
// smallest key of the starts in reach, [i - 254, i - 3], is the best. The
// reach is 252 starts, a multiple of the period: cut into blocks of 252
// from `origin`, it is a tail of one block and a head of the next, whose
// minima (tail and head, per residue) give it in two loads.
// Even counts only take the residues of i's parity.
template <int Bits>
void RleRowEncoder::Parse(const uint8_t* p, uint32_t n) {
  using D = Depth<Bits>;
  constexpr uint32_t period = D::kPeriod, lag = D::kLag;
  // The residues an absolute run ending at i may start in, as steps back
  // from the newest start i - 3: those of i's parity, one (and at 4 bits
  // three) back. At 8 bits an odd count n costs as much as n - 1 and a run
  // of one (n = 3: three runs of one), so even counts are enough there too.
  constexpr uint32_t kBack[2] = {1, 3};
  nodes_.resize(size_t{n} + 1);
  starts_.resize(size_t{n} + 1);
  Node* const node = nodes_.data();
  Starts* const starts = starts_.data();
  node[0].cost = 0;
  const uint32_t bias = n;
  uint32_t origin = 0, newestAt = kReach - 1;  // the newest start's place in its block
  // Adds absolute start s (the one after the newest) to the blocks; a
  // block's last start completes it.
  const auto addStart = [&](uint32_t s) {
    const uint32_t packed = Pack(node[s].cost + bias - 2 * (s >> D::kPeriodShift), s);
    newestAt = newestAt == kReach - 1 ? 0 : newestAt + 1;
    starts[s].key = packed;
    starts[s].head = newestAt >= period ? Min(starts[s - period].head, packed) : packed;
    if (newestAt != kReach - 1) return;
    for (uint32_t t = s + 1; t-- > s + 1 - kReach;) {
      starts[t].tail = t + period <= s ? Min(starts[t].key, starts[t + period].tail) : starts[t].key;
    }
  };
  uint32_t runStart = 0, runMin = UINT32_MAX, costBefore = 0, costAt = 0;  // costs at x - 1 and x
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t x = i - 1;
    // Where the pattern breaks at x, the run starts again lag - 1 pixels
    // before it. No branch: in dithered rows this is a coin toss.
    const bool breaks = (x >= runStart + lag) & (p[x] != p[x - (x >= lag ? lag : 0)]);
    runStart = breaks ? x - lag + 1 : runStart;
    const uint32_t kept = lag == 2 ? Pack(costBefore, x - 1) : UINT32_MAX;
    runMin = Min(breaks ? kept : runMin, Pack(costAt, x));
    uint32_t best = (runMin >> 8) + kPacketBytes;
    uint32_t from = StartOf(runMin, runStart) | kRunBit;
    if (i >= kFewestAbsolute) {
      const uint32_t newest = i - kFewestAbsolute;
      addStart(newest);
      // The cheapest absolute run from the starts of one residue.
      const auto tryResidue = [&](uint32_t back) {
        if (newest < back || newest - back < origin) return;
        const uint32_t b = newest - back;  // the newest start of its residue
        const uint32_t at = newestAt >= back ? newestAt - back : newestAt + kReach - back;
        // The oldest start of b's residue in reach is b - (kReach - period):
        // in b's block, or before the origin, b's block minimum is all.
        const bool twoBlocks = (b - origin >= kReach - period) & (at < kReach - period);
        const uint32_t m = Min(starts[b].head, twoBlocks ? starts[b - (kReach - period)].tail : UINT32_MAX);
        const uint32_t c = b & (period - 1);
        const uint32_t cost = (m >> 8) - bias + kPacketBytes + 2 * ((i - c + period - 1) >> D::kPeriodShift);
        const uint32_t start = StartOf(m, i - kMostAbsolute);
        const bool better = cost < best;
        best = better ? cost : best;
        from = better ? start : from;
      };
      tryResidue(kBack[0]);
      if (Bits == 4) tryResidue(kBack[1]);
    }
    node[i].cost = best;
    node[i].last = from;
    costBefore = costAt;
    costAt = best;
    // A run that reaches its first edge's end is crossed in one step when
    // it is long: its last edge from encoded runs alone, and the absolute
    // starts begin again there. The loop goes on after the run, where the
    // pattern breaks and runStart moves.
    if (i != runStart + kRunEdge) continue;
    const uint32_t runEnd = RunEnd<Bits>(p, runStart, n);
    if (runEnd - runStart < kLongRun) continue;
    SkipRun<Bits>(runStart, runEnd);
    origin = runEnd - kRunEdge;
    newestAt = kReach - 1;
    for (uint32_t s = origin; s + kFewestAbsolute <= runEnd; ++s) addStart(s);
    i = runEnd;
    costBefore = node[i - 1].cost;
    costAt = node[i].cost;
  }
}

// Costs at the last edge of a long run [r, e) from those at its first edge.
// In a cheapest parse the run's middle is covered by encoded runs alone: an
// absolute run that holds the whole run, or more than kRunEdge pixels of
// its ends, can be cut back (at most 2 bytes of encoded runs for every 2
// bytes the absolute run loses, 4 pixels at 4 bits and 2 at 8; one split
// around the whole run costs at most 14 bytes and saves half a byte a
// pixel or more), and one inside the run is no cheaper than an encoded
// run. So the cost at k is the cheapest cost at a start j of the first
// edge plus the 2-byte runs of 255 that cover [j, k).
template <int Bits>
void RleRowEncoder::SkipRun(uint32_t r, uint32_t e) {
  for (uint32_t k = e - kRunEdge; k <= e; ++k) {
    uint32_t best = UINT32_MAX, from = r;
    for (uint32_t j = r; j <= r + kRunEdge; ++j) {
      const uint32_t cost = nodes_[j].cost + kPacketBytes * ((k - j + kMostRun - 1) / kMostRun);
      if (cost < best) {
        best = cost;
        from = j;
      }
    }
    nodes_[k] = {best, from | kRunBit};
  }
}

// Encoded runs of at most 255 pixels over [start, end).
void RleRowEncoder::EmitRun(const uint8_t* p, uint32_t start, uint32_t end, std::vector<uint8_t>* out) const {
  for (uint32_t s = start; s < end; s += kMostRun) {
    const uint32_t n = end - s < kMostRun ? end - s : kMostRun;
    uint8_t value = p[s];
    if (bits_ == 4) value = static_cast<uint8_t>((p[s] & 0x0F) << 4 | (p[n > 1 ? s + 1 : s] & 0x0F));
    out->push_back(static_cast<uint8_t>(n));
    out->push_back(value);
  }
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

// The packets of the parse, found back from the row's end.
void RleRowEncoder::Emit(const uint8_t* p, uint32_t width, std::vector<uint8_t>* out) {
  packets_.clear();
  for (uint32_t i = width; i > 0; i = nodes_[i].last & ~kRunBit) packets_.push_back(i);
  uint32_t start = 0;
  for (size_t k = packets_.size(); k-- > 0;) {
    const uint32_t end = packets_[k];
    if (nodes_[end].last & kRunBit) {
      EmitRun(p, start, end, out);
    } else {
      EmitAbsolute(p, start, end, out);
    }
    start = end;
  }
}

void RleRowEncoder::Encode(const uint8_t* indices, uint32_t width, std::vector<uint8_t>* out) {
  uint32_t done = 0;
  do {
    const uint32_t n = width - done < kMostParsed ? width - done : kMostParsed;
    if (bits_ == 4) {
      Parse<4>(indices + done, n);
    } else {
      Parse<8>(indices + done, n);
    }
    Emit(indices + done, n, out);
    done += n;
  } while (done < width);
  out->push_back(kEscape);
  out->push_back(kEndOfLine);
}

}  // namespace bmpf_tool
