// Loads bmpfilter.dll as a host would, checks its export table (entries by
// ordinal and by name, the empty ordinals 2 to 99), then prints fltInfo's
// answers for the files named on the command line, found through ordinal 100.
#include <windows.h>

#include <stdio.h>

#include "support/info_dump.h"

namespace {

struct Export {
  WORD ordinal;
  const char* name;
};

const Export kExports[] = {
    {1, "DllMain"}, {100, "fltInfo"}, {101, "fltLoad"}, {102, "fltSave"}, {103, "fltDeletePage"}};

// Returns the number of problems found in the export table.
int CheckExports(HMODULE module) {
  int problems = 0;
  for (const Export& e : kExports) {
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal));
    FARPROC byName = GetProcAddress(module, e.name);
    if (!byOrdinal || byOrdinal != byName) {
      fprintf(stderr, "export %s: ordinal %u gives %p, name gives %p\n", e.name, e.ordinal,
              reinterpret_cast<void*>(byOrdinal), reinterpret_cast<void*>(byName));
      ++problems;
    }
  }
  for (WORD ordinal = 2; ordinal <= 99; ++ordinal) {
    if (GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) {
      fprintf(stderr, "ordinal %u should be empty\n", ordinal);
      ++problems;
    }
  }
  typedef int32_t(__stdcall * DllMainEntry)(void*, uint32_t, void*);
  DllMainEntry dllMain =
      reinterpret_cast<DllMainEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
  for (uint32_t reason = 0; dllMain && reason <= 3; ++reason) {
    if (dllMain(module, reason, nullptr) != 1) {
      fprintf(stderr, "DllMain answers other than 1 for reason %u\n", reason);
      ++problems;
    }
  }
  return problems;
}

}  // namespace

int main(int argc, char** argv) {
  HMODULE module = LoadLibraryA("bmpfilter.dll");
  if (!module) {
    fprintf(stderr, "cannot load bmpfilter.dll (error %lu)\n", GetLastError());
    return 1;
  }
  const int problems = CheckExports(module);
  auto info =
      reinterpret_cast<bmpf_test::InfoEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(100))));
  if (info) bmpf_test::DumpFiles(info, argc, argv);
  FreeLibrary(module);
  return problems == 0 ? 0 : 1;
}
