// The pixel data of a PNG as one zlib stream made in strips of rows on
// several threads: each strip is filtered and deflated on its own, primed
// with the last 32 KB of the filtered bytes before it and ended with a sync
// flush (the last one with the stream's end), so that the strips' deflate
// output joined in order is one stream; their Adler-32 checksums are
// combined into the stream's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "png/row_filters.h"
#include "png/strip_packer.h"

namespace png_codec {

// What the rows are and how they are packed.
struct StripLayout {
  size_t rowBytes = 0;  // one row, without its filter byte
  size_t bpp = 1;       // bytes of one pixel, at least 1
  uint32_t height = 0;  // rows in all
  PngFilterChoice filter = PngFilterChoice::kAdaptive;
  bool swapRedBlue = false;  // see FilterPngRow
  int level = 6;             // zlib's compression level, 0 to 9
  int threads = 1;           // threads that deflate, 1 or more
};

// Rows of filtered bytes in each strip (at least one row).
uint32_t StripRows(size_t rowBytes);

// Threads to use when asked for `requested` (0: every core this process may
// run on).
int PngThreads(int requested);

class StripDeflater {
 public:
  // Takes each piece of the zlib stream in order; false stops the stream
  // (a write failed).
  using Sink = std::function<bool(const uint8_t* head, size_t headSize, const uint8_t* data, size_t size,
                                  const uint8_t* tail, size_t tailSize)>;

  StripDeflater();
  ~StripDeflater();
  StripDeflater(const StripDeflater&) = delete;
  StripDeflater& operator=(const StripDeflater&) = delete;

  // Sets up the strips and their threads; "" or why not.
  std::string Start(const StripLayout& layout, Sink sink);
  // The room for the next row (layout.rowBytes, with kPngFilterMargin zero
  // bytes before it), valid until Commit.
  uint8_t* NextRow() { return current_->Row(current_->rows + 1); }
  // Takes the row written into NextRow(); a full strip goes to a thread and
  // finished strips to the sink. "" or why the stream stopped.
  std::string Commit();
  // After the last row: waits for every strip and hands the rest of the
  // stream to the sink; "" or why not.
  std::string Finish();

 private:
  struct Strip {
    uint64_t index = 0;
    uint32_t rows = 0;
    bool last = false;
    std::vector<uint8_t> raw;  // slot 0 the row above the strip, then its rows
    size_t slotBytes = 0;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> dictionary;  // the filtered bytes before the strip, at most 32 KB
    bool dictionaryReady = false;
    std::vector<uint8_t> packed;
    size_t packedSize = 0;
    uint32_t adler = 1;
    Strip* next = nullptr;  // the strip after, which takes its dictionary from this one
    bool done = false;
    std::string error;
    uint8_t* Row(uint32_t slot) { return raw.data() + slot * slotBytes + kPngFilterMargin; }
  };
  std::unique_ptr<Strip> NewStrip();
  std::string Submit();
  void Work();
  void Process(Strip* s, StripPacker* packer);
  void FilterStrip(Strip* s);
  std::string WriteDone(bool wait);
  std::string WriteStrip(Strip* s);
  void Stop();

  StripLayout layout_;
  Sink sink_;
  uint32_t stripRows_ = 1;
  uint64_t nextIndex_ = 0;
  uint32_t rowsTaken_ = 0;
  uint32_t adler_ = 1;
  std::string error_;
  std::unique_ptr<Strip> current_;
  std::unique_ptr<StripPacker> inline_;          // the packer when no threads run
  std::deque<std::unique_ptr<Strip>> inFlight_;  // submitted, in stream order
  std::vector<std::unique_ptr<Strip>> spare_;
  size_t maxInFlight_ = 1;

  std::mutex mutex_;
  std::condition_variable workReady_, stripReady_;
  std::deque<Strip*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace png_codec
