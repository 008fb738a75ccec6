// fltLoad: reads the headers and palette of one page, describes the bitmap
// to the kernel and hands the pixel data to the row reader. Also the path
// for headerless bitmap bits whose description the caller supplies.
#include <limits.h>
#include <string.h>

#include "filter/call_table.h"
#include "kernel/bytes.h"
#include "kernel/file_io.h"
#include "kernel/guards.h"
#include "kernel/kernel.h"
#include "read/headers.h"
#include "read/row_reader.h"

namespace bmpf {
namespace {

constexpr uint32_t kPaletteEntries = 256;
constexpr uint32_t kOtherHeaderBuffer = 64;
constexpr uint32_t kInfoHeaderStart = kFileHeaderSize;
constexpr uint32_t kArrayInfoHeaderStart = kArrayHeaderSize + kFileHeaderSize;

constexpr int32_t kOpenReadBinary = KFILE_BINARY;  // read only, no text translation

enum class HeaderKind { kWindows, kCore, kOther };

// What the headers of the chosen image say: the information header's
// fields, and what the loader adds.
struct ImageHeader : InfoHeaderFields {
  uint16_t signature = 0;
  HeaderKind kind = HeaderKind::kWindows;
  uint32_t headerSize = 0;
  uint32_t paletteStart = 0;  // OS/2 1.x: where the palette begins
  uint32_t pixelOffset = 0;
  bool masksInHeader = false;
  uint32_t masks[3] = {0, 0, 0};
};

// Reads and drops n bytes (the part of a long header past the buffer).
bool SkipBytes(int32_t file, uint32_t n) {
  uint8_t scratch[256];
  while (n > 0) {
    const uint32_t step = n < sizeof scratch ? n : static_cast<uint32_t>(sizeof scratch);
    if (!ReadExactly(file, scratch, step)) return false;
    n -= step;
  }
  return true;
}

// The fields of a 40-byte header (also every icon and cursor image).
void TakeWindowsHeader(const InfoHeaderFields& fields, ImageHeader* out) {
  out->kind = HeaderKind::kWindows;
  out->headerSize = kInfoHeaderSize;
  static_cast<InfoHeaderFields&>(*out) = fields;
}

// Icon or cursor file: the directory, the entry of the chosen page and the
// image's 40-byte header.
int32_t ReadIconHeaders(const LoadRequest* request, int32_t file, ImageHeader* out) {
  uint8_t raw[kIconDirSize];
  IconDirectory dir;
  if (!ReadExactly(file, raw, sizeof raw) || !ParseIconDirectory(raw, &dir)) return BMPF_ERR_BAD_LAYOUT;
  const int32_t page = ClampPage(request->pageNumber, dir.count);

  uint8_t entry[kIconEntrySize];
  if (!SeekTo(file, IconEntryOffset(static_cast<uint32_t>(page)))) return BMPF_ERR_SEEK;
  if (!ReadExactly(file, entry, sizeof entry)) return BMPF_ERR_BAD_LAYOUT;
  const uint32_t imageOffset = LoadLe32(entry + kIconEntryImageOffset);
  if (!SeekTo(file, imageOffset)) return BMPF_ERR_SEEK;

  uint8_t header[kInfoHeaderSize];
  InfoHeaderFields fields;
  if (!ReadExactly(file, header, sizeof header) || !ParseIconImageHeader(header, &fields)) return BMPF_ERR_BAD_LAYOUT;
  TakeWindowsHeader(fields, out);
  uint32_t entries = 0;
  if (out->bitsPerPixel <= 8) {
    entries = 1u << out->bitsPerPixel;
    if (out->colorsUsed != 0 && out->colorsUsed < entries) entries = out->colorsUsed;
  }
  out->pixelOffset = imageOffset + kInfoHeaderSize + kPaletteEntryBytes * entries;
  return BMPF_OK;
}

// An information header of a size other than 12 and 40: the first 64 bytes
// are kept, the rest is read past.
int32_t ReadOtherHeader(int32_t file, uint32_t size, ImageHeader* out) {
  uint8_t h[kOtherHeaderBuffer] = {};
  const uint32_t kept = size < sizeof h ? size : static_cast<uint32_t>(sizeof h);
  if (!ReadExactly(file, h, kept) || !SkipBytes(file, size - kept)) return BMPF_ERR_BAD_LAYOUT;
  if (size < kMinOtherHeaderSize) return BMPF_ERR_BAD_LAYOUT;
  out->kind = HeaderKind::kOther;
  out->headerSize = size;
  static_cast<InfoHeaderFields&>(*out) = ParseInfoHeader(h, size);
  if (size >= kHeaderMasksFrom && size != kOs2V2HeaderSize) {
    out->masksInHeader = true;
    out->masks[0] = LoadLe32(h + kInfoRedMask);
    out->masks[1] = LoadLe32(h + kInfoGreenMask);
    out->masks[2] = LoadLe32(h + kInfoBlueMask);
  }
  return BMPF_OK;
}

// Bitmap or bitmap array: the array header, the file header and the
// information header of the (first) bitmap.
int32_t ReadBitmapHeaders(int32_t file, uint16_t signature, ImageHeader* out) {
  uint8_t fileHeader[kFileHeaderSize];
  uint32_t infoStart = kInfoHeaderStart;
  if (signature == kSignatureBA) {
    uint8_t array[kArrayHeaderSize];
    if (!ReadExactly(file, array, sizeof array) || LoadLe16(array) != kSignatureBA) return BMPF_ERR_BAD_LAYOUT;
    infoStart = kArrayInfoHeaderStart;
  }
  if (!ReadExactly(file, fileHeader, sizeof fileHeader) || LoadLe16(fileHeader) != kSignatureBM) {
    return BMPF_ERR_BAD_LAYOUT;
  }
  out->pixelOffset = LoadLe32(fileHeader + kFileHeaderPixelOffset);

  uint8_t start[kCoreHeaderSize];
  if (!ReadExactly(file, start, sizeof start)) return BMPF_ERR_BAD_LAYOUT;
  const uint32_t size = LoadLe32(start);
  if (size == kCoreHeaderSize) {  // the file now stands at the palette
    out->kind = HeaderKind::kCore;
    out->headerSize = size;
    out->paletteStart = infoStart + kCoreHeaderSize;
    static_cast<InfoHeaderFields&>(*out) = ParseCoreHeader(start);
    return BMPF_OK;
  }
  if (!SeekTo(file, infoStart)) return BMPF_ERR_SEEK;
  if (size == kInfoHeaderSize) {
    uint8_t h[kInfoHeaderSize];
    if (!ReadExactly(file, h, sizeof h)) return BMPF_ERR_BAD_LAYOUT;
    TakeWindowsHeader(ParseInfoHeader(h, kInfoHeaderSize), out);
    return BMPF_OK;
  }
  return ReadOtherHeader(file, size, out);
}

// Entries of an OS/2 1.x palette: 2^depth, unless the pixel offset lies
// inside that many and so says the palette is shorter (the rest stays black).
uint32_t CorePaletteEntries(const ImageHeader& header, uint32_t n) {
  const uint32_t end = header.paletteStart + n * kCorePaletteEntryBytes;
  if (header.pixelOffset > header.paletteStart && header.pixelOffset < end) {
    return (header.pixelOffset - header.paletteStart) / kCorePaletteEntryBytes;
  }
  return n;
}

// Reads the palette that follows the header into the 256-entry table.
int32_t ReadPalette(int32_t file, const ImageHeader& header, uint8_t* table) {
  const uint32_t n = 1u << header.bitsPerPixel;
  uint32_t k = n;
  if (header.kind == HeaderKind::kCore) {
    k = CorePaletteEntries(header, n);
  } else if (header.colorsUsed != 0 && header.colorsUsed < n) {
    k = header.colorsUsed;
  }
  if (header.kind == HeaderKind::kWindows) {
    if (!ReadExactly(file, table, k * kPaletteEntryBytes)) return BMPF_ERR_SHORT_DATA;
    for (uint32_t i = 0; i < n; ++i) table[i * kPaletteEntryBytes + 3] = 0;
    return BMPF_OK;
  }
  if (k == 0) return BMPF_OK;
  const uint32_t entryBytes = header.kind == HeaderKind::kCore ? kCorePaletteEntryBytes : kPaletteEntryBytes;
  KernelBlock raw(k * entryBytes);
  if (!raw.get()) return BMPF_ERR_NO_MEMORY;
  if (!ReadExactly(file, raw.get(), k * entryBytes)) return BMPF_ERR_SHORT_DATA;
  for (uint32_t i = 0; i < k; ++i) memcpy(table + i * kPaletteEntryBytes, raw.get() + i * entryBytes, 3);
  return BMPF_OK;
}

// Checks the bit-field masks of a 16- or 32-bit image. Sets *is565.
int32_t ReadMasks(int32_t file, const ImageHeader& header, bool* is565) {
  uint32_t masks[3];
  if (header.masksInHeader) {
    memcpy(masks, header.masks, sizeof masks);
  } else {
    uint8_t raw[kBitFieldMasksBytes];
    if (!ReadExactly(file, raw, sizeof raw)) return BMPF_ERR_SHORT_DATA;
    for (int i = 0; i < 3; ++i) masks[i] = LoadLe32(raw + 4 * i);
  }
  if (header.bitsPerPixel == 16) {
    const Masks16 kind = ClassifyMasks16(masks[0], masks[1], masks[2]);
    *is565 = kind == Masks16::k565;
    return kind == Masks16::kOther ? BMPF_ERR_BAD_LAYOUT : BMPF_OK;
  }
  if (header.bitsPerPixel == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF) {
    return BMPF_OK;
  }
  return BMPF_ERR_BAD_LAYOUT;
}

// Moves to the pixel data unless the palette or masks already reach past it.
int32_t PositionAtPixels(int32_t file, uint32_t pixelOffset) {
  const int32_t here = KernelFileSeek(file, 0, KSEEK_CUR);
  if (here < 0) return BMPF_ERR_SEEK;
  if (static_cast<uint32_t>(here) < pixelOffset && !SeekTo(file, pixelOffset)) return BMPF_ERR_SEEK;
  return BMPF_OK;
}

bool IsRecordDepth(int32_t bits) { return bits > 0 && IsFileDepth(static_cast<uint32_t>(bits)); }

// True when the row reader decodes this compression code at this depth. At
// 4 and 8 bits every code but 0 selects that depth's run-length decoder; at
// 1, 16, 24 and 32 bits only none, RLE8, RLE4 and bit fields mean rows the
// reader reads, and a load of any other code (JPEG, PNG, alpha bit fields,
// OS/2 RLE24) would deliver rows never read, as if it had succeeded.
bool RowReaderDecodes(uint32_t compression, uint32_t bitsPerPixel) {
  return bitsPerPixel == 4 || bitsPerPixel == 8 || compression <= BMPF_COMPRESSION_BITFIELDS;
}

// The file path: every step from the open to the hand-over to the row reader.
int32_t LoadFromFile(const LoadRequest* request) {
  BitmapRecord* bitmap = request->bitmap;
  const int32_t callerColorOrder = bitmap->colorOrder;
  FetchKernelCallTable();
  uint8_t palette[kPaletteEntries * kPaletteEntryBytes];
  memset(palette, 0, sizeof palette);
  if (!IsRecordDepth(bitmap->bitsPerPixel)) return BMPF_ERR_DEPTH;

  KernelFile file(KernelFileOpen(request->fileName, kOpenReadBinary, KFILE_PERM_READ));
  if (!file.IsOpen()) return BMPF_ERR_OPEN;
  const int32_t f = file.handle();
  uint8_t magic[2];
  if (!ReadExactly(f, magic, sizeof magic)) return BMPF_ERR_BAD_LAYOUT;
  ImageHeader header;
  header.signature = LoadLe16(magic);
  if (header.signature != kSignatureBM && header.signature != kSignatureBA && header.signature != 0) {
    return BMPF_ERR_BAD_LAYOUT;
  }
  if (!SeekTo(f, 0)) return BMPF_ERR_SEEK;

  int32_t rc =
      header.signature == 0 ? ReadIconHeaders(request, f, &header) : ReadBitmapHeaders(f, header.signature, &header);
  if (rc != BMPF_OK) return rc;
  // A negative width, or a height that cannot be negated, is no image.
  if (!IsFileDepth(header.bitsPerPixel) || header.width < 0 || header.height == INT32_MIN) return BMPF_ERR_BAD_LAYOUT;
  const uint32_t height = static_cast<uint32_t>(header.height < 0 ? -header.height : header.height);

  if ((bitmap->flags & 1u) == 0) {
    KernelBitmapInit(bitmap, header.width, static_cast<int32_t>(height), static_cast<int32_t>(header.bitsPerPixel));
  }

  if (!RowReaderDecodes(header.compression, header.bitsPerPixel)) return BMPF_ERR_BAD_LAYOUT;
  bool is565 = false;
  if (header.bitsPerPixel <= 8) {
    rc = ReadPalette(f, header, palette);
  } else if (header.compression == BMPF_COMPRESSION_BITFIELDS) {
    rc = ReadMasks(f, header, &is565);
  }
  if (rc != BMPF_OK) return rc;
  rc = PositionAtPixels(f, header.pixelOffset);
  if (rc != BMPF_OK) return rc;

  bitmap->colorCount = header.bitsPerPixel <= 8 ? 1 << header.bitsPerPixel : 0;
  if (bitmap->colorCount > 0) bitmap->paletteHandle = KernelPaletteCreate(palette, bitmap->colorCount);
  TakeResolution(header.headerSize, header, &bitmap->xResolution, &bitmap->yResolution);
  bitmap->rowOrder = header.height < 0 ? BMPF_ROWS_TOP_FIRST : BMPF_ROWS_BOTTOM_FIRST;
  bitmap->colorOrder =
      callerColorOrder == 0 || callerColorOrder == 1 ? callerColorOrder : (header.bitsPerPixel > 8 ? 1 : 0);

  // The file's own width, also for a record set up wider: its rows are read
  // at their stored length.
  return ReadRows(request, f, static_cast<uint32_t>(header.width), height, header.bitsPerPixel, header.compression,
                  is565, header.signature == 0);
}

// Compression code of a headerless format.
uint32_t HeaderlessCompression(int32_t format) {
  switch (format) {
    case FMT_DIB_RLE4: return BMPF_COMPRESSION_RLE4;
    case FMT_DIB_RLE8: return BMPF_COMPRESSION_RLE8;
    case FMT_DIB_BITFIELDS: return BMPF_COMPRESSION_BITFIELDS;
    default: return BMPF_COMPRESSION_NONE;
  }
}

// Headerless bits: the caller's record describes them, the request says
// where they lie and gives their palette and masks.
int32_t LoadHeaderless(const LoadRequest* request, int32_t format) {
  BitmapRecord* bitmap = request->bitmap;
  const int32_t depth = bitmap->bitsPerPixel;
  uint8_t palette[kPaletteEntries * kPaletteEntryBytes];
  memset(palette, 0, sizeof palette);
  if (depth <= 8) {
    if (request->loadFlags & LOADF_PALETTE) {
      memcpy(palette, request->palette, sizeof palette);
    } else {
      KernelPaletteDefault(palette, depth);
    }
    // The table holds 256 entries: a larger count from the caller's record
    // would have the kernel read past it.
    const int32_t count = bitmap->colorCount < 0 ? 0 : bitmap->colorCount > 256 ? 256 : bitmap->colorCount;
    bitmap->paletteHandle = KernelPaletteCreate(palette, count);
  }

  KernelFile file(KernelFileOpen(request->fileName, kOpenReadBinary, KFILE_PERM_READ));
  if (!file.IsOpen()) return BMPF_ERR_OPEN;
  const uint32_t start = request->useDataOffset ? request->dataOffset : 0;
  // Bits read from anywhere but their offset would be a wrong image.
  if (!SeekTo(file.handle(), start)) return BMPF_ERR_SEEK;

  bool is565 = false;
  if ((request->loadFlags & LOADF_MASKS) && depth == 16) {
    const Masks16 kind = ClassifyMasks16(request->redMask, request->greenMask, request->blueMask);
    if (kind == Masks16::kOther) return BMPF_ERR_BAD_LAYOUT;
    is565 = kind == Masks16::k565;
  }
  const uint32_t height = bitmap->height > 0 ? static_cast<uint32_t>(bitmap->height) : 0;
  // No AND mask follows headerless bits.
  return ReadRows(request, file.handle(), static_cast<uint32_t>(bitmap->width), height, static_cast<uint32_t>(depth),
                  HeaderlessCompression(format), is565, false);
}

bool IsHeaderlessFormat(int32_t format) { return format >= FMT_DIB_RAW && format <= FMT_DIB_BITFIELDS; }

}  // namespace
}  // namespace bmpf

using namespace bmpf;

extern "C" BMPF_EXPORT int32_t BMPF_CALL fltLoad(LoadRequest* request) {
  const int32_t format = request->fileInfo->format;
  if (IsHeaderlessFormat(format)) return LoadHeaderless(request, format);
  return LoadFromFile(request);
}
