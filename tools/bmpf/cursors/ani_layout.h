// The layout of an animated cursor (.ani), named once for its reader and
// writer: a RIFF file of form ACON whose chunks are an optional LIST INFO
// (INAM title, IART author), the anih header, optional rate and seq
// tables of one 32-bit entry per step, and LIST fram holding one icon
// chunk per frame, each a whole .ico or .cur file. A chunk is a 4-byte id,
// a 32-bit size and its data, padded to an even size.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace bmpf_tool {
namespace ani_layout {

constexpr size_t kChunkHeader = 8;   // id, size
constexpr size_t kRiffHeader = 12;   // "RIFF", size of all after it, "ACON"
constexpr size_t kFormAt = 8;        // "ACON" in the RIFF header
constexpr size_t kListTypeSize = 4;  // "INFO" or "fram" after a LIST's size

// The anih chunk: nine 32-bit fields.
constexpr size_t kHeaderSize = 36;
constexpr size_t kHeaderSizeAt = 0, kFramesAt = 4, kStepsAt = 8, kWidthAt = 12, kHeightAt = 16, kBitCountAt = 20,
                 kPlanesAt = 24, kRateAt = 28, kFlagsAt = 32;
// anih flags: frames are icon or cursor files (not raw bitmaps); a seq
// chunk orders the steps.
constexpr uint32_t kFlagIcon = 1, kFlagSequence = 2;

// A rate is in jiffies, sixtieths of a second.
constexpr uint32_t kJiffiesPerSecond = 60;

// Chunk ids as they stand in the file.
constexpr char kRiff[] = "RIFF", kAcon[] = "ACON", kList[] = "LIST", kInfo[] = "INFO", kFram[] = "fram",
               kAnih[] = "anih", kRate[] = "rate", kSeq[] = "seq ", kIcon[] = "icon", kTitle[] = "INAM",
               kAuthor[] = "IART";

}  // namespace ani_layout
}  // namespace bmpf_tool
