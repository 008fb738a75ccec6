// Scripted save callbacks for driving fltSave with exact rows, palette and
// failures, and small helpers over the files it writes.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "bmpfilter.h"
#include "imgkernel_host.h"

namespace bmpf_test {

// What the scripted start callback hands out, and what the callbacks saw.
struct ScriptedSave {
  BitmapRecord source;           // the request's bitmap: width, height, rowOrder
  BitmapRecord out;              // handed back as outBitmap
  std::vector<uint8_t> palette;  // the palette block: 8 bytes, then entries
  std::vector<uint8_t> rowBuffer;
  std::vector<uint8_t> rows;  // stored source row r at r * out.bytesPerRow
  int32_t startResult = 1;
  int32_t stopAtCall = 0;  // the row callback call (from 1) that answers stopValue
  int32_t stopValue = 2;
  uint32_t startAddsFlags = 0;  // OR-ed into saveFlags by the start callback
  int32_t starts = 0, ends = 0;
  int32_t bitsAsked = 0;  // the depth the start callback was given
  std::vector<int32_t> rowsAsked;
  std::vector<uint32_t> flagsSeen;
  bool endSawNulls = false;  // outputs were null at the end (a refused start)

  // A w x h source and output at `bits` per pixel, rows filled by fill(row, x).
  ScriptedSave(int32_t w, int32_t h, int32_t bits, int32_t rowOrder = BMPF_ROWS_BOTTOM_FIRST) {
    memset(&source, 0, sizeof source);
    memset(&out, 0, sizeof out);
    source.width = out.width = w;
    source.height = out.height = h;
    source.bitsPerPixel = out.bitsPerPixel = bits;
    source.rowOrder = rowOrder;
    out.rowOrder = BMPF_ROWS_BOTTOM_FIRST;
    out.bytesPerRow = source.bytesPerRow = static_cast<int32_t>(((static_cast<uint32_t>(w) * bits + 31) / 32) * 4);
    palette.assign(8 + 1024, 0);
    for (int i = 0; i < 256; ++i) {
      palette[8 + 4 * i] = static_cast<uint8_t>(i);
      palette[8 + 4 * i + 1] = static_cast<uint8_t>(255 - i);
      palette[8 + 4 * i + 2] = static_cast<uint8_t>(i * 7);
      palette[8 + 4 * i + 3] = 0;
    }
    rowBuffer.assign(static_cast<size_t>(out.bytesPerRow) + 64, 0xEE);
    rows.assign(static_cast<size_t>(out.bytesPerRow) * static_cast<size_t>(h > 0 ? h : 0), 0);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 37 + 11);
  }

  uint8_t* Row(int32_t r) { return rows.data() + static_cast<size_t>(r) * static_cast<uint32_t>(out.bytesPerRow); }
};

// The script of the save being run: the end callback gets no data pointer.
inline ScriptedSave*& CurrentScript() {
  static ScriptedSave* current = nullptr;
  return current;
}

inline int32_t BMPF_CALL ScriptedStart(BitmapRecord* bitmap, BitmapRecord** outBitmap, int32_t bits,
                                       uint32_t* saveFlags, uint8_t** rowBuffer, int32_t one, void* data1, void* data2,
                                       uint8_t** paletteBlock) {
  ScriptedSave* s = static_cast<ScriptedSave*>(data1);
  ++s->starts;
  s->bitsAsked = bits;
  if (bitmap != &s->source || one != 1 || data2 != reinterpret_cast<void*>(0x5A5A)) return -999;
  *saveFlags |= s->startAddsFlags;
  if (s->startResult < 1) return s->startResult;
  *outBitmap = &s->out;
  *rowBuffer = s->rowBuffer.data();
  *paletteBlock = s->palette.data();
  return s->startResult;
}

inline int32_t BMPF_CALL ScriptedRow(BitmapRecord* bitmap, BitmapRecord* outBitmap, uint8_t* rowBuffer, int32_t row,
                                     int32_t one, uint32_t saveFlags, void* data1, void* data2, uint8_t* paletteBlock) {
  ScriptedSave* s = static_cast<ScriptedSave*>(data1);
  s->rowsAsked.push_back(row);
  s->flagsSeen.push_back(saveFlags);
  if (bitmap != &s->source || outBitmap != &s->out || rowBuffer != s->rowBuffer.data() || one != 1 ||
      data2 != reinterpret_cast<void*>(0x5A5A) || paletteBlock != s->palette.data()) {
    return -998;
  }
  if (s->stopAtCall == static_cast<int32_t>(s->rowsAsked.size())) return s->stopValue;
  memcpy(rowBuffer, s->Row(row), static_cast<size_t>(s->out.bytesPerRow));
  return 1;
}

inline int32_t BMPF_CALL ScriptedEnd(BitmapRecord*, BitmapRecord** outBitmap, uint32_t*, uint8_t** rowBuffer,
                                     uint8_t** paletteBlock) {
  ScriptedSave* s = CurrentScript();
  ++s->ends;
  s->endSawNulls = *outBitmap == nullptr && *rowBuffer == nullptr && *paletteBlock == nullptr;
  return 1;
}

// A save request for the script; every byte not set here is 0.
inline SaveRequest ScriptedRequest(ScriptedSave* s, const std::string& path, int32_t format, int32_t bits) {
  static std::string name;
  name = path;
  SaveRequest r;
  memset(&r, 0, sizeof r);
  r.fileName = name.c_str();
  r.bitmap = &s->source;
  r.bitsPerPixel = bits;
  r.format = format;
  r.callbackData1 = s;
  r.callbackData2 = reinterpret_cast<void*>(0x5A5A);
  r.pageNumber = -1;
  r.saveStartCallback = ScriptedStart;
  r.saveRowCallback = ScriptedRow;
  r.saveEndCallback = ScriptedEnd;
  CurrentScript() = s;
  return r;
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// Live resources of the stand-in, to compare before and after a call.
struct LiveCounts {
  int32_t files, blocks, bitmaps, palettes, saves;
  bool operator==(const LiveCounts& o) const {
    return files == o.files && blocks == o.blocks && bitmaps == o.bitmaps && palettes == o.palettes && saves == o.saves;
  }
};

inline LiveCounts Live() {
  HostCounters c;
  HostGetCounters(&c);
  return LiveCounts{c.openFiles, c.liveBlocks, c.liveBitmaps, c.livePalettes, HostLiveSaves()};
}

}  // namespace bmpf_test
