// The library entry routine: nothing to set up or tear down.
#include "bmpfilter.h"

extern "C" BMPF_EXPORT int32_t BMPF_CALL DllMain(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) {
  return 1;
}
