// The save side of the stand-in: the three save callbacks, which hand the
// module rows of the asked depth from any bitmap the stand-in holds, the
// call table's mask provider.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "bitmap_storage.h"
#include "host_state.h"
#include "pixel_rows.h"
#include "quantize.h"

using namespace imgk;

namespace {

constexpr uint32_t kPaletteAt = 8;  // palette entries begin at this byte of the palette block

// One save between its start and end callbacks. `out` comes first, so the
// address the module holds as outBitmap is the save's own. It gives its
// blocks back when it goes.
struct SaveState {
  SaveState() = default;
  SaveState(const SaveState&) = delete;
  SaveState& operator=(const SaveState&) = delete;
  ~SaveState() {
    KernelMemFree(rowBuffer);
    KernelMemFree(paletteBlock);
  }

  BitmapRecord out;
  const BitmapRecord* source = nullptr;
  uint8_t* rowBuffer = nullptr;     // from KernelMemAlloc, like a real kernel's
  uint8_t* paletteBlock = nullptr;  // from KernelMemAlloc
  bool direct = false;              // rows copied as the source stores them
  bool widen = false;               // palette indices unpacked to a larger palette depth
  bool expand = false;              // each row through RGBA to 16, 24 or 32 bits
  const uint8_t* palette = nullptr; // the source's palette entries, when expanding
  int32_t entries = 0;
  std::vector<uint8_t> rgba;        // one row when expanding
  std::vector<uint8_t> indices;     // palette indices, top row first, when reducing
};

std::mutex g_saves_mutex;
std::unordered_set<SaveState*> g_saves;

bool IsSaveDepth(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Bytes of a w x h copy at perPixel bytes a pixel. Throws bad_alloc, which
// the start answers as no memory, when this process cannot hold that much.
size_t CopyBytes(uint32_t w, uint32_t h, uint32_t perPixel) {
  const uint64_t bytes = uint64_t{w} * h * perPixel;
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX)) throw std::bad_alloc();
  return static_cast<size_t>(bytes);
}

// True when the source has rows to give: storage, or a row source.
bool HasRows(const BitmapRecord* b) { return HostBitmapPixels(b) || LoadPrivate(b).rowSource; }

// Source rows are copied as they are when the depth is the same and the
// source holds its pixels (through its own palette, or the default one).
bool PrepareDirect(SaveState* s, int32_t bits) {
  const BitmapRecord* src = s->source;
  if (src->bitsPerPixel != bits || !HasRows(src) || src->bytesPerRow != s->out.bytesPerRow) return false;
  if (bits <= 8) {
    int32_t count = 0;
    const uint8_t* entries = HostPaletteEntries(src->paletteHandle, &count);
    if (entries) {
      memcpy(s->paletteBlock + kPaletteAt, entries, 4 * static_cast<size_t>(count < (1 << bits) ? count : 1 << bits));
    } else if (KernelPaletteDefault(s->paletteBlock + kPaletteAt, bits) != 1) {
      return false;
    }
  }
  s->direct = true;
  return true;
}

// A palette source written at a larger palette depth keeps its palette and
// its indices, each row unpacked as it is asked for.
bool PrepareWidened(SaveState* s, int32_t bits) {
  const BitmapRecord* src = s->source;
  const int32_t own = src->bitsPerPixel;
  if (!(own == 1 || own == 4) || bits > 8 || bits <= own || !HasRows(src)) return false;
  int32_t count = 0;
  const uint8_t* entries = HostPaletteEntries(src->paletteHandle, &count);
  if (!entries) return false;
  memcpy(s->paletteBlock + kPaletteAt, entries, 4 * static_cast<size_t>(count < (1 << own) ? count : 1 << own));
  s->widen = true;
  return true;
}

// Expanding to 16, 24 or 32 bits takes one row at a time through RGBA, so
// that no copy of the image is made.
bool PrepareExpanded(SaveState* s, int32_t bits) {
  const BitmapRecord* src = s->source;
  if (bits <= 8 || !HasRows(src)) return false;
  if (src->bitsPerPixel <= 8) s->palette = HostPaletteEntries(src->paletteHandle, &s->entries);
  s->rgba.resize(CopyBytes(static_cast<uint32_t>(src->width), 1, 4));
  s->expand = true;
  return true;
}

// A reduction to a palette looks at every pixel first: the source's rows,
// each converted to RGBA as the reduction reads it, make its indices (mapped
// as `how` says), in which the pixels the mask provider hides are black. No
// copy of the source is made. A source without all its rows cannot be
// reduced.
bool PrepareReduced(SaveState* s, int32_t bits, const HostReduction& how) {
  const BitmapRecord* src = s->source;
  int32_t first = 0, rows = 0;
  if (HostBitmapBand(src, &first, &rows) != 1 || first != 0 || rows != src->height) return false;
  const BitmapRgbaRows source(src);
  if (!source.ok()) return false;
  s->indices.resize(CopyBytes(source.width, source.height, 1));
  return ReduceShowingHiddenBlack(source, 1u << bits, how, s->indices.data(), s->paletteBlock + kPaletteAt);
}

// One row of indices packed at 1, 4 or 8 bits, first pixel in the high bits.
void PackIndices(const uint8_t* indices, uint32_t width, int32_t bits, uint8_t* out) {
  if (bits == 8) {
    memcpy(out, indices, width);
    return;
  }
  const uint32_t perByte = 8 / static_cast<uint32_t>(bits);
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t shift = 8 - static_cast<uint32_t>(bits) * (x % perByte + 1);
    out[x / perByte] = static_cast<uint8_t>(out[x / perByte] | (indices[x] << shift));
  }
}

// One stored row of 1- or 4-bit indices repacked at 4 or 8 bits.
void WidenIndices(const uint8_t* in, uint32_t width, int32_t from, int32_t to, uint8_t* out) {
  const uint32_t inPerByte = 8 / static_cast<uint32_t>(from), outPerByte = 8 / static_cast<uint32_t>(to);
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t index =
        (in[x / inPerByte] >> (8 - static_cast<uint32_t>(from) * (x % inPerByte + 1))) & ((1u << from) - 1);
    out[x / outPerByte] =
        static_cast<uint8_t>(out[x / outPerByte] | (index << (8 - static_cast<uint32_t>(to) * (x % outPerByte + 1))));
  }
}

// One row of RGBA as 16 (5-5-5), 24 or 32 bits: blue, green, red (, alpha).
void PackColours(const uint8_t* rgba, uint32_t width, int32_t bits, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, rgba += 4) {
    if (bits == 16) {
      const uint32_t v = ((rgba[0] >> 3u) << 10) | ((rgba[1] >> 3u) << 5) | (rgba[2] >> 3u);
      out[2 * x] = static_cast<uint8_t>(v);
      out[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    } else {
      uint8_t* px = out + x * static_cast<uint32_t>(bits / 8);
      px[0] = rgba[2];
      px[1] = rgba[1];
      px[2] = rgba[0];
      if (bits == 32) px[3] = rgba[3];
    }
  }
}

}  // namespace

extern "C" {

IMGK_API int32_t BMPF_CALL HostSaveStart(BitmapRecord* bitmap, BitmapRecord** outBitmap, int32_t bitsPerPixel,
                                         uint32_t* /*saveFlags*/, uint8_t** rowBuffer, int32_t /*one*/,
                                         void* callbackData1, void* /*callbackData2*/, uint8_t** paletteBlock) {
  *outBitmap = nullptr;
  *rowBuffer = nullptr;
  *paletteBlock = nullptr;
  if (!IsSaveDepth(bitsPerPixel)) return BMPF_ERR_DEPTH;
  if (!bitmap || bitmap->width < 0 || bitmap->height < 0) return 0;
  const HostReduction& how = callbackData1 ? *static_cast<const HostReduction*>(callbackData1) : kUndithered;
  if (!ValidReduction(how)) return 0;
  // A fixed palette applies to a palette source too, whatever its depth.
  const bool keepsPalette = !how.entries || bitsPerPixel > 8;
  std::unique_ptr<SaveState> s(new (std::nothrow) SaveState);
  if (!s) return BMPF_ERR_NO_MEMORY;
  s->source = bitmap;
  memset(&s->out, 0, sizeof s->out);
  KernelBitmapInit(&s->out, bitmap->width, bitmap->height, bitsPerPixel);
  s->out.rowOrder = BMPF_ROWS_BOTTOM_FIRST;
  s->out.xResolution = bitmap->xResolution;
  s->out.yResolution = bitmap->yResolution;
  s->rowBuffer = static_cast<uint8_t*>(KernelMemAlloc(static_cast<uint32_t>(s->out.bytesPerRow) + 4));
  s->paletteBlock = static_cast<uint8_t*>(KernelMemAlloc(kPaletteAt + 4 * 256));
  if (!s->rowBuffer || !s->paletteBlock) return BMPF_ERR_NO_MEMORY;
  memset(s->paletteBlock, 0, kPaletteAt + 4 * 256);
  // Nothing may throw past this callback: any failure to get memory, or a
  // copy too large to hold, is an answer of no memory.
  try {
    if (!((keepsPalette && (PrepareDirect(s.get(), bitsPerPixel) || PrepareWidened(s.get(), bitsPerPixel))) ||
          PrepareExpanded(s.get(), bitsPerPixel) || PrepareReduced(s.get(), bitsPerPixel, how)))
      return 0;
    std::lock_guard<std::mutex> lock(g_saves_mutex);
    g_saves.insert(s.get());
  } catch (...) {
    return BMPF_ERR_NO_MEMORY;
  }
  *outBitmap = &s->out;
  *rowBuffer = s->rowBuffer;
  *paletteBlock = s->paletteBlock;
  s.release();  // now the save's, until HostSaveEnd
  return 1;
}

IMGK_API int32_t BMPF_CALL HostSaveRow(BitmapRecord* bitmap, BitmapRecord* outBitmap, uint8_t* rowBuffer, int32_t row,
                                       int32_t /*one*/, uint32_t /*saveFlags*/, void* /*callbackData1*/,
                                       void* /*callbackData2*/, uint8_t* /*paletteBlock*/) {
  SaveState* s = reinterpret_cast<SaveState*>(outBitmap);
  {
    std::lock_guard<std::mutex> lock(g_saves_mutex);
    if (!s || !g_saves.count(s) || s->source != bitmap) return 0;
  }
  const int32_t h = bitmap->height;
  if (row < 0 || row >= h) return 0;
  const uint32_t rowBytes = static_cast<uint32_t>(s->out.bytesPerRow);
  const uint32_t w = static_cast<uint32_t>(bitmap->width);
  if (s->direct || s->widen || s->expand) {
    const uint8_t* in = StoredRow(bitmap, row);
    if (!in) return 0;
    if (s->direct) {
      memcpy(rowBuffer, in, rowBytes);
      return 1;
    }
    memset(rowBuffer, 0, rowBytes);
    if (s->widen) {
      WidenIndices(in, w, bitmap->bitsPerPixel, s->out.bitsPerPixel, rowBuffer);
      return 1;
    }
    const uint8_t* mask = HostBitmapMask(bitmap);
    const uint8_t* maskRow = mask ? mask + size_t{static_cast<uint32_t>(row)} * ((w + 31) / 32 * 4) : nullptr;
    if (!StoredRowToRgba(in, w, bitmap->bitsPerPixel, s->palette, s->entries, maskRow, s->rgba.data())) return 0;
    PackColours(s->rgba.data(), w, s->out.bitsPerPixel, rowBuffer);
    return 1;
  }
  // The module names source rows as stored; the reduced copy is top row first.
  memset(rowBuffer, 0, rowBytes);
  const uint32_t y = static_cast<uint32_t>(bitmap->rowOrder == BMPF_ROWS_BOTTOM_FIRST ? h - 1 - row : row);
  PackIndices(s->indices.data() + size_t{y} * w, w, s->out.bitsPerPixel, rowBuffer);
  return 1;
}

IMGK_API int32_t BMPF_CALL HostSaveEnd(BitmapRecord* /*bitmap*/, BitmapRecord** outBitmap, uint32_t* /*saveFlags*/,
                                       uint8_t** rowBuffer, uint8_t** paletteBlock) {
  SaveState* s = reinterpret_cast<SaveState*>(*outBitmap);
  bool known;
  {
    std::lock_guard<std::mutex> lock(g_saves_mutex);
    known = s && g_saves.erase(s) == 1;
  }
  if (known) delete s;
  *outBitmap = nullptr;
  *rowBuffer = nullptr;
  *paletteBlock = nullptr;
  return 1;
}

IMGK_API int32_t HostLiveSaves(void) {
  std::lock_guard<std::mutex> lock(g_saves_mutex);
  return static_cast<int32_t>(g_saves.size());
}

// The mask from the source's transparency: a pixel with alpha 0 is hidden.
IMGK_API int32_t BMPF_CALL HostMaskProvider(BitmapRecord* image, BitmapRecord* mask) {
  if (!image || image->width < 0 || image->height < 0) return 0;
  const uint32_t w = static_cast<uint32_t>(image->width), h = static_cast<uint32_t>(image->height);
  std::vector<uint8_t> rgba;
  try {
    rgba.resize(CopyBytes(w, h, 4));
  } catch (...) {
    return 0;
  }
  if (HostBitmapToRgba(image, rgba.data()) != 1) return 0;
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  if (KernelBitmapCreate(mask, 1, image->width, image->height, 1, 0, palette, image->rowOrder, 0, 0) != 1) return 0;
  uint8_t* pixels = HostBitmapPixels(mask);
  for (uint32_t r = 0; r < h; ++r) {
    const uint32_t y = image->rowOrder == BMPF_ROWS_BOTTOM_FIRST ? h - 1 - r : r;
    const uint8_t* in = rgba.data() + size_t{y} * w * 4;
    uint8_t* out = pixels + size_t{r} * static_cast<uint32_t>(mask->bytesPerRow);
    for (uint32_t x = 0; x < w; ++x) {
      if (in[4 * x + 3] != 0) out[x / 8] = static_cast<uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return 1;
}

}  // extern "C"
