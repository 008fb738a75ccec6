// The Linux side of the cross-build comparison: fltInfo's answers as text.
#include "support/info_dump.h"

int main(int argc, char** argv) {
  bmpf_test::DumpFiles(fltInfo, argc, argv);
  return 0;
}
