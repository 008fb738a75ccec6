// The PNG encoder: rows are pushed top first as they arrive and compressed
// in strips on every core into one PNG, written to a sink (a file or
// memory), holding only the few strips in hand, whatever the image's height.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "png/png_sink.h"

namespace png_codec {

struct PngFormat {               // what the PNG holds
  uint32_t width = 0, height = 0;
  uint8_t colorType = 2;         // PNG colour type: 0 grey, 2 RGB, 3 indexed, 6 RGBA
  uint8_t bitDepth = 8;          // 1, 2, 4 or 8
  std::vector<uint8_t> palette;  // indexed: red, green, blue per entry
  std::vector<uint8_t> alpha;    // indexed: tRNS alpha per entry, may be shorter or empty
  int32_t xDpi = 0, yDpi = 0;    // resolution, 0 when unknown
  // How the rows pushed are laid out: true when RGB and RGBA rows hold blue
  // before red (as bitmaps store them); the PNG gets red first all the same.
  bool blueFirst = false;
};

// The default compression level: on photographs, drawn pictures and screen
// shots alike within a percent or two of the smallest zlib makes, at a
// fraction of the time of 9.
constexpr int kDefaultPngLevel = 6;

struct PngOptions {
  int level = -1;   // zlib's 0 (stored) to 9 (smallest); -1: kDefaultPngLevel
  int threads = 0;  // 0: every core this process may run on
};

class PngWriter {  // writes one PNG to a sink, rows top first
 public:
  PngWriter();
  // A PNG dropped before Finish, or one that failed, discards its sink's
  // bytes (a file sink removes its file).
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Writes the PNG's header to `sink` (open, and outliving the writer);
  // "" or why not.
  std::string Begin(PngSink* sink, const PngFormat& format, const PngOptions& options);
  // Bytes of one row in the PNG's own layout (no filter byte).
  size_t RowBytes() const;
  // Adds `count` rows, top row first, each `stride` bytes after the one
  // before; "" or why not.
  std::string AddRows(const uint8_t* rows, uint32_t count, size_t stride);
  // The room for the next row, RowBytes() long, to write it in place (and
  // save AddRows' copy); valid until CommitRow, which adds it.
  uint8_t* NextRow();
  std::string CommitRow();
  // After the last row: the rest of the pixels and the end of the file;
  // "" or why not (every write and the close checked).
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Gives row y (top first) of a PNG being written: *row points at it where
// it already is, or at `room` (RowBytes() long) once it is written there.
// "" or why the row cannot be had, which stops the PNG.
using RowSource = std::function<std::string(uint32_t y, uint8_t* room, const uint8_t** row)>;

// Writes a whole PNG of `format` to `sink`, every row from `rows`; "" or
// why not (the sink's bytes are then discarded).
std::string WriteRows(PngSink* sink, const PngFormat& format, const PngOptions& options, const RowSource& rows);

}  // namespace png_codec
