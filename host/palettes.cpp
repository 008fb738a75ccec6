// Palettes by handle, and the default palettes for 1, 4 and 8 bits.
#include <string.h>

#include <mutex>
#include <new>
#include <vector>

#include "host_state.h"

using namespace imgk;

namespace {

constexpr int kEntryBytes = 4;

// A released slot stays in the vector with live false, so the handles after it keep their index.
struct PaletteSlot {
  bool live = false;
  std::vector<uint8_t> entries;
};

// Guards g_palettes and the slots in it; the live palette count is also changed here only while it
// is held.
std::mutex g_palette_mutex;
std::vector<PaletteSlot> g_palettes;  // handle = index + 1

void PutEntry(uint8_t* entries, int i, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* e = entries + kEntryBytes * i;
  e[0] = blue;
  e[1] = green;
  e[2] = red;
  e[3] = 0;
}

// The 16 colours of the classic 4-bit display palette.
const uint8_t kSixteen[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

extern "C" {

// 1 bit: black and white. 4 bits: the classic 16 colours. 8 bits: those 16,
// a 6 x 6 x 6 colour cube and 24 greys.
BMPF_KERNEL_API int32_t BMPF_CALL KernelPaletteDefault(void* out, int32_t bitsPerPixel) {
  // The caller's block must hold 4 bytes for each colour of the depth: 8, 64 or 1024 bytes.
  uint8_t* entries = static_cast<uint8_t*>(out);
  switch (bitsPerPixel) {
    case 1:
      PutEntry(entries, 0, 0, 0, 0);
      PutEntry(entries, 1, 255, 255, 255);
      return 1;
    case 4:
      for (int i = 0; i < 16; ++i) PutEntry(entries, i, kSixteen[i][0], kSixteen[i][1], kSixteen[i][2]);
      return 1;
    case 8: {
      for (int i = 0; i < 16; ++i) PutEntry(entries, i, kSixteen[i][0], kSixteen[i][1], kSixteen[i][2]);
      int i = 16;
      // Blue runs fastest, so a colour lands at 16 + 36r + 6g + b: r 1, g 2, b 3 is entry 67,
      // holding 51, 102, 153. Steps of 51 end exactly at 255.
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            PutEntry(entries, i++, static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                     static_cast<uint8_t>(b * 51));
      // The cube ends at entry 231; the greys fill 232 to 255, from 8 up to 238.
      for (int k = 0; k < 24; ++k) {
        const uint8_t v = static_cast<uint8_t>(8 + k * 10);
        PutEntry(entries, i++, v, v, v);
      }
      return 1;
    }
    default: return 0;
  }
}

// The handle, or 0 (no palette) when memory has run out.
BMPF_KERNEL_API uint32_t BMPF_CALL KernelPaletteCreate(const void* entries, int32_t count) {
  // A negative count gives a live palette without entries.
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  const uint8_t* p = static_cast<const uint8_t*>(entries);
  std::lock_guard<std::mutex> lock(g_palette_mutex);
  // The lowest free slot is taken, so a released handle's number can come back for a later
  // palette.
  size_t index = 0;
  while (index < g_palettes.size() && g_palettes[index].live) ++index;
  // The slot goes live only after the copy: when memory runs out, a slot just added stays free for
  // the next call and nothing is counted.
  try {
    if (index == g_palettes.size()) g_palettes.emplace_back();
    g_palettes[index].entries.assign(p, p + kEntryBytes * count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  g_palettes[index].live = true;
  ++GlobalCounters().livePalettes;
  return static_cast<uint32_t>(index + 1);
}

// The pointer outlives the lock: growing g_palettes moves the slots but not their entry buffers,
// so it holds until the handle is released. For an unknown handle, count is left unwritten.
IMGK_API const uint8_t* HostPaletteEntries(uint32_t handle, int32_t* count) {
  std::lock_guard<std::mutex> lock(g_palette_mutex);
  if (handle < 1 || handle > g_palettes.size() || !g_palettes[handle - 1].live) return nullptr;
  const std::vector<uint8_t>& e = g_palettes[handle - 1].entries;
  if (count) *count = static_cast<int32_t>(e.size() / kEntryBytes);
  return e.data();
}

// Handle 0 and handles already free are ignored, which keeps the live count right.
IMGK_API void HostPaletteRelease(uint32_t handle) {
  std::lock_guard<std::mutex> lock(g_palette_mutex);
  if (handle < 1 || handle > g_palettes.size() || !g_palettes[handle - 1].live) return;
  g_palettes[handle - 1].live = false;
  g_palettes[handle - 1].entries.clear();
  --GlobalCounters().livePalettes;
}

}  // extern "C"
