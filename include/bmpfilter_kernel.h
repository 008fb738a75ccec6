/* The imaging kernel's operations as the bitmap filter module calls them.
 *
 * The module imports these; a kernel (the bundled stand-in, or a host program
 * of its own) defines them. On Windows they are imported from imgkernel.dll by
 * ordinal; on Linux they are ordinary dynamic symbols resolved at load time,
 * so a host that defines them itself is served by its own.
 */
#ifndef BMPFILTER_KERNEL_H
#define BMPFILTER_KERNEL_H

#include "bmpfilter.h"

#if defined(_WIN32)
#if defined(BMPF_BUILDING_KERNEL)
#define BMPF_KERNEL_API
#else
#define BMPF_KERNEL_API __declspec(dllimport)
#endif
#else
#define BMPF_KERNEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Open flags and permission bits of KernelFileOpen. */
enum {
  KFILE_RDWR = 0x0002,
  KFILE_CREATE = 0x0100,
  KFILE_TRUNCATE = 0x0200,
  KFILE_BINARY = 0x8000,
  KFILE_PERM_READ = 0x100,
  KFILE_PERM_WRITE = 0x80
};

/* Seek origins. */
enum { KSEEK_SET = 0, KSEEK_CUR = 1, KSEEK_END = 2 };

BMPF_KERNEL_API int32_t BMPF_CALL KernelFileOpen(const char* name, int32_t flags, int32_t mode);
BMPF_KERNEL_API void BMPF_CALL KernelFileClose(int32_t handle);
BMPF_KERNEL_API int32_t BMPF_CALL KernelFileRead(int32_t handle, void* buffer, uint32_t count);
BMPF_KERNEL_API int32_t BMPF_CALL KernelFileWrite(int32_t handle, const void* buffer, uint32_t count);
BMPF_KERNEL_API int32_t BMPF_CALL KernelFileSeek(int32_t handle, int32_t offset, int32_t origin);
BMPF_KERNEL_API void* BMPF_CALL KernelMemAlloc(uint32_t size);
BMPF_KERNEL_API void BMPF_CALL KernelMemFree(void* block);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapInit(BitmapRecord* bitmap, int32_t width, int32_t height,
                                                   int32_t bitsPerPixel);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapAllocate(BitmapRecord* bitmap, int32_t one);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapCreate(BitmapRecord* bitmap, int32_t one, int32_t width, int32_t height,
                                                     int32_t bitsPerPixel, int32_t zero, const void* palette,
                                                     int32_t rowOrder, int32_t zero2, int32_t zero3);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapFill(BitmapRecord* bitmap, uint32_t colorValue);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapAccess(BitmapRecord* bitmap);
BMPF_KERNEL_API void BMPF_CALL KernelBitmapEndAccess(BitmapRecord* bitmap);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapFree(BitmapRecord* bitmap);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapPutRow(BitmapRecord* bitmap, const void* buffer, int32_t row,
                                                     uint32_t count);
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapGetRow(BitmapRecord* bitmap, void* buffer, int32_t row, uint32_t count);
BMPF_KERNEL_API int32_t BMPF_CALL KernelPaletteDefault(void* entries, int32_t bitsPerPixel);
BMPF_KERNEL_API uint32_t BMPF_CALL KernelPaletteCreate(const void* entries, int32_t count);
BMPF_KERNEL_API int32_t BMPF_CALL KernelGetCallTable(void* table);

#ifdef __cplusplus
}
#endif

#endif
