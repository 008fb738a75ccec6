/* bmpfilter: the bitmap filter module's interface for hosts.
 *
 * The records below are byte layouts shared between the module and the
 * imaging kernel that loads it. They are 32-bit x86 layouts: every pointer is
 * 4 bytes and every integer little-endian. Each record is a packed struct
 * whose used fields are pinned by static_assert, so a wrong layout fails the
 * build instead of corrupting a call.
 */
#ifndef BMPFILTER_H
#define BMPFILTER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define BMPF_CALL __stdcall
#define BMPF_EXPORT
#else
#define BMPF_CALL
#define BMPF_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define BMPF_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define BMPF_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

BMPF_STATIC_ASSERT(sizeof(void*) == 4, "bmpfilter records need a 32-bit ABI (build with -m32)");

/* Result codes. Success is 1; a kernel callback's own value passes through. */
enum {
  BMPF_OK = 1,
  BMPF_NOT_MINE = 0, /* fltInfo: not one of the module's files */
  BMPF_ERR_NO_MEMORY = -1,
  BMPF_ERR_SEEK = -4,
  BMPF_ERR_WRITE = -5,
  BMPF_ERR_SHORT_DATA = -7, /* palette or bit-field masks cut short */
  BMPF_ERR_BAD_LAYOUT = -9,
  BMPF_ERR_OPEN = -10,
  BMPF_ERR_ICON_TOO_BIG = -11,
  BMPF_ERR_NO_MASK_RECEIVER = -13,
  BMPF_ERR_CREATE = -14,
  BMPF_ERR_DEPTH = -27,
  BMPF_ERR_NO_SUCH_PAGE = -310,
  BMPF_ERR_ONLY_PAGE = -311
};

/* Format codes. */
enum {
  FMT_BMP = 6,
  FMT_OS2 = 14,
  FMT_OS2_V2 = 74,
  FMT_BMP_RLE = 84,
  FMT_ICO = 91,
  FMT_CUR = 92,
  FMT_DIB_RAW = 156,
  FMT_DIB_RLE4 = 157,
  FMT_DIB_RLE8 = 158,
  FMT_DIB_BITFIELDS = 159
};

/* Compression codes of the bitmap information header. */
enum {
  BMPF_COMPRESSION_NONE = 0,
  BMPF_COMPRESSION_RLE8 = 1,
  BMPF_COMPRESSION_RLE4 = 2,
  BMPF_COMPRESSION_BITFIELDS = 3
};

/* Row flags handed to RowCallback. Bits 0x01 and 0x02 are always set. */
enum { ROWF_ALWAYS = 0x03, ROWF_FIRST = 0x04, ROWF_LAST = 0x08, ROWF_UNCOMPRESSED = 0x20 };

/* Row order of FileInfoRecord and BitmapRecord. */
enum { BMPF_ROWS_TOP_FIRST = 0, BMPF_ROWS_BOTTOM_FIRST = 2 };

/* Flags of LoadRequest.loadFlags (headerless loads). */
enum { LOADF_PALETTE = 0x1000, LOADF_MASKS = 0x2000 };

/* Flags of SaveRequest.saveFlags and pageOptions. */
enum { SAVEF_INSERT = 0x1, SAVEF_TRUE_COLOR = 0x1000 };
enum { PAGEOPT_REPLACE = 0x400, PAGEOPT_INSERT = 0x800 };

/* Header kinds that the save side writes. */
enum { HDR_BMP = 1, HDR_OS2 = 2, HDR_OS2_V2 = 3, HDR_BMP_RLE = 4, HDR_CUR = 5, HDR_ICO = 6 };

/* Byte offsets of the two call-table slots the module uses. */
enum { BMPF_SLOT_MASK_RECEIVER = 8, BMPF_SLOT_MASK_PROVIDER = 68 };
enum { BMPF_CALL_TABLE_SLOTS = 20 };

#pragma pack(push, 1)

/* The kernel's bitmap record, 156 bytes. Bytes the module never touches are
 * the kernel's own (kernelPrivate*). */
typedef struct BitmapRecord {
  uint8_t kernelPrivate0[8];
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  int32_t bytesPerRow; /* 4-byte-padded row length */
  uint8_t kernelPrivate24[8];
  uint32_t flags; /* bit 0: already set up for its size and depth */
  int32_t colorCount;
  uint32_t paletteHandle;
  int32_t rowOrder; /* 2: row 0 is the bottom row; else row 0 is the top row */
  int32_t colorOrder;
  uint8_t kernelPrivate52[16];
  int32_t xResolution; /* dots per inch */
  int32_t yResolution;
  uint8_t kernelPrivate76[80];
} BitmapRecord;

/* What fltInfo fills. The module uses bytes 0 to 83 only. */
typedef struct FileInfoRecord {
  int32_t format;
  uint8_t kernelPrivate4[16];
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  uint8_t kernelPrivate32[4];
  int32_t imageSize;
  char compressionName[20];
  int32_t rowOrder;
  int32_t colorOrder;
  int32_t pageNumber;
  int32_t pageCount;
  int32_t xResolution;
  int32_t yResolution;
} FileInfoRecord;

typedef struct InfoRequest {
  uint8_t kernelPrivate0[4];
  int32_t fileHandle;
  FileInfoRecord* fileInfo;
  uint8_t kernelPrivate12[260];
  int32_t pageNumber; /* in: page asked for; out: clamped for icons and cursors */
} InfoRequest;

/* Delivers one decoded row: (fileInfo, bitmap, row, flags, rowIndex,
 * rowCount = 1, callbackData). 1 goes on; anything else stops the load. */
typedef int32_t(BMPF_CALL* RowCallback)(FileInfoRecord* fileInfo, BitmapRecord* bitmap, const uint8_t* row,
                                        uint32_t flags, int32_t rowIndex, int32_t rowCount, void* callbackData);

typedef struct LoadRequest {
  const char* fileName;
  BitmapRecord* bitmap;
  RowCallback rowCallback;
  void* callbackData;
  uint8_t kernelPrivate16[40];
  uint32_t readBufferSize;
  uint8_t kernelPrivate60[4];
  int32_t bandOnly;
  int32_t bandFirstRow;
  int32_t bandTopOffset;
  uint8_t kernelPrivate76[4];
  int32_t bandRowCount;
  uint8_t kernelPrivate84[8];
  FileInfoRecord* fileInfo;
  uint8_t kernelPrivate96[32];
  int32_t useDataOffset;
  uint8_t kernelPrivate132[24];
  uint32_t dataOffset;
  uint32_t loadFlags;
  uint8_t palette[1024]; /* 256 entries: blue, green, red, reserved */
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint8_t kernelPrivate1200[252];
  int32_t pageNumber;
} LoadRequest;

/* The save callbacks; every argument is 32 bits. */
typedef int32_t(BMPF_CALL* SaveStartCallback)(BitmapRecord* bitmap, BitmapRecord** outBitmap, int32_t bitsPerPixel,
                                              uint32_t* saveFlags, uint8_t** rowBuffer, int32_t one,
                                              void* callbackData1, void* callbackData2, uint8_t** paletteBlock);
typedef int32_t(BMPF_CALL* SaveRowCallback)(BitmapRecord* bitmap, BitmapRecord* outBitmap, uint8_t* rowBuffer,
                                            int32_t row, int32_t one, uint32_t saveFlags, void* callbackData1,
                                            void* callbackData2, uint8_t* paletteBlock);
typedef int32_t(BMPF_CALL* SaveEndCallback)(BitmapRecord* bitmap, BitmapRecord** outBitmap, uint32_t* saveFlags,
                                            uint8_t** rowBuffer, uint8_t** paletteBlock);

typedef struct SaveRequest {
  const char* fileName;
  BitmapRecord* bitmap;
  int32_t bitsPerPixel;
  int32_t format;     /* written: FMT_BMP_RLE becomes FMT_BMP below 4 or above 8 bits */
  uint32_t saveFlags; /* written: SAVEF_TRUE_COLOR above 8 bits */
  void* callbackData1;
  void* callbackData2;
  uint8_t kernelPrivate28[28];
  uint32_t pageOptions;
  uint8_t kernelPrivate60[4];
  int32_t pageNumber; /* -1: none given */
  uint8_t kernelPrivate68[1626];
  SaveStartCallback saveStartCallback;
  SaveEndCallback saveEndCallback;
  SaveRowCallback saveRowCallback;
} SaveRequest;

typedef struct DeletePageRequest {
  const char* fileName;
  int32_t pageNumber;
} DeletePageRequest;

#pragma pack(pop)

/* Call-table operations at byte offsets 8 and 68 of the kernel's table. */
typedef int32_t(BMPF_CALL* MaskReceiver)(BitmapRecord* image, int32_t zero, BitmapRecord* mask, int32_t six);
typedef int32_t(BMPF_CALL* MaskProvider)(BitmapRecord* image, BitmapRecord* freshMask);

/* The kernel's call table: 20 slots of 32-bit pointers that the kernel fills;
 * the module uses the two named ones and leaves the others to the kernel. */
typedef struct KernelCallTable {
  void* kernelSlots0[2];
  MaskReceiver maskReceiver; /* byte 8 */
  void* kernelSlots12[14];
  MaskProvider maskProvider; /* byte 68 */
  void* kernelSlots72[2];
} KernelCallTable;

#define BMPF_ASSERT_OFFSET(type, field, offset) \
  BMPF_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " must be at byte " #offset)

BMPF_STATIC_ASSERT(sizeof(BitmapRecord) == 156, "BitmapRecord is 156 bytes");
BMPF_ASSERT_OFFSET(BitmapRecord, width, 8);
BMPF_ASSERT_OFFSET(BitmapRecord, height, 12);
BMPF_ASSERT_OFFSET(BitmapRecord, bitsPerPixel, 16);
BMPF_ASSERT_OFFSET(BitmapRecord, bytesPerRow, 20);
BMPF_ASSERT_OFFSET(BitmapRecord, flags, 32);
BMPF_ASSERT_OFFSET(BitmapRecord, colorCount, 36);
BMPF_ASSERT_OFFSET(BitmapRecord, paletteHandle, 40);
BMPF_ASSERT_OFFSET(BitmapRecord, rowOrder, 44);
BMPF_ASSERT_OFFSET(BitmapRecord, colorOrder, 48);
BMPF_ASSERT_OFFSET(BitmapRecord, xResolution, 68);
BMPF_ASSERT_OFFSET(BitmapRecord, yResolution, 72);

BMPF_STATIC_ASSERT(sizeof(FileInfoRecord) == 84, "FileInfoRecord uses bytes 0 to 83");
BMPF_ASSERT_OFFSET(FileInfoRecord, format, 0);
BMPF_ASSERT_OFFSET(FileInfoRecord, width, 20);
BMPF_ASSERT_OFFSET(FileInfoRecord, height, 24);
BMPF_ASSERT_OFFSET(FileInfoRecord, bitsPerPixel, 28);
BMPF_ASSERT_OFFSET(FileInfoRecord, imageSize, 36);
BMPF_ASSERT_OFFSET(FileInfoRecord, compressionName, 40);
BMPF_ASSERT_OFFSET(FileInfoRecord, rowOrder, 60);
BMPF_ASSERT_OFFSET(FileInfoRecord, colorOrder, 64);
BMPF_ASSERT_OFFSET(FileInfoRecord, pageNumber, 68);
BMPF_ASSERT_OFFSET(FileInfoRecord, pageCount, 72);
BMPF_ASSERT_OFFSET(FileInfoRecord, xResolution, 76);
BMPF_ASSERT_OFFSET(FileInfoRecord, yResolution, 80);

BMPF_STATIC_ASSERT(sizeof(InfoRequest) == 276, "InfoRequest ends after pageNumber");
BMPF_ASSERT_OFFSET(InfoRequest, fileHandle, 4);
BMPF_ASSERT_OFFSET(InfoRequest, fileInfo, 8);
BMPF_ASSERT_OFFSET(InfoRequest, pageNumber, 272);

BMPF_STATIC_ASSERT(sizeof(LoadRequest) == 1456, "LoadRequest ends after pageNumber");
BMPF_ASSERT_OFFSET(LoadRequest, fileName, 0);
BMPF_ASSERT_OFFSET(LoadRequest, bitmap, 4);
BMPF_ASSERT_OFFSET(LoadRequest, rowCallback, 8);
BMPF_ASSERT_OFFSET(LoadRequest, callbackData, 12);
BMPF_ASSERT_OFFSET(LoadRequest, readBufferSize, 56);
BMPF_ASSERT_OFFSET(LoadRequest, bandOnly, 64);
BMPF_ASSERT_OFFSET(LoadRequest, bandFirstRow, 68);
BMPF_ASSERT_OFFSET(LoadRequest, bandTopOffset, 72);
BMPF_ASSERT_OFFSET(LoadRequest, bandRowCount, 80);
BMPF_ASSERT_OFFSET(LoadRequest, fileInfo, 92);
BMPF_ASSERT_OFFSET(LoadRequest, useDataOffset, 128);
BMPF_ASSERT_OFFSET(LoadRequest, dataOffset, 156);
BMPF_ASSERT_OFFSET(LoadRequest, loadFlags, 160);
BMPF_ASSERT_OFFSET(LoadRequest, palette, 164);
BMPF_ASSERT_OFFSET(LoadRequest, redMask, 1188);
BMPF_ASSERT_OFFSET(LoadRequest, greenMask, 1192);
BMPF_ASSERT_OFFSET(LoadRequest, blueMask, 1196);
BMPF_ASSERT_OFFSET(LoadRequest, pageNumber, 1452);

BMPF_STATIC_ASSERT(sizeof(SaveRequest) == 1706, "SaveRequest ends after saveRowCallback");
BMPF_ASSERT_OFFSET(SaveRequest, fileName, 0);
BMPF_ASSERT_OFFSET(SaveRequest, bitmap, 4);
BMPF_ASSERT_OFFSET(SaveRequest, bitsPerPixel, 8);
BMPF_ASSERT_OFFSET(SaveRequest, format, 12);
BMPF_ASSERT_OFFSET(SaveRequest, saveFlags, 16);
BMPF_ASSERT_OFFSET(SaveRequest, callbackData1, 20);
BMPF_ASSERT_OFFSET(SaveRequest, callbackData2, 24);
BMPF_ASSERT_OFFSET(SaveRequest, pageOptions, 56);
BMPF_ASSERT_OFFSET(SaveRequest, pageNumber, 64);
BMPF_ASSERT_OFFSET(SaveRequest, saveStartCallback, 1694);
BMPF_ASSERT_OFFSET(SaveRequest, saveEndCallback, 1698);
BMPF_ASSERT_OFFSET(SaveRequest, saveRowCallback, 1702);

BMPF_STATIC_ASSERT(sizeof(KernelCallTable) == 4 * BMPF_CALL_TABLE_SLOTS, "KernelCallTable is 80 bytes");
BMPF_ASSERT_OFFSET(KernelCallTable, maskReceiver, BMPF_SLOT_MASK_RECEIVER);
BMPF_ASSERT_OFFSET(KernelCallTable, maskProvider, BMPF_SLOT_MASK_PROVIDER);

BMPF_STATIC_ASSERT(ROWF_ALWAYS == 0x03 && ROWF_FIRST == 0x04 && ROWF_LAST == 0x08 && ROWF_UNCOMPRESSED == 0x20,
                   "row flag bits as the kernel reads them");

BMPF_STATIC_ASSERT(sizeof(DeletePageRequest) == 8, "DeletePageRequest uses bytes 0 to 7");
BMPF_ASSERT_OFFSET(DeletePageRequest, fileName, 0);
BMPF_ASSERT_OFFSET(DeletePageRequest, pageNumber, 4);

/* The module's exports. DllMain answers 1 for every reason. */
BMPF_EXPORT int32_t BMPF_CALL DllMain(void* module, uint32_t reason, void* reserved);
BMPF_EXPORT int32_t BMPF_CALL fltInfo(InfoRequest* request);
BMPF_EXPORT int32_t BMPF_CALL fltLoad(LoadRequest* request);
BMPF_EXPORT int32_t BMPF_CALL fltSave(SaveRequest* request);
BMPF_EXPORT int32_t BMPF_CALL fltDeletePage(DeletePageRequest* request);

#ifdef __cplusplus
}
#endif

#endif
