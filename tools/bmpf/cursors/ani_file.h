// The tool's one reader of animated cursors (.ani): the header, the steps
// with their frames and rates, the title and author, and every frame as an
// icon or cursor file whose pages the icon directory reader describes.
// Read as leniently as the Windows loader reads real files; what it
// refuses, it refuses in words.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/byte_source.h"
#include "read/icon_directory.h"

namespace bmpf_tool {

// Limits that keep a description's memory bounded whatever a header claims.
constexpr uint32_t kMaxAniFrames = 4096, kMaxAniSteps = 65536, kMaxAniPages = 65536;
constexpr uint32_t kMaxAniText = 4096;  // bytes kept of a title or author

struct AniFrame {
  uint64_t offset = 0, bytes = 0;  // the icon chunk's data in the file
  IconDirectory directory;         // its pages, read from those bytes alone
};

struct AniStep {
  uint32_t frame = 0;  // from 0
  uint32_t rate = 0;   // jiffies
};

struct AnimatedCursor {
  bool present = false;  // the file is a RIFF of form ACON
  std::string fault;     // "" when it reads, else why not, in words
  std::string title, author;
  // The anih header as stored.
  uint32_t headerFrames = 0, headerSteps = 0, width = 0, height = 0, bitCount = 0, planes = 0;
  uint32_t defaultRate = 0, flags = 0;
  bool rateChunk = false, sequenceChunk = false;  // the file has them
  std::vector<AniFrame> frames;
  std::vector<AniStep> steps;  // in the order they are shown
  // What the file gets wrong and is read anyway, in words.
  std::vector<std::string> accepted;
};

// True when the bytes begin as an animated cursor does ("RIFF", size, "ACON").
bool HasAniSignature(const uint8_t* head, size_t size);

// Reads the animated cursor in `file`. present is false for any other
// file; fault says why one is refused. Time and memory grow with the
// chunks and frames the file holds, within the limits above.
AnimatedCursor ReadAnimatedCursor(const ByteSource& file);

// "1 frame", "3 frames".
std::string FrameCount(size_t frames);

// A step's delay in whole milliseconds, the fraction dropped (as
// gdk-pixbuf's loader gives it: 1 jiffy is 16 ms).
uint64_t RateMilliseconds(uint32_t jiffies);

// The pages of one frame: its size is from the directory entry (0 there
// is 256) or a PNG page's own header, its depth from the image.
uint32_t PageWidth(const IconEntry& entry);
uint32_t PageHeight(const IconEntry& entry);
uint32_t PageBits(const IconEntry& entry);

}  // namespace bmpf_tool
