// On-disk layout of the files the save side writes.
#pragma once

#include <stdint.h>

namespace bmpf {

constexpr unsigned kBmFileHeaderSize = 14;
constexpr unsigned kBmTotalSizeAt = 2;
constexpr unsigned kBmPixelOffsetAt = 10;
constexpr unsigned kWinInfoSize = 40;
constexpr unsigned kOs2CoreSize = 12;
constexpr unsigned kOs2V2InfoSize = 64;
constexpr unsigned kRleImageSizeAt = 34;  // image-size field of the 40-byte header, from the file start

// Icon and cursor directory: 6-byte header, then 16-byte entries.
constexpr unsigned kDirHeaderSize = 6;
constexpr unsigned kDirTypeAt = 2;
constexpr unsigned kDirCountAt = 4;
constexpr unsigned kDirEntrySize = 16;
constexpr unsigned kEntryBytesAt = 8;
constexpr unsigned kEntryOffsetAt = 12;
constexpr uint16_t kDirTypeIcon = 1;
constexpr uint16_t kDirTypeCursor = 2;
constexpr uint32_t kMaxDirImages = 0xFFFF;

// File offset of the directory entry of page p, counted from 1.
inline uint32_t DirEntryAt(uint32_t page) { return 16u * page - 10u; }

// Pixels per metre from dots per inch, rounded to the nearest whole number.
inline uint32_t PixelsPerMetre(int32_t dpi) { return (static_cast<uint32_t>(dpi) * 10000u + 127u) / 254u; }

}  // namespace bmpf
