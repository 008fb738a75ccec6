/* The kernel stand-in's own interface, beyond the kernel operations the module
 * imports: counters and fault injection for tests, pixel and palette access
 * for the tool. */
#ifndef IMGKERNEL_HOST_H
#define IMGKERNEL_HOST_H

#include "bmpfilter_kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define IMGK_API
#else
#define IMGK_API __attribute__((visibility("default")))
#endif

typedef struct HostCounters {
  int32_t openFiles;     /* files open now */
  int32_t liveBlocks;    /* KernelMemAlloc blocks not yet freed */
  int32_t liveBitmaps;   /* bitmaps with pixel storage */
  int32_t livePalettes;  /* palettes not yet released */
  int32_t opens, closes, reads, writes, seeks, allocations, callTableFills;
} HostCounters;

/* Counters since the last HostResetCounters (live counts are never reset). */
IMGK_API void HostGetCounters(HostCounters* out);
IMGK_API void HostResetCounters(void);

/* Fault injection, counted from the call: n = 1 hits the next call, 0 disarms. */
IMGK_API void HostFailAllocation(int32_t n); /* KernelMemAlloc answers null */
IMGK_API void HostShortWrite(int32_t n);     /* KernelFileWrite writes less than asked */
IMGK_API void HostFailSeek(int32_t n);       /* KernelFileSeek answers -1 */
IMGK_API void HostClearFaults(void);

/* Overrides one call-table slot (byte offset, multiple of 4) for every later
 * KernelGetCallTable; HostResetCallTable restores the stand-in's own. */
IMGK_API void HostSetCallTableSlot(uint32_t byteOffset, void* operation);
IMGK_API void HostResetCallTable(void);

/* Pixel storage of a bitmap set up by KernelBitmapAllocate or Create: row i
 * starts at i * bytesPerRow. Null when the record has none. */
IMGK_API uint8_t* HostBitmapPixels(const BitmapRecord* bitmap);

/* Entries (blue, green, red, reserved) of a palette handle, or null. */
IMGK_API const uint8_t* HostPaletteEntries(uint32_t handle, int32_t* count);
IMGK_API void HostPaletteRelease(uint32_t handle);

/* Pixels of a bitmap the stand-in holds (any depth, through its palette;
 * 16 bits as 5-5-5; with the icon mask it keeps, if any, as alpha) as
 * top-row-first RGBA, width * height * 4 bytes. 1 on success, 0 if it has none. */
IMGK_API int32_t HostBitmapToRgba(const BitmapRecord* bitmap, uint8_t* rgba);

/* Sets up a 32-bit bitmap (bytes blue, green, red, alpha) from top-row-first
 * RGBA. 1 on success. Release with KernelBitmapFree. */
IMGK_API int32_t HostBitmapFromRgba(BitmapRecord* bitmap, const uint8_t* rgba, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

#endif
