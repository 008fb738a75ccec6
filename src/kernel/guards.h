// Guards over what a call takes from the kernel: each gives back exactly
// what it holds when it goes. Declared in the order things are acquired,
// they give them back in the reverse order (file, mask bitmap, then the
// end callback); where another order is wanted, Release() is called by hand.
#pragma once

#include <stdint.h>
#include <string.h>

#include "kernel/kernel.h"

namespace bmpf {

// A file opened by name; closed when the guard goes. A negative handle is
// a failed open and holds nothing.
class KernelFile {
 public:
  explicit KernelFile(int32_t handle) : handle_(handle) {}
  ~KernelFile() { Release(); }
  KernelFile(const KernelFile&) = delete;
  KernelFile& operator=(const KernelFile&) = delete;

  bool IsOpen() const { return handle_ >= 0; }
  int32_t handle() const { return handle_; }
  void Release() {
    if (handle_ >= 0) KernelFileClose(handle_);
    handle_ = -1;
  }

 private:
  int32_t handle_;
};

// A block from KernelMemAlloc; null when the kernel had none.
class KernelBlock {
 public:
  KernelBlock() = default;
  explicit KernelBlock(uint32_t size) : block_(static_cast<uint8_t*>(KernelMemAlloc(size))) {}
  ~KernelBlock() { Release(); }
  KernelBlock(KernelBlock&& other) : block_(other.block_) { other.block_ = nullptr; }
  KernelBlock& operator=(KernelBlock&& other) {
    if (this != &other) {
      Release();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  KernelBlock(const KernelBlock&) = delete;
  KernelBlock& operator=(const KernelBlock&) = delete;

  uint8_t* get() const { return block_; }
  void Release() {
    if (block_) KernelMemFree(block_);
    block_ = nullptr;
  }

 private:
  uint8_t* block_ = nullptr;
};

// A 1-bit mask bitmap: its record from KernelMemAlloc and, as far as set-up
// got, the bitmap's storage and an open access. Release ends the access,
// frees the storage, then the record.
class MaskBitmap {
 public:
  MaskBitmap() = default;
  ~MaskBitmap() { Release(); }
  MaskBitmap(const MaskBitmap&) = delete;
  MaskBitmap& operator=(const MaskBitmap&) = delete;

  // Takes a zeroed record; false when the kernel has no memory.
  bool TakeRecord() {
    record_ = static_cast<BitmapRecord*>(KernelMemAlloc(sizeof(BitmapRecord)));
    if (record_) memset(record_, 0, sizeof(BitmapRecord));
    return record_ != nullptr;
  }
  // The kernel has given the record storage (created or allocated it).
  void HoldStorage() { storage_ = true; }
  void Access() {
    KernelBitmapAccess(record_);
    accessed_ = true;
  }
  void EndAccess() {
    if (accessed_) KernelBitmapEndAccess(record_);
    accessed_ = false;
  }
  void Release() {
    EndAccess();
    if (storage_) KernelBitmapFree(record_);
    storage_ = false;
    if (record_) KernelMemFree(record_);
    record_ = nullptr;
  }
  BitmapRecord* get() const { return record_; }

 private:
  BitmapRecord* record_ = nullptr;
  bool storage_ = false;
  bool accessed_ = false;
};

// One save with the kernel's callbacks: what the start callback hands back,
// and the end callback, called exactly once when the guard goes if Start
// was called (also when the start callback refused).
class SaveSession {
 public:
  explicit SaveSession(SaveRequest* request) : request(request) {}
  ~SaveSession() {
    if (started_) request->saveEndCallback(request->bitmap, &outBitmap, &request->saveFlags, &rowBuffer, &paletteBlock);
  }
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  // Arms the end call, then calls saveStartCallback; its result (1 or more:
  // go on).
  int32_t Start() {
    started_ = true;
    return request->saveStartCallback(request->bitmap, &outBitmap, request->bitsPerPixel, &request->saveFlags,
                                      &rowBuffer, 1, request->callbackData1, request->callbackData2, &paletteBlock);
  }
  // Has saveRowCallback put one source row into the row buffer; its result.
  // saveFlags is read again for every row: the start callback may change it.
  int32_t FetchRow(int32_t row) {
    return request->saveRowCallback(request->bitmap, outBitmap, rowBuffer, row, 1, request->saveFlags,
                                    request->callbackData1, request->callbackData2, paletteBlock);
  }
  // The palette entries in the palette block.
  const uint8_t* Palette() const { return paletteBlock + kPaletteBlockEntriesAt; }

  SaveRequest* const request;
  // Cleared before the start, so that the end callback never sees stale values.
  BitmapRecord* outBitmap = nullptr;
  uint8_t* rowBuffer = nullptr;
  uint8_t* paletteBlock = nullptr;

 private:
  bool started_ = false;
};

}  // namespace bmpf
