// bmpf: identify, convert and edit bitmap, icon and cursor files.
#include <malloc.h>

#include "cli/commands.h"

int main(int argc, char** argv) {
  // Blocks up to 512 KiB (bands, strips, read-ahead) come from the heap and
  // stay there when freed, so that the next file, band or strip reuses the
  // same pages instead of mapping and faulting in new ones: a 32-bit glibc
  // maps such blocks on their own and gives the heap's top back at 128 KiB.
  // Larger images are mapped on their own as before.
  mallopt(M_MMAP_THRESHOLD, 512 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return bmpf_tool::RunCommandLine(argc, argv);
}
