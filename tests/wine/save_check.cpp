// Saves an RLE8 bitmap and a two-page icon through the module with the
// stand-in's save callbacks, into the folder named on the command line, then
// deletes a page of the icon and inserts into it with each file read failing
// in turn, writing each answer to edits.txt. Built for Linux and for
// Windows: the two builds must write the same bytes. On Windows the module
// is loaded as a host loads it, fltSave and fltDeletePage by ordinals 102
// and 103.
#if defined(_WIN32)
#include <windows.h>
#endif
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "imgkernel_host.h"

namespace {

typedef int32_t(BMPF_CALL* SaveEntry)(SaveRequest*);
typedef int32_t(BMPF_CALL* DeleteEntry)(DeletePageRequest*);

SaveEntry g_save = nullptr;
DeleteEntry g_delete = nullptr;

// The module's fltSave and fltDeletePage.
bool FindExports() {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA("bmpfilter.dll");
  if (!module) return false;
  g_save = reinterpret_cast<SaveEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(102))));
  g_delete = reinterpret_cast<DeleteEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(103))));
#else
  g_save = fltSave;
  g_delete = fltDeletePage;
#endif
  return g_save != nullptr && g_delete != nullptr;
}

// A save with the stand-in's callbacks; every other byte of the request 0.
int32_t Save(const std::string& path, BitmapRecord* source, int32_t format, int32_t bits, uint32_t options) {
  SaveRequest r;
  memset(&r, 0, sizeof r);
  r.fileName = path.c_str();
  r.bitmap = source;
  r.bitsPerPixel = bits;
  r.format = format;
  r.pageOptions = options;
  r.pageNumber = -1;
  r.saveStartCallback = HostSaveStart;
  r.saveRowCallback = HostSaveRow;
  r.saveEndCallback = HostSaveEnd;
  return g_save(&r);
}

// An 8-bit bitmap of the stand-in with runs and stretches without runs.
bool MakeIndexed(BitmapRecord* b, int32_t w, int32_t h) {
  memset(b, 0, sizeof *b);
  uint8_t palette[1024];
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = static_cast<uint8_t>(i);
    palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[4 * i + 2] = static_cast<uint8_t>(i * 5);
    palette[4 * i + 3] = 0;
  }
  if (KernelBitmapCreate(b, 1, w, h, 8, 0, palette, BMPF_ROWS_BOTTOM_FIRST, 0, 0) != 1) return false;
  uint8_t* px = HostBitmapPixels(b);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) px[y * b->bytesPerRow + x] = static_cast<uint8_t>(x < w / 2 ? y * 3 : x * 7 + y);
  }
  return true;
}

// A 16 x 16 picture of 12 colours with a transparent corner, as RGBA.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> rgba(16 * 16 * 4);
  for (int i = 0; i < 256; ++i) {
    const int x = i % 16, y = i / 16, c = (x + 3 * y) % 12;
    rgba[4 * i] = static_cast<uint8_t>(c * 20);
    rgba[4 * i + 1] = static_cast<uint8_t>(240 - c * 13);
    rgba[4 * i + 2] = static_cast<uint8_t>(c * c);
    rgba[4 * i + 3] = x < 5 && y < 4 ? 0 : 255;
  }
  return rgba;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// Edits of a copy of `icon` with read n answering 0, then -1, for every
// read the edit makes. A read that fails is never a success: the directory
// reads give -4 and leave the file as it was, later ones -5.
int CheckEditsWithFailingReads(const std::string& icon, const std::string& dir, BitmapRecord* page) {
  const std::vector<uint8_t> original = ReadBytes(icon);
  const std::string copy = dir + "/edited.ico", log = dir + "/edits.txt";
  FILE* out = fopen(log.c_str(), "wb");
  if (!out || original.empty()) return 1;
  int failures = 0;
  for (int kind = 0; kind < 2; ++kind) {
    const auto edit = [&]() {
      if (kind == 1) return Save(copy, page, FMT_ICO, 8, PAGEOPT_INSERT);
      DeletePageRequest r = {copy.c_str(), 1};
      return g_delete(&r);
    };
    HostCounters clean;
    if (!WriteBytes(copy, original)) return 1;
    HostResetCounters();
    if (edit() != 1) ++failures;
    HostGetCounters(&clean);
    for (int32_t answer : {0, -1}) {
      for (int32_t n = 1; n <= clean.reads; ++n) {
        if (!WriteBytes(copy, original)) return 1;
        HostFailRead(n, answer);
        const int32_t rc = edit();
        HostClearFaults();
        const bool unchanged = ReadBytes(copy) == original;
        fprintf(out, "%s, read %d of %d answers %d: %d%s\n", kind ? "insert" : "delete", n, clean.reads, answer, rc,
                unchanged ? ", file unchanged" : "");
        if (!(rc == -5 || (rc == -4 && unchanged))) ++failures;
      }
    }
  }
  remove(copy.c_str());
  return fclose(out) == 0 ? failures : failures + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: save_check DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string rle = dir + "/rle8.bmp", icon = dir + "/pages.ico";
  remove(rle.c_str());
  remove(icon.c_str());
  if (!FindExports()) {
    fprintf(stderr, "cannot find the module's fltSave and fltDeletePage\n");
    return 1;
  }
  int failures = 0;

  BitmapRecord indexed;
  if (!MakeIndexed(&indexed, 37, 11)) return 1;
  if (Save(rle, &indexed, FMT_BMP_RLE, 8, 0) != 1) ++failures;

  const std::vector<uint8_t> rgba = Picture();
  BitmapRecord picture;
  if (HostBitmapFromRgba(&picture, rgba.data(), 16, 16) != 1) return 1;
  if (Save(icon, &picture, FMT_ICO, 4, 0) != 1) ++failures;
  if (Save(icon, &indexed, FMT_ICO, 8, PAGEOPT_INSERT) != 1) ++failures;
  const int editFailures = CheckEditsWithFailingReads(icon, dir, &picture);
  if (editFailures) fprintf(stderr, "%d edits with a failing read did not fail as they should\n", editFailures);
  failures += editFailures;

  KernelBitmapFree(&picture);
  KernelBitmapFree(&indexed);
  if (failures) fprintf(stderr, "%d saves failed\n", failures);
  return failures ? 1 : 0;
}
