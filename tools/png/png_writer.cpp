/*
 * Checks the wanted format, writes the chunks that precede the pixels, then feeds rows one at a
 * time to a strip deflater whose output comes back through a callback as IDAT chunks on the same
 * sink. The calls go Begin, then rows through AddRows or NextRow with CommitRow, then Finish once
 * the row count equals the height. The first error is kept in the shared state, discards the
 * sink's bytes, and is what later row and Finish calls return. WriteRows runs that whole sequence
 * over a callback that supplies the rows.
 */
#include "png/png_writer.h"

#include <string.h>
#include <zlib.h>

#include "png/chunk_writer.h"
#include "png/deflate_strips.h"

namespace png_codec {
namespace {

constexpr uint8_t kGrey = 0, kRgb = 2, kIndexed = 3, kRgba = 6;
// A row, with its filter byte, that a strip can always hold in this
// process's memory.
constexpr uint64_t kMostRowBytes = uint64_t{1} << 30;
// PNG's largest width, height and pixels per metre.
constexpr uint64_t kMostPngValue = 0x7FFFFFFF;

// An inch is 0.0254 m, so this is dpi * 10000 / 254, with 127 added to round to nearest: 96 gives
// 960127 / 254 = 3780. The 64-bit product cannot overflow for a positive dpi.
uint64_t PixelsPerMetre(int32_t dpi) { return (static_cast<uint64_t>(dpi) * 10000 + 127) / 254; }

uint32_t Channels(uint8_t colorType) { return colorType == kRgb ? 3 : colorType == kRgba ? 4 : 1; }

// "" when the format is one PNG holds and this writer writes, else why not.
std::string CheckFormat(const PngFormat& f) {
  if (f.width == 0 || f.height == 0) return "PNG cannot hold an image of no pixels";
  if (f.width > kMostPngValue || f.height > kMostPngValue) return "PNG cannot hold an image that large";
  const bool packable = f.colorType == kGrey || f.colorType == kIndexed;
  const bool depthOk = f.bitDepth == 8 || (packable && (f.bitDepth == 1 || f.bitDepth == 2 || f.bitDepth == 4));
  if ((f.colorType != kRgb && f.colorType != kRgba && !packable) || !depthOk) {
    return "cannot write a PNG of colour type " + std::to_string(f.colorType) + " at " + std::to_string(f.bitDepth) +
           " bits";
  }
  const size_t entries = f.palette.size() / 3;
  if (f.colorType == kIndexed) {
    // The depth was checked above, so the shift is at most 8; 4 bits allow 16 entries, since a
    // larger index would not fit in a pixel.
    if (f.palette.size() % 3 != 0 || entries == 0 || entries > (size_t{1} << f.bitDepth)) {
      return "a PNG palette of " + std::to_string(f.bitDepth) + " bits holds 1 to " + std::to_string(1u << f.bitDepth) +
             " colours";
    }
    if (f.alpha.size() > entries) return "more palette alpha values than colours";
  } else if (!f.palette.empty() || !f.alpha.empty()) {
    return "a palette goes with an indexed PNG";
  }
  // Rounds up to whole bytes: 10 pixels of 1 bit take 2. The sum is done in 64 bits because the
  // widest RGBA row exceeds 32.
  const uint64_t rowBytes = (uint64_t{f.width} * Channels(f.colorType) * f.bitDepth + 7) / 8;
  if (rowBytes + 1 > kMostRowBytes) return "the rows are too long to write";
  // The swap exchanges bytes 0 and 2 of a pixel, which in one-channel rows would belong to
  // different pixels.
  if (f.blueFirst && f.colorType != kRgb && f.colorType != kRgba) return "only colour rows have blue first";
  return "";
}

// The header chunks: the image's size and kind, palette and its alpha, and
// the resolution when both are known and PNG can hold them.
bool WriteHeader(ChunkWriter* file, const PngFormat& f) {
  uint8_t ihdr[13] = {};
  PutBe32(ihdr, f.width);
  PutBe32(ihdr + 4, f.height);
  ihdr[8] = f.bitDepth;
  ihdr[9] = f.colorType;  // compression, filter method and interlace stay 0
  bool ok = file->Chunk("IHDR", {{ihdr, sizeof ihdr}});
  // PNG wants PLTE before tRNS, and both, like pHYs, before the first IDAT.
  if (!f.palette.empty()) ok = ok && file->Chunk("PLTE", {{f.palette.data(), f.palette.size()}});
  if (!f.alpha.empty()) ok = ok && file->Chunk("tRNS", {{f.alpha.data(), f.alpha.size()}});
  const uint64_t x = f.xDpi > 0 ? PixelsPerMetre(f.xDpi) : 0, y = f.yDpi > 0 ? PixelsPerMetre(f.yDpi) : 0;
  // A resolution that is unknown in either direction or too large is left out; it does not fail
  // the PNG.
  if (x > 0 && y > 0 && x <= kMostPngValue && y <= kMostPngValue) {
    uint8_t phys[9];
    PutBe32(phys, static_cast<uint32_t>(x));
    PutBe32(phys + 4, static_cast<uint32_t>(y));
    phys[8] = 1;  // the unit: metre
    ok = ok && file->Chunk("pHYs", {{phys, sizeof phys}});
  }
  return ok;
}

}  // namespace

struct PngWriter::State {
  PngSink* sink = nullptr;
  // Declared before the deflater so that it is destroyed after it: the deflater's callback holds a
  // raw pointer to this writer.
  std::unique_ptr<ChunkWriter> file;
  StripDeflater deflater;
  size_t rowBytes = 0;
  uint32_t height = 0, rows = 0;
  bool begun = false, finished = false;
  std::string error;

  // Keeps the first failure and gives up the file.
  std::string Fail(const std::string& why) {
    if (error.empty()) error = why;
    if (sink) sink->Discard();
    return error;
  }
};

PngWriter::PngWriter() : state_(new State) {}

PngWriter::~PngWriter() {
  if (state_->begun && !state_->finished && state_->sink) state_->sink->Discard();
}

std::string PngWriter::Begin(PngSink* sink, const PngFormat& format, const PngOptions& options) {
  State& s = *state_;
  if (s.begun) return "the PNG was begun already";
  std::string error = CheckFormat(format);
  if (error.empty() && (options.level < -1 || options.level > 9)) error = "the PNG level is 0 to 9";
  // Set before the error is looked at, so that Fail discards the sink for a refused format too.
  s.sink = sink;
  if (!error.empty()) return s.Fail(error);
  s.begun = true;
  s.file.reset(new ChunkWriter(sink));
  if (!WriteHeader(s.file.get(), format)) return s.Fail("write failed (disk full?)");
  const uint32_t bits = Channels(format.colorType) * format.bitDepth;
  s.rowBytes = (size_t{format.width} * bits + 7) / 8;
  s.height = format.height;
  StripLayout layout;
  layout.rowBytes = s.rowBytes;
  // Pixels under a byte count as 1, the least the filters accept; RGBA gives 32 / 8 = 4.
  layout.bpp = bits < 8 ? 1 : bits / 8;
  layout.height = format.height;
  // Indices and packed pixels have no neighbours to predict them by.
  layout.filter =
      format.colorType == kIndexed || format.bitDepth < 8 ? PngFilterChoice::kNone : PngFilterChoice::kAdaptive;
  layout.swapRedBlue = format.blueFirst;
  layout.level = options.level < 0 ? kDefaultPngLevel : options.level;
  layout.threads = PngThreads(options.threads);
  ChunkWriter* file = s.file.get();
  error = s.deflater.Start(layout, [file](const uint8_t* head, size_t headSize, const uint8_t* data, size_t size,
                                          const uint8_t* tail, size_t tailSize) {
    // The three pieces become one chunk's data; a false result stops the deflater's stream.
    return file->Chunk("IDAT", {{head, headSize}, {data, size}, {tail, tailSize}});
  });
  return error.empty() ? "" : s.Fail(error);
}

size_t PngWriter::RowBytes() const { return state_->rowBytes; }

std::string PngWriter::AddRows(const uint8_t* rows, uint32_t count, size_t stride) {
  State& s = *state_;
  if (!s.error.empty()) return s.error;
  if (!s.begun || s.finished) return "the PNG is not open for rows";
  // Written as a subtraction because rows never exceeds height, whereas rows + count could wrap.
  // With 8 of 10 rows taken, a count of 3 is refused before any is copied.
  if (count > s.height - s.rows) return s.Fail("more rows than the image's height");
  for (uint32_t r = 0; r < count; ++r) {
    // The room is asked for again for every row, as a commit ends the last one's validity. Padding
    // beyond rowBytes in the stride is not read.
    memcpy(s.deflater.NextRow(), rows + r * stride, s.rowBytes);
    const std::string error = CommitRow();
    if (!error.empty()) return error;
  }
  return "";
}

uint8_t* PngWriter::NextRow() {
  State& s = *state_;
  // Null before Begin, after an error and once all rows are in, so callers must check it.
  return s.begun && s.error.empty() && s.rows < s.height ? s.deflater.NextRow() : nullptr;
}

std::string PngWriter::CommitRow() {
  State& s = *state_;
  if (!s.error.empty()) return s.error;
  if (!s.begun || s.finished) return "the PNG is not open for rows";
  if (s.rows == s.height) return s.Fail("more rows than the image's height");
  ++s.rows;
  const std::string error = s.deflater.Commit();
  return error.empty() ? "" : s.Fail(error);
}

std::string PngWriter::Finish() {
  State& s = *state_;
  if (!s.error.empty()) return s.error;
  if (!s.begun || s.finished) return "the PNG is not open";
  if (s.rows < s.height) {
    return s.Fail(std::to_string(s.height - s.rows) + " of the image's " + std::to_string(s.height) +
                  " rows were not given");
  }
  std::string error = s.deflater.Finish();
  if (error.empty() && !s.file->Chunk("IEND", {})) error = "write failed (disk full?)";
  // Closing comes last and its result counts, since buffered bytes may fail to reach the disk only
  // then. Until finished is set, the destructor still discards the output.
  if (error.empty()) error = s.sink->Close();
  if (!error.empty()) return s.Fail(error);
  s.finished = true;
  return "";
}

std::string WriteRows(PngSink* sink, const PngFormat& format, const PngOptions& options, const RowSource& rows) {
  PngWriter png;
  std::string error = png.Begin(sink, format, options);
  for (uint32_t y = 0; error.empty() && y < format.height; ++y) {
    uint8_t* room = png.NextRow();
    const uint8_t* row = nullptr;
    error = rows(y, room, &row);
    if (!error.empty()) break;
    // A row built in the room needs only committing; one held elsewhere is copied in, and its
    // stride is irrelevant for a count of 1.
    error = row == room ? png.CommitRow() : png.AddRows(row, 1, png.RowBytes());
  }
  if (!error.empty()) {
    // An error from the row callback never passed through the writer's Fail, so the sink is
    // discarded here.
    sink->Discard();
    return error;
  }
  return png.Finish();
}

}  // namespace png_codec
