#include "cursors/ani_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "cursors/ani_frames.h"
#include "cursors/ani_layout.h"
#include "files/temporary_files.h"
#include "icons/icon_output.h"
#include "pixels/icon_sizes.h"
#include "pixels/sharpen.h"
#include "read/byte_order.h"
#include "report/module_words.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

using namespace ani_layout;

// Bytes written to a file one after another, with sizes put in later at
// the offsets they belong to.
class ChunkFile {
 public:
  explicit ChunkFile(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)) {}
  ~ChunkFile() {
    if (fd_ >= 0) close(fd_);
  }
  ChunkFile(const ChunkFile&) = delete;
  ChunkFile& operator=(const ChunkFile&) = delete;

  bool Append(const void* data, size_t n) { return Put(at_, data, n) && (at_ += n, true); }
  bool AppendId(const char* id) { return Append(id, 4); }
  bool AppendLe32(uint32_t v) {
    uint8_t b[4];
    PutLe32(b, v);
    return Append(b, 4);
  }
  // A chunk's header whose size is put in by EndChunk; its offset.
  uint64_t BeginChunk(const char* id) {
    const uint64_t at = at_;
    AppendId(id);
    AppendLe32(0);
    return at;
  }
  // Pads the chunk begun at `at` to an even size and puts in its size.
  bool EndChunk(uint64_t at) {
    const uint64_t size = at_ - at - kChunkHeader;
    if (size > 0xFFFFFFFFu) return false;
    uint8_t b[4];
    PutLe32(b, static_cast<uint32_t>(size));
    const uint8_t pad = 0;
    return Put(at + 4, b, 4) && (size % 2 == 0 || Append(&pad, 1));
  }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && close(fd) == 0;
  }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool Put(uint64_t at, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
      const ssize_t w = pwrite(fd_, p, n, static_cast<off_t>(at));
      if (w <= 0) return false;
      p += w;
      at += static_cast<uint64_t>(w);
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  int fd_;
  uint64_t at_ = 0;
};

// A text chunk: the string and its NUL.
bool AppendText(ChunkFile* out, const char* id, const std::string& text) {
  const uint64_t at = out->BeginChunk(id);
  return out->Append(text.c_str(), text.size() + 1) && out->EndChunk(at);
}

// The hot spot for a page of `side` pixels made from a source page of
// `sourceSide`: the one given (at the source's size), else the source
// page's own, scaled.
HotSpot ScaledHotSpot(const HotSpot& h, uint32_t sourceSide, uint32_t side) {
  if (sourceSide == 0) return h;
  return HotSpot{std::min(h.x * side / sourceSide, side - 1), std::min(h.y * side / sourceSide, side - 1)};
}

// One source page of a frame: its size and hot spot.
struct SourcePage {
  int32_t page = 1;
  uint32_t width = 0, height = 0;
  bool hasHotSpot = false;
  HotSpot hotSpot;
};

std::string ListPages(const Input& input, std::vector<SourcePage>* pages) {
  std::string why;
  const int32_t count = CountInputPages(input, &why);
  if (count == 0) return why;
  for (int32_t p = 1; p <= count; ++p) {
    SourcePage page;
    page.page = p;
    int32_t bits = 0;
    why = DescribeInputPage(input, p, &page.width, &page.height, &bits);
    if (!why.empty()) return "page " + std::to_string(p) + ": " + why;
    page.hasHotSpot = CursorHotSpot(input.Directory(), p, &page.hotSpot);
    pages->push_back(page);
  }
  return "";
}

// Makes the frame's cursor file at `path` from the pages of `input`: each
// page at its own size, or one page for every size asked for, made from
// the page PickSource chooses; hot spots as given, scaled.
std::string MakeFrame(const Input& input, const AniWriteOptions& o, const std::string& path, WrittenFrame* written) {
  std::vector<SourcePage> pages;
  std::string error = ListPages(input, &pages);
  if (!error.empty()) return error;
  uint32_t largest = 0;
  for (const SourcePage& p : pages) largest = std::max({largest, p.width, p.height});
  std::vector<ImageSize> sizes;
  for (const SourcePage& p : pages) sizes.push_back(ImageSize{p.width, p.height});
  const size_t count = o.sizes.empty() ? pages.size() : o.sizes.size();
  for (size_t i = 0; i < count; ++i) {
    const SourcePage& source = o.sizes.empty() ? pages[i] : pages[PickSource(sizes, o.sizes[i])];
    RgbaImage image;
    error = LoadInputPage(input, source.page, o.switches, &image);
    if (!error.empty()) return "page " + std::to_string(source.page) + ": " + error;
    const uint32_t sourceSide = std::max(source.width, source.height);
    if (!o.sizes.empty()) {
      RgbaImage sized;
      error = FitSquare(image, o.sizes[i], &sized);
      if (!error.empty()) return error;
      // Sharpened as bmpf icon sharpens its small downscaled pages.
      SharpenRgba(&sized, DefaultSharpenAmount(o.sizes[i], std::max(image.width, image.height)));
      image = std::move(sized);
    }
    const uint32_t side = std::max(image.width, image.height);
    IconPageOptions options;
    options.depth = o.depth;
    options.strict = o.switches.strict;
    if (o.hotSpotGiven) {
      options.hotSpotGiven = true;
      options.hotSpot = ScaledHotSpot(o.hotSpot, largest, side);
    } else if (source.hasHotSpot) {
      options.hotSpotGiven = true;
      options.hotSpot = ScaledHotSpot(source.hotSpot, sourceSide, side);
    }
    WrittenPage page;
    error = WriteIconPage(path, FMT_CUR, image, options, i == 0 ? 0 : PAGEOPT_INSERT, -1, &page);
    if (!error.empty()) return error;
    if (!page.lost.empty()) {
      error = WarnOfLoss(o.switches, input.MessageName(), "page " + std::to_string(i + 1) + ": " + page.lost);
      if (!error.empty()) return error;
    }
    written->pages.push_back(std::to_string(page.width) + " x " + std::to_string(page.height) + ", " +
                             DepthText(page.depth) + (page.png ? ", PNG-stored" : "") + ", hot spot " +
                             std::to_string(page.hotSpot.x) + "," + std::to_string(page.hotSpot.y));
  }
  return "";
}

// True when the frame is a cursor to be stored as it is: no size, depth
// or hot spot asked for.
bool KeptAsItIs(const Input& input, const AniWriteOptions& o) {
  return o.sizes.empty() && o.depth == 0 && !o.hotSpotGiven && input.Description().kind == InputKind::kCursor;
}

// Appends the bytes of `input` (whole) as an icon chunk.
std::string AppendFrameBytes(const Input& input, ChunkFile* out) {
  const ByteSource& bytes = input.Bytes();
  const uint64_t at = out->BeginChunk(kIcon);
  std::vector<uint8_t> buffer(64 * 1024);
  for (uint64_t done = 0; done < bytes.Size();) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), bytes.Size() - done));
    if (!bytes.ReadAt(done, buffer.data(), n)) return "a read of the frame failed";
    if (!out->Append(buffer.data(), n)) return "cannot write (disk full?)";
    done += n;
  }
  // A frame of odd size gets its pad byte inside the chunk: wine's loader
  // steps over a chunk by its size alone and fails on the byte after an
  // odd one; readers of the frame's directory ignore a byte past its pages.
  const uint8_t pad = 0;
  if (bytes.Size() % 2 != 0 && !out->Append(&pad, 1)) return "cannot write (disk full?)";
  if (!out->EndChunk(at)) return "cannot write (disk full?)";
  return input.CheckUnchanged();
}

// Writes one frame's icon chunk: the cursor as it is, or one made from it.
std::string AppendFrame(const Input& input, bool asStored, const AniWriteOptions& o, ChunkFile* out,
                        WrittenFrame* written) {
  if (asStored || KeptAsItIs(input, o)) {
    for (const IconEntry& e : input.Directory().entries) {
      const HotSpot h = EntryHotSpot(e);
      written->pages.push_back(std::to_string(e.png ? e.pngWidth : e.width) + " x " +
                               std::to_string(e.png ? e.pngHeight : e.height) + ", kept, hot spot " +
                               std::to_string(h.x) + "," + std::to_string(h.y));
    }
    return AppendFrameBytes(input, out);
  }
  // The frame is made in a file of no name, gone with its descriptor.
  const int fd = MakeUnnamedFile(TemporaryFolder());
  if (fd < 0) return "cannot make a temporary file for a frame";
  const std::string work = DescriptorPath(fd);
  std::string error = MakeFrame(input, o, work, written);
  Input made;
  if (error.empty()) error = made.Open(work);
  if (error.empty()) error = AppendFrameBytes(made, out);
  close(fd);
  return error;
}

// The header: nine 32-bit fields. Width, height, bit count and planes
// are 0: each frame's pages carry their own.
bool AppendHeader(ChunkFile* out, uint32_t frames, uint32_t steps, const AniWriteOptions& o) {
  const uint64_t at = out->BeginChunk(kAnih);
  const uint32_t fields[] = {
      kHeaderSize, frames, steps, 0, 0, 0, 0, o.rate, kFlagIcon | (o.sequence.empty() ? 0 : kFlagSequence)};
  for (const uint32_t f : fields) {
    if (!out->AppendLe32(f)) return false;
  }
  return out->EndChunk(at);
}

bool AppendTable(ChunkFile* out, const char* id, const std::vector<uint32_t>& values) {
  const uint64_t at = out->BeginChunk(id);
  for (const uint32_t v : values) {
    if (!out->AppendLe32(v)) return false;
  }
  return out->EndChunk(at);
}

// Everything before the frames: RIFF, the header first (gdk-pixbuf's
// loader reads no other order), title and author, rates and sequence.
bool AppendHead(ChunkFile* out, uint32_t frames, uint32_t steps, const AniWriteOptions& o) {
  if (!out->AppendId(kRiff) || !out->AppendLe32(0) || !out->AppendId(kAcon)) return false;
  if (!AppendHeader(out, frames, steps, o)) return false;
  if (!o.title.empty() || !o.author.empty()) {
    const uint64_t list = out->BeginChunk(kList);
    if (!out->AppendId(kInfo)) return false;
    if (!o.title.empty() && !AppendText(out, kTitle, o.title)) return false;
    if (!o.author.empty() && !AppendText(out, kAuthor, o.author)) return false;
    if (!out->EndChunk(list)) return false;
  }
  if (!o.rates.empty() && !AppendTable(out, kRate, o.rates)) return false;
  return o.sequence.empty() || AppendTable(out, kSeq, o.sequence);
}

}  // namespace

std::string ListFrames(const std::vector<Input>& inputs, size_t first, std::vector<FrameSource>* frames) {
  for (size_t i = first; i < inputs.size(); ++i) {
    const Input& input = inputs[i];
    if (input.Description().kind != InputKind::kAnimatedCursor) {
      frames->push_back(FrameSource{i, 0, input.MessageName(), false});
      continue;
    }
    const std::string fault = AniFault(input);
    if (!fault.empty()) return input.MessageName() + ": " + fault;
    for (uint32_t f = 1; f <= input.Description().ani.frames.size(); ++f) {
      frames->push_back(FrameSource{i, f, input.MessageName() + " frame " + std::to_string(f), false});
    }
  }
  if (frames->size() > kMaxAniFrames) return "more than " + std::to_string(kMaxAniFrames) + " frames";
  return "";
}

std::string WriteAnimatedCursor(const std::string& path, const std::vector<Input>& inputs,
                                const std::vector<FrameSource>& frames, const AniWriteOptions& o,
                                std::vector<WrittenFrame>* written) {
  ChunkFile out(path);
  if (!out.IsOpen()) return "cannot write the file";
  const uint32_t steps = static_cast<uint32_t>(o.sequence.empty() ? frames.size() : o.sequence.size());
  if (!AppendHead(&out, static_cast<uint32_t>(frames.size()), steps, o)) return "cannot write (disk full?)";
  const uint64_t list = out.BeginChunk(kList);
  if (!out.AppendId(kFram)) return "cannot write (disk full?)";
  for (const FrameSource& source : frames) {
    WrittenFrame frame;
    std::string error;
    if (source.aniFrame == 0) {
      error = AppendFrame(inputs[source.input], source.asStored, o, &out, &frame);
    } else {
      Input opened;
      error = OpenAniFrame(inputs[source.input], source.aniFrame, &opened);
      if (error.empty()) error = AppendFrame(opened, source.asStored, o, &out, &frame);
    }
    if (!error.empty()) return source.name + ": " + error;
    written->push_back(std::move(frame));
  }
  // The RIFF size counts every byte after it.
  if (!out.EndChunk(list) || !out.EndChunk(0) || !out.Close()) return "cannot write (disk full?)";
  return "";
}

}  // namespace bmpf_tool
