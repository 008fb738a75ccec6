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

/* The load side. HostRowCallback stores each row a load delivers into the
 * load's bitmap, at the row the file stores it (bitmap row i is stored row i;
 * the record's rowOrder says which way up), allocating the bitmap's storage
 * on the first row. Its callbackData is a HostLoadTarget, or null. */
typedef struct HostLoadTarget {
  const LoadRequest* request; /* for the band of a band load; null: whole loads only */
  uint32_t rowBytes;          /* bytes of each delivered row to keep; 0: the bitmap's bytesPerRow */
  int32_t rowsStored;         /* counts the rows stored */
} HostLoadTarget;

IMGK_API int32_t BMPF_CALL HostRowCallback(FileInfoRecord* fileInfo, BitmapRecord* bitmap, const uint8_t* row,
                                           uint32_t flags, int32_t rowIndex, int32_t rowCount, void* callbackData);

/* The call table's mask receiver: keeps a copy of an icon's or cursor's AND
 * mask with the image bitmap until KernelBitmapFree. */
IMGK_API int32_t BMPF_CALL HostMaskReceiver(BitmapRecord* image, int32_t zero, BitmapRecord* mask, int32_t six);

/* The AND mask kept with a bitmap (rows of (width + 31) / 32 * 4 bytes,
 * indexed like the bitmap's rows; a set bit is transparent), or null. */
IMGK_API const uint8_t* HostBitmapMask(const BitmapRecord* bitmap);

/* Gives back all a load left with a bitmap record: storage, mask, palette. */
IMGK_API void HostBitmapRelease(BitmapRecord* bitmap);

#ifdef __cplusplus
}
#endif

#endif
