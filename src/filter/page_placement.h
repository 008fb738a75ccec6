// Where a saved page goes in an existing icon or cursor file: the one rule,
// used by the module's saves and by bmpf's own icon writer.
#pragma once

#include <stdint.h>

#include "bmpfilter.h"

namespace bmpf {

// Insert mode: asked for by PAGEOPT_INSERT, or by a page number above 1 when
// no page option says otherwise.
inline bool PageInserts(uint32_t pageOptions, int32_t page) {
  const uint32_t options = pageOptions & (PAGEOPT_REPLACE | PAGEOPT_INSERT);
  return (options & PAGEOPT_INSERT) != 0 || (options == 0 && page > 1);
}

// The entry (from 1) that will describe the new image among `count`. Page 0
// is page 1; no page (any negative number) or one past the end is the last
// page, or one after it when inserting.
inline uint32_t PlacementSlot(int32_t page, uint32_t count, bool insert) {
  if (page == 0) return 1;
  if (page >= 1 && static_cast<uint32_t>(page) <= count) return static_cast<uint32_t>(page);
  return insert ? count + 1 : count;
}

}  // namespace bmpf
