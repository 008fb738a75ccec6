// Counters and fault injection shared by the stand-in's operations.
#pragma once

#include <atomic>

#include "imgkernel_host.h"

namespace imgk {

struct Counters {
  std::atomic<int32_t> openFiles{0}, liveBlocks{0}, liveBitmaps{0}, livePalettes{0};
  std::atomic<int32_t> opens{0}, closes{0}, reads{0}, writes{0}, seeks{0}, allocations{0}, callTableFills{0};
  std::atomic<int32_t> osWrites{0};
};

Counters& GlobalCounters();

// A fault armed to hit the nth call from now.
class FaultCountdown {
 public:
  void Arm(int32_t n) { remaining_.store(n); }
  // True when this call is the one to fail.
  bool Hit() {
    int32_t n = remaining_.load();
    while (n > 0) {
      if (remaining_.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
  }

 private:
  std::atomic<int32_t> remaining_{0};
};

// Records a file call in the journal when it is recording; returns result.
// The flag is read first so that file calls cost no lock while it is off.
extern std::atomic<bool> g_journal_recording;
void JournalFileEvent(int32_t op, int32_t handle, int32_t a, int32_t b, int32_t result);
inline int32_t Journaled(int32_t op, int32_t handle, int32_t a, int32_t b, int32_t result) {
  if (g_journal_recording.load(std::memory_order_relaxed)) JournalFileEvent(op, handle, a, b, result);
  return result;
}

// The faults, constant-initialised, so that checking one costs a load.
extern FaultCountdown g_allocation_fault, g_short_write_fault, g_seek_fault, g_read_fault, g_os_write_fault;
inline FaultCountdown& AllocationFault() { return g_allocation_fault; }
inline FaultCountdown& ShortWriteFault() { return g_short_write_fault; }
inline FaultCountdown& SeekFault() { return g_seek_fault; }
inline FaultCountdown& ReadFault() { return g_read_fault; }
inline FaultCountdown& OsWriteFault() { return g_os_write_fault; }
// Blocks of this size are refused (0: none).
std::atomic<uint32_t>& RefusedBlockSize();
int32_t& ReadFaultAnswer();  // what a read hit by ReadFault answers

// KernelFileWrite calls on files still open (their own counts, which join
// the global one at close); with reset, those counts are set to 0.
int32_t OpenFileWrites(bool reset);

}  // namespace imgk
