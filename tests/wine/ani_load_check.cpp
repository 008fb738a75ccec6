// Loads animated cursors with the Windows cursor loader (LoadImage from
// file, at SIZE pixels) and steps through each as Windows animates it
// (GetCursorFrameInfo): for every step its rate, the frame's hot spot and
// size, and the frame's first opaque pixel, red, green, blue, which names
// the frame in the tests.
//
//   ani_load_check SIZE FILE...
//
// Prints for each file "file NAME", then "refused" when Windows does not
// load it, else "steps N" and per step
// "step I rate R hot X Y size W H rgb RRGGBB".
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <vector>

namespace {

// user32's stepper of animated cursors: the cursor of step `step`, its
// rate in jiffies and the cursor's step count.
typedef HCURSOR(WINAPI* FrameInfoCall)(HCURSOR cursor, DWORD reserved, DWORD step, DWORD* rate, DWORD* steps);

// The first pixel of the colour bitmap whose alpha, or mask, shows it; 0 when none does.
unsigned FirstShownPixel(const ICONINFO& info, int width, int height) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<BYTE> colour(static_cast<size_t>(width) * height * 4), mask(colour.size());
  HDC dc = GetDC(nullptr);
  const bool read = GetDIBits(dc, info.hbmColor, 0, height, colour.data(), &bmi, DIB_RGB_COLORS) == height &&
                    GetDIBits(dc, info.hbmMask, 0, height, mask.data(), &bmi, DIB_RGB_COLORS) == height;
  ReleaseDC(nullptr, dc);
  if (!read) return 0;
  bool alpha = false;
  for (size_t i = 3; i < colour.size(); i += 4) alpha = alpha || colour[i] != 0;
  for (size_t i = 0; i < colour.size(); i += 4) {
    if (alpha ? colour[i + 3] == 255 : mask[i] == 0) return colour[i + 2] << 16 | colour[i + 1] << 8 | colour[i];
  }
  return 0;
}

// Prints what the loader makes of one file.
void Report(const char* path, int size, FrameInfoCall frameInfo) {
  printf("file %s\n", path);
  HCURSOR cursor = static_cast<HCURSOR>(LoadImageA(nullptr, path, IMAGE_CURSOR, size, size, LR_LOADFROMFILE));
  if (!cursor) {
    printf("refused\n");
    return;
  }
  DWORD rate = 0, steps = 0;
  frameInfo(cursor, 0, 0, &rate, &steps);
  printf("steps %lu\n", static_cast<unsigned long>(steps));
  for (DWORD i = 0; i < steps; ++i) {
    HCURSOR frame = frameInfo(cursor, 0, i, &rate, &steps);
    ICONINFO info = {};
    BITMAP bm = {};
    if (!frame || !GetIconInfo(frame, &info) ||
        !GetObject(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm)) {
      printf("step %lu unreadable\n", static_cast<unsigned long>(i + 1));
      continue;
    }
    const int height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    printf("step %lu rate %lu hot %lu %lu size %d %d rgb %06X\n", static_cast<unsigned long>(i + 1),
           static_cast<unsigned long>(rate), info.xHotspot, info.yHotspot, static_cast<int>(bm.bmWidth), height,
           info.hbmColor ? FirstShownPixel(info, bm.bmWidth, height) : 0);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  DestroyCursor(cursor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: ani_load_check SIZE FILE...\n");
    return 2;
  }
  const FrameInfoCall frameInfo = reinterpret_cast<FrameInfoCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetCursorFrameInfo")));
  if (!frameInfo) {
    fprintf(stderr, "user32 has no GetCursorFrameInfo\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) Report(argv[i], atoi(argv[1]), frameInfo);
  return 0;
}
