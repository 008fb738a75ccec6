/*
 * Keeps the process-wide counters and armed faults, and the C functions with which tests read,
 * reset and arm them. Each counter is loaded or stored by itself, so a snapshot taken while other
 * threads work can mix moments.
 */
#include "host_state.h"

namespace imgk {

Counters& GlobalCounters() {
  static Counters counters;
  return counters;
}

// Armed with 3, a countdown lets two calls pass, hits the third and then stays at 0.
FaultCountdown g_allocation_fault, g_short_write_fault, g_seek_fault, g_read_fault, g_os_write_fault;

std::atomic<uint32_t>& RefusedBlockSize() {
  static std::atomic<uint32_t> size{0};
  return size;
}

int32_t& ReadFaultAnswer() {
  static int32_t answer = 0;
  return answer;
}

}  // namespace imgk

using namespace imgk;

extern "C" {

IMGK_API void HostGetCounters(HostCounters* out) {
  Counters& c = GlobalCounters();
  out->openFiles = c.openFiles;
  out->liveBlocks = c.liveBlocks;
  out->liveBitmaps = c.liveBitmaps;
  out->livePalettes = c.livePalettes;
  out->opens = c.opens;
  out->closes = c.closes;
  out->reads = c.reads;
  out->writes = c.writes + OpenFileWrites(false);
  out->seeks = c.seeks;
  out->allocations = c.allocations;
  out->callTableFills = c.callTableFills;
  out->osWrites = c.osWrites;
}

IMGK_API void HostResetCounters(void) {
  Counters& c = GlobalCounters();
  // Open files hold write counts of their own, which the next total would add again if only the
  // global one were zeroed.
  OpenFileWrites(true);
  c.opens = c.closes = c.reads = c.writes = c.seeks = c.allocations = c.callTableFills = c.osWrites = 0;
}

IMGK_API void HostFailAllocation(int32_t n) { AllocationFault().Arm(n); }
IMGK_API void HostFailAllocationsOfSize(uint32_t size) { RefusedBlockSize().store(size); }
IMGK_API void HostShortWrite(int32_t n) { ShortWriteFault().Arm(n); }
IMGK_API void HostFailSeek(int32_t n) { SeekFault().Arm(n); }
IMGK_API void HostFailRead(int32_t n, int32_t answer) {
  // Set before arming, so that the read that is hit finds this answer, not an earlier one.
  ReadFaultAnswer() = answer;
  ReadFault().Arm(n);
}
IMGK_API void HostFailOsWrite(int32_t n) { OsWriteFault().Arm(n); }

IMGK_API void HostClearFaults(void) {
  AllocationFault().Arm(0);
  RefusedBlockSize().store(0);
  ShortWriteFault().Arm(0);
  SeekFault().Arm(0);
  ReadFault().Arm(0);
  OsWriteFault().Arm(0);
}

}  // extern "C"
