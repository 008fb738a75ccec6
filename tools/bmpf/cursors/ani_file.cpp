#include "cursors/ani_file.h"

#include <string.h>

#include "cursors/ani_layout.h"
#include "cursors/byte_window.h"
#include "read/byte_order.h"

namespace bmpf_tool {
namespace {

using namespace ani_layout;

struct Chunk {
  char id[5] = {};
  uint64_t at = 0;    // of its header
  uint32_t size = 0;  // of its data, as stored
  uint64_t Data() const { return at + kChunkHeader; }
};

bool IdIs(const char* id, const char* want) { return memcmp(id, want, 4) == 0; }

// True when four bytes may be a chunk id: printable ASCII, as every id is.
bool PlausibleId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i) {
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  }
  return true;
}

// Walks the chunks in [from, end) of a file. Where a chunk of odd size is
// not followed by its pad byte, a 0 (a common fault of writers), but by
// what may be the next chunk's id, that chunk is taken where it stands.
class ChunkWalk {
 public:
  ChunkWalk(const ByteSource& file, uint64_t from, uint64_t end) : file_(file), at_(from), end_(end) {}

  // The next chunk whose header lies inside; false at the end. Its data
  // may reach past the end (Cut() says so).
  bool Next(Chunk* c) {
    uint8_t head[kChunkHeader];
    if (at_ + kChunkHeader > end_ || !file_.ReadAt(at_, head, sizeof head)) return false;
    memcpy(c->id, head, 4);
    c->at = at_;
    c->size = Le32(head + 4);
    const uint64_t dataEnd = c->Data() + c->size;
    at_ = dataEnd + (c->size & 1u);
    if ((c->size & 1u) && !PadByteAt(dataEnd) && StartsChunk(dataEnd)) {
      at_ = dataEnd;
      unpadded_ = true;
    }
    return true;
  }
  bool Cut(const Chunk& c) const { return c.Data() + c.size > end_; }
  uint64_t At() const { return at_; }
  bool Unpadded() const { return unpadded_; }

 private:
  bool PadByteAt(uint64_t at) const {
    uint8_t pad = 1;
    return file_.ReadAt(at, &pad, 1) && pad == 0;
  }
  bool StartsChunk(uint64_t at) const {
    uint8_t id[4];
    return at + kChunkHeader <= end_ && file_.ReadAt(at, id, 4) && PlausibleId(id);
  }
  const ByteSource& file_;
  uint64_t at_, end_;
  bool unpadded_ = false;
};

// True when the bytes are UTF-8 text.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) >> 6) != 2) return false;
    }
    i += n;
  }
  return true;
}

// Text as UTF-8: Windows writes titles in its own code page, read here as
// Latin-1 when the bytes are not UTF-8 already.
std::string AsUtf8(const std::string& s) {
  if (IsUtf8(s)) return s;
  std::string out;
  for (const char ch : s) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A text chunk's string: up to its first NUL, at most kMaxAniText bytes, as UTF-8.
std::string ReadText(const ByteSource& file, const Chunk& c, uint64_t end) {
  const uint64_t held = c.Data() < end ? end - c.Data() : 0;
  uint64_t n = c.size < held ? c.size : held;
  if (n > kMaxAniText) n = kMaxAniText;
  std::vector<uint8_t> bytes = file.Head(c.Data(), static_cast<size_t>(n));
  std::string text(bytes.begin(), bytes.end());
  const size_t nul = text.find('\0');
  return AsUtf8(nul == std::string::npos ? text : text.substr(0, nul));
}

// Reads a table of 32-bit entries (rate, seq ), as many as the file holds;
// more than kMaxAniSteps of them is a fault.
std::vector<uint32_t> ReadTable(const ByteSource& file, const Chunk& c, uint64_t end, AnimatedCursor* ani) {
  const uint64_t held = c.Data() < end ? end - c.Data() : 0;
  const uint64_t count = (c.size < held ? c.size : held) / 4;
  if (count > kMaxAniSteps) {
    ani->fault = "it has more than " + std::to_string(kMaxAniSteps) + " steps, more than bmpf reads";
    return {};
  }
  std::vector<uint8_t> bytes = file.Head(c.Data(), static_cast<size_t>(count * 4));
  std::vector<uint32_t> table(bytes.size() / 4);
  for (size_t i = 0; i < table.size(); ++i) table[i] = Le32(&bytes[i * 4]);
  return table;
}

struct Tables {
  bool header = false;
  std::vector<uint32_t> rates, sequence;
};

void ReadHeader(const ByteSource& file, const Chunk& c, uint64_t end, AnimatedCursor* ani, Tables* t) {
  uint8_t h[kHeaderSize];
  if (c.size < kHeaderSize || c.Data() + kHeaderSize > end || !file.ReadAt(c.Data(), h, sizeof h)) {
    ani->fault = "its anih header chunk is " + std::to_string(c.size) + " bytes, not " + std::to_string(kHeaderSize);
    return;
  }
  if (Le32(h + kHeaderSizeAt) != kHeaderSize) {
    ani->accepted.push_back("the anih header gives its size as " + std::to_string(Le32(h + kHeaderSizeAt)));
  }
  ani->headerFrames = Le32(h + kFramesAt);
  ani->headerSteps = Le32(h + kStepsAt);
  ani->width = Le32(h + kWidthAt);
  ani->height = Le32(h + kHeightAt);
  ani->bitCount = Le32(h + kBitCountAt);
  ani->planes = Le32(h + kPlanesAt);
  ani->defaultRate = Le32(h + kRateAt);
  ani->flags = Le32(h + kFlagsAt);
  t->header = true;
}

// The icon chunks of LIST fram, each a frame described by its directory.
void ReadFrames(const ByteSource& file, const Chunk& list, uint64_t end, AnimatedCursor* ani) {
  const uint64_t listEnd = list.Data() + list.size < end ? list.Data() + list.size : end;
  ChunkWalk walk(file, list.Data() + kListTypeSize, listEnd);
  Chunk c;
  uint64_t pages = 0;
  while (ani->fault.empty() && walk.Next(&c)) {
    if (!IdIs(c.id, kIcon)) continue;
    if (ani->frames.size() == kMaxAniFrames) {
      ani->fault = "it has more than " + std::to_string(kMaxAniFrames) + " frames, more than bmpf reads";
      return;
    }
    if (walk.Cut(c)) ani->accepted.push_back("frame " + std::to_string(ani->frames.size() + 1) + " is cut short");
    AniFrame frame;
    frame.offset = c.Data();
    frame.bytes = c.size;
    const ByteWindow bytes(file, frame.offset, frame.bytes);
    frame.directory = ReadIconDirectory(bytes);
    pages += frame.directory.entries.size();
    if (pages > kMaxAniPages) {
      ani->fault = "its frames hold more than " + std::to_string(kMaxAniPages) + " pages, more than bmpf reads";
      return;
    }
    ani->frames.push_back(std::move(frame));
  }
  if (walk.Unpadded()) ani->accepted.push_back("a frame of odd size lacks its pad byte");
}

// Walks the chunks of the RIFF form.
void ReadChunks(const ByteSource& file, uint64_t end, AnimatedCursor* ani, Tables* t) {
  ChunkWalk walk(file, kRiffHeader, end);
  Chunk c;
  bool framesSeen = false;
  while (ani->fault.empty() && walk.Next(&c)) {
    if (IdIs(c.id, kAnih)) {
      if (t->header) continue;  // the first one counts
      ReadHeader(file, c, end, ani, t);
    } else if (IdIs(c.id, kRate) && !ani->rateChunk) {
      ani->rateChunk = true;
      t->rates = ReadTable(file, c, end, ani);
    } else if (IdIs(c.id, kSeq) && !ani->sequenceChunk) {
      ani->sequenceChunk = true;
      t->sequence = ReadTable(file, c, end, ani);
    } else if (IdIs(c.id, kList) && c.size >= kListTypeSize) {
      char type[4];
      if (!file.ReadAt(c.Data(), type, 4)) break;
      if (IdIs(type, kFram) && !framesSeen) {
        framesSeen = true;
        ReadFrames(file, c, end, ani);
      } else if (IdIs(type, kInfo)) {
        const uint64_t listEnd = c.Data() + c.size < end ? c.Data() + c.size : end;
        ChunkWalk info(file, c.Data() + kListTypeSize, listEnd);
        Chunk text;
        while (info.Next(&text)) {
          if (IdIs(text.id, kTitle)) ani->title = ReadText(file, text, listEnd);
          if (IdIs(text.id, kAuthor)) ani->author = ReadText(file, text, listEnd);
        }
      }
    }
  }
  if (walk.Unpadded()) ani->accepted.push_back("a chunk of odd size lacks its pad byte");
  if (walk.At() < end && ani->fault.empty()) {
    ani->accepted.push_back(std::to_string(end - walk.At()) + " bytes after the last whole chunk are not read");
  }
}

// The steps, as the Windows loader makes them: the header's count of
// them (each frame once when it says 0), no more than a sequence holds;
// each shows the sequence's frame, or each frame in turn, and a step past
// the last frame shows the last; each at its own rate, or the header's.
void MakeSteps(const Tables& t, AnimatedCursor* ani) {
  const uint32_t frames = static_cast<uint32_t>(ani->frames.size());
  const bool ordered = (ani->flags & kFlagSequence) && ani->sequenceChunk;
  if (ani->sequenceChunk && !(ani->flags & kFlagSequence)) {
    ani->accepted.push_back("its seq chunk is not read: the anih flags do not ask for one");
  }
  uint64_t steps = ani->headerSteps;
  if (steps == 0) {
    steps = ordered ? t.sequence.size() : frames;
    ani->accepted.push_back("the anih header counts 0 steps; " + std::to_string(steps) + " are read");
  } else if (ordered && steps > t.sequence.size()) {
    ani->accepted.push_back("the anih header counts " + std::to_string(ani->headerSteps) + " steps; its seq chunk " +
                            std::to_string(t.sequence.size()) + ", which are read");
    steps = t.sequence.size();
  }
  if (steps > kMaxAniSteps) {
    ani->fault = "it has more than " + std::to_string(kMaxAniSteps) + " steps, more than bmpf reads";
    return;
  }
  uint64_t pastLast = 0;
  for (uint32_t i = 0; i < steps; ++i) {
    AniStep step;
    step.frame = ordered ? t.sequence[i] : i;
    if (step.frame >= frames) {
      step.frame = frames - 1;
      ++pastLast;
    }
    step.rate = i < t.rates.size() ? t.rates[i] : ani->defaultRate;
    ani->steps.push_back(step);
  }
  if (pastLast) {
    ani->accepted.push_back(std::to_string(pastLast) + (pastLast == 1 ? " step shows" : " steps show") +
                            " a frame past the last (" + FrameCount(frames) + "); the last is shown");
  }
  if (ani->rateChunk && t.rates.size() < steps) {
    ani->accepted.push_back("its rate chunk has " + std::to_string(t.rates.size()) +
                            (t.rates.size() == 1 ? " rate for " : " rates for ") + std::to_string(steps) +
                            " steps; the rest take the default rate");
  }
}

// What the header and frames must be for the file to read.
void CheckFrames(const Tables& t, AnimatedCursor* ani) {
  if (!t.header) {
    ani->fault = "it has no anih header chunk";
    return;
  }
  if (!(ani->flags & kFlagIcon)) {
    ani->fault = "its frames are raw bitmaps (the anih icon flag is not set), which bmpf does not read";
    return;
  }
  if (ani->frames.empty()) {
    ani->fault = "it has no frames (no icon chunk in a LIST fram)";
    return;
  }
  // Windows reads as many frames as the header counts, when the file
  // holds them; the rest are not shown.
  if (ani->headerFrames != ani->frames.size()) {
    ani->accepted.push_back("the anih header counts " + std::to_string(ani->headerFrames) + " frames; it holds " +
                            std::to_string(ani->frames.size()));
    if (ani->headerFrames >= 1 && ani->headerFrames < ani->frames.size()) ani->frames.resize(ani->headerFrames);
  }
  for (size_t i = 0; i < ani->frames.size(); ++i) {
    const IconDirectory& dir = ani->frames[i].directory;
    const std::string frame = "frame " + std::to_string(i + 1);
    if (dir.entries.empty()) {
      ani->fault = frame + " is not an icon or cursor file";
      return;
    }
    const std::string cut = CutShortWords(dir);
    if (!cut.empty()) {
      ani->fault = frame + " is " + cut;
      return;
    }
  }
}

}  // namespace

bool HasAniSignature(const uint8_t* head, size_t size) {
  return size >= kRiffHeader && memcmp(head, kRiff, 4) == 0 && memcmp(head + kFormAt, kAcon, 4) == 0;
}

AnimatedCursor ReadAnimatedCursor(const ByteSource& file) {
  AnimatedCursor ani;
  uint8_t head[kRiffHeader];
  if (!file.ReadAt(0, head, sizeof head) || !HasAniSignature(head, sizeof head)) return ani;
  ani.present = true;
  // The RIFF size is often wrong in real files: the chunks are read to the
  // end of the file, whatever it says.
  const uint64_t riffEnd = kChunkHeader + uint64_t{Le32(head + 4)};
  if (riffEnd != file.Size()) {
    ani.accepted.push_back("the RIFF size says " + std::to_string(riffEnd) + " bytes; the file has " +
                           std::to_string(file.Size()));
  }
  Tables tables;
  ReadChunks(file, file.Size(), &ani, &tables);
  if (ani.fault.empty()) CheckFrames(tables, &ani);
  if (ani.fault.empty()) MakeSteps(tables, &ani);
  return ani;
}

std::string FrameCount(size_t frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

uint64_t RateMilliseconds(uint32_t jiffies) { return uint64_t{jiffies} * 1000 / kJiffiesPerSecond; }

uint32_t PageWidth(const IconEntry& entry) { return entry.png ? entry.pngWidth : entry.width; }
uint32_t PageHeight(const IconEntry& entry) { return entry.png ? entry.pngHeight : entry.height; }
uint32_t PageBits(const IconEntry& entry) { return entry.png ? entry.pngBitsPerPixel : entry.bitsPerPixel; }

}  // namespace bmpf_tool
