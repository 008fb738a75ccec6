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
  int32_t openFiles;    /* files open now */
  int32_t liveBlocks;   /* KernelMemAlloc blocks not yet freed */
  int32_t liveBitmaps;  /* bitmaps with pixel storage */
  int32_t livePalettes; /* palettes not yet released */
  int32_t opens, closes, reads, writes, seeks, allocations, callTableFills;
  int32_t osWrites; /* writes of the stand-in's file buffers (or of large writes) to the OS */
} HostCounters;

/* Counters since the last HostResetCounters (live counts are never reset). */
IMGK_API void HostGetCounters(HostCounters* out);
IMGK_API void HostResetCounters(void);

/* Fault injection, counted from the call: n = 1 hits the next call, 0 disarms. */
IMGK_API void HostFailAllocation(int32_t n); /* KernelMemAlloc answers null */
/* KernelMemAlloc answers null for every block of exactly this size; 0 disarms. */
IMGK_API void HostFailAllocationsOfSize(uint32_t size);
IMGK_API void HostShortWrite(int32_t n);  /* KernelFileWrite writes less than asked */
IMGK_API void HostFailSeek(int32_t n);    /* KernelFileSeek answers -1 */
IMGK_API void HostFailOsWrite(int32_t n); /* the OS refuses a buffer's (or a large) write */
/* KernelFileRead reads nothing and answers `answer` (0: the file seems to
 * end there, -1: the read fails) */
IMGK_API void HostFailRead(int32_t n, int32_t answer);
IMGK_API void HostClearFaults(void);

/* The first error the stand-in met on this thread while writing, flushing
 * or closing a file since the last call (-5: the OS refused a write, flush
 * or close, or cut it short), then cleared; 0 when none. A failed flush
 * also fails the next write, seek and close of its handle, but a close has
 * no result: call this after a save or edit, before keeping its file. */
IMGK_API int32_t HostTakeFileError(void);

/* -1 when the OS refused a read on this thread since the last call (or an
 * injected fault answered -1), then cleared; 0 when none. A load reads past
 * such a failure as if the file ended there, so a caller that must know its
 * rows were all read asks this afterwards. */
IMGK_API int32_t HostTakeReadError(void);

/* Lends an open OS descriptor, opened for reading, to later opens by name:
 * a KernelFileOpen without write, create or truncate flags of the name this
 * writes to name (at most `size` bytes with its 0) reads a duplicate of the
 * descriptor instead of a file found by name, so that every read of the
 * module reads that one open file. 1, or 0 when the name does not fit or
 * 1024 descriptors are lent already. The caller keeps the descriptor open until
 * HostForgetFile(name), which ends the loan (handles open then keep their
 * duplicate). */
IMGK_API int32_t HostLendFile(int32_t descriptor, char* name, uint32_t size);
IMGK_API void HostForgetFile(const char* name);

/* Overrides one call-table slot (byte offset, multiple of 4) for every later
 * KernelGetCallTable; HostResetCallTable restores the stand-in's own. */
IMGK_API void HostSetCallTableSlot(uint32_t byteOffset, void* operation);
IMGK_API void HostResetCallTable(void);

/* Pixel storage of a bitmap set up by KernelBitmapAllocate or Create, or by
 * a load: storage row i starts at i * bytesPerRow. Null when the record has
 * none. */
IMGK_API uint8_t* HostBitmapPixels(const BitmapRecord* bitmap);

/* Which stored rows a bitmap's storage holds: storage row 0 is stored row
 * *firstRow, and there are *rowCount of them. A band load keeps its band
 * alone; every other bitmap holds all its rows (0 and its height). 1, or 0
 * when the record has no storage. */
IMGK_API int32_t HostBitmapBand(const BitmapRecord* bitmap, int32_t* firstRow, int32_t* rowCount);

/* Stored row `row` of a bitmap that has no storage of its own, at its depth
 * (bytesPerRow bytes, valid until the next call), or null to stop the save
 * that asked for it. */
typedef const uint8_t*(BMPF_CALL* HostRowSource)(void* data, int32_t row);

/* Makes a record that has no storage (set up with KernelBitmapInit, its
 * palette, row order and resolution filled in) a save source whose rows
 * come from `source`, one at a time as the save asks for them, so that the
 * image is never held whole. The save callbacks then copy rows of its depth,
 * repack palette indices at a larger palette depth, or expand to 16, 24 or
 * 32 bits; they refuse a reduction to a palette, which needs every pixel at
 * once. KernelBitmapFree forgets the source. 1, or 0 when the record has
 * storage. */
IMGK_API int32_t HostSetRowSource(BitmapRecord* bitmap, HostRowSource source, void* data);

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
 * on the first row: for a band load of stored rows, storage of the band
 * alone (see HostBitmapBand), else of every row. Its callbackData is a
 * HostLoadTarget, or null. */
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
 * indexed like the bitmap's rows; a set bit is transparent), or null. Like
 * the pixels, the caller may change it. */
IMGK_API uint8_t* HostBitmapMask(const BitmapRecord* bitmap);

/* How a reduction to a palette maps colours the palette does not hold:
 * each pixel to its nearest entry (HOST_DITHER_NONE), with its error spread
 * to the pixels right of and below it (HOST_DITHER_FS, Floyd-Steinberg: a
 * fraction `level`, 0.0 to 1.0, of it), or moved by an offset from a Bayer
 * matrix of orderedSize x orderedSize (2, 4 or 8) before it takes its
 * nearest entry (HOST_DITHER_ORDERED), so that a flat area keeps one stable
 * pattern. The palette is chosen for the image, or with `entries` fixed:
 * `entryCount` (1 to the colours the depth holds) entries of blue, green,
 * red, 0, written in that order. Colours that all fit (the palette's, with
 * a fixed one) are mapped exactly, undithered. */
enum { HOST_DITHER_NONE = 0, HOST_DITHER_FS = 1, HOST_DITHER_ORDERED = 2 };
typedef struct HostReduction {
  int32_t dither;         /* HOST_DITHER_* */
  float level;            /* HOST_DITHER_FS */
  uint32_t orderedSize;   /* HOST_DITHER_ORDERED */
  const uint8_t* entries; /* a fixed palette, or null */
  uint32_t entryCount;
} HostReduction;

/* The save side. HostSaveStart, HostSaveRow and HostSaveEnd are the save
 * callbacks of a SaveRequest: they hand the module rows of the asked depth
 * from any bitmap the stand-in holds, as stored when the depth is the
 * source's, a palette source's indices repacked at a larger palette depth,
 * otherwise expanded to 16 (5-5-5), 24 or 32 bits, or reduced to 2, 16 or
 * 256 palette entries (exactly when the colours fit). A reduction maps
 * as the HostReduction in the request's callbackData1 says (null: a palette
 * chosen for the image, undithered); with a fixed palette a palette source
 * is reduced too, whatever its depth. The end callback releases what the
 * start took, also after a refused start. */
IMGK_API int32_t BMPF_CALL HostSaveStart(BitmapRecord* bitmap, BitmapRecord** outBitmap, int32_t bitsPerPixel,
                                         uint32_t* saveFlags, uint8_t** rowBuffer, int32_t one, void* callbackData1,
                                         void* callbackData2, uint8_t** paletteBlock);
IMGK_API int32_t BMPF_CALL HostSaveRow(BitmapRecord* bitmap, BitmapRecord* outBitmap, uint8_t* rowBuffer, int32_t row,
                                       int32_t one, uint32_t saveFlags, void* callbackData1, void* callbackData2,
                                       uint8_t* paletteBlock);
IMGK_API int32_t BMPF_CALL HostSaveEnd(BitmapRecord* bitmap, BitmapRecord** outBitmap, uint32_t* saveFlags,
                                       uint8_t** rowBuffer, uint8_t** paletteBlock);

/* The save side's palette reduction, for RGBA the caller holds: at most
 * `colors` (2, 16 or 256) entries, exactly when the colours fit, otherwise
 * through the quantizer, mapped as `how` says (null: undithered). Writes one
 * index a pixel and `colors` entries (blue, green, red, 0). Alpha is not
 * looked at, and may be overwritten. 1 on success. */
IMGK_API int32_t HostReduceToPalette(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t colors,
                                     const HostReduction* how, uint8_t* indices, uint8_t* entries);

/* Saves started and not yet ended. */
IMGK_API int32_t HostLiveSaves(void);

/* The call table's mask provider (byte 68): a 1-bit bitmap of the image's
 * size and row order, bit 1 where the pixel's alpha is not 0. */
IMGK_API int32_t BMPF_CALL HostMaskProvider(BitmapRecord* image, BitmapRecord* mask);

/* A journal of KernelFileRead ('R', count), KernelFileWrite ('W', count) and
 * KernelFileSeek ('S', offset, origin) calls with their results. */
typedef struct HostFileEvent {
  int32_t op;
  int32_t handle;
  int32_t a;
  int32_t b;
  int32_t result;
} HostFileEvent;

/* Clears the journal and records from now on; Stop ends recording. */
IMGK_API void HostJournalStart(void);
IMGK_API void HostJournalStop(void);
/* Copies up to max events; returns how many there are. */
IMGK_API int32_t HostJournalEvents(HostFileEvent* out, int32_t max);

#ifdef __cplusplus
}
#endif

#endif
