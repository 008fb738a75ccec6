// Loads an icon or cursor file with the Windows icon loader (LoadImage from
// file) at each size named on the command line and reports what Windows
// made of it: the bitmap's size, the cursor's hot spot, and the pixels as
// Windows draws them (alpha from a 32-bit page, else from the AND mask).
//
//   icon_load_check FILE icon|cursor SIZE...
//
// For every size it prints "SIZE WIDTH HEIGHT HOTX HOTY" and writes the
// pixels, top row first, 4 bytes red, green, blue, alpha, to FILE-SIZE.rgba,
// and the icon as DrawIconEx draws it over white and over black, 3 bytes
// red, green, blue, to FILE-SIZE-over-white.rgb and FILE-SIZE-over-black.rgb.
// Exit status 1 when a size cannot be loaded.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The pixels of a bitmap as 32-bit blue, green, red, alpha, top row first.
std::vector<BYTE> ReadPixels(HBITMAP bitmap, int width, int height) {
  std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (rows != height) pixels.clear();
  return pixels;
}

// Red, green, blue, alpha as Windows draws the icon: a colour bitmap with
// any alpha carries its own; otherwise the AND mask says what is shown.
std::vector<BYTE> AsDrawn(const std::vector<BYTE>& colour, const std::vector<BYTE>& mask) {
  bool hasAlpha = false;
  for (size_t i = 3; i < colour.size(); i += 4) hasAlpha = hasAlpha || colour[i] != 0;
  std::vector<BYTE> rgba(colour.size());
  for (size_t i = 0; i < colour.size(); i += 4) {
    rgba[i] = colour[i + 2];
    rgba[i + 1] = colour[i + 1];
    rgba[i + 2] = colour[i];
    rgba[i + 3] = hasAlpha ? colour[i + 3] : (mask[i] ? 0 : 255);
  }
  return rgba;
}

// Red, green, blue of the icon drawn at width x height over a background
// of one colour, as Windows puts it on a screen: the AND mask over the
// background, then the colour bitmap XOR (or an alpha page blended).
std::vector<BYTE> DrawnOver(HICON icon, int width, int height, BYTE background) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<BYTE> rgb;
  if (dc && target && bits) {
    const size_t pixels = static_cast<size_t>(width) * height;
    memset(bits, background, pixels * 4);
    HGDIOBJ old = SelectObject(dc, target);
    if (DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL)) {
      GdiFlush();
      const BYTE* bgra = static_cast<const BYTE*>(bits);
      for (size_t i = 0; i < pixels; ++i) {
        rgb.push_back(bgra[4 * i + 2]);
        rgb.push_back(bgra[4 * i + 1]);
        rgb.push_back(bgra[4 * i]);
      }
    }
    SelectObject(dc, old);
  }
  if (target) DeleteObject(target);
  if (dc) DeleteDC(dc);
  return rgb;
}

// Writes the bytes to the file; false when it could not.
bool WriteBytes(const std::string& name, const std::vector<BYTE>& bytes) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}

bool Report(const char* path, bool cursor, int size) {
  HANDLE image = LoadImageA(nullptr, path, cursor ? IMAGE_CURSOR : IMAGE_ICON, size, size, LR_LOADFROMFILE);
  if (!image) {
    fprintf(stderr, "%s: LoadImage at %d failed (error %lu)\n", path, size, GetLastError());
    return false;
  }
  ICONINFO icon = {};
  bool ok = GetIconInfo(static_cast<HICON>(image), &icon) != 0;
  BITMAP colour = {};
  ok = ok && icon.hbmColor && GetObjectA(icon.hbmColor, sizeof colour, &colour) != 0;
  if (ok) {
    const std::vector<BYTE> pixels = ReadPixels(icon.hbmColor, colour.bmWidth, colour.bmHeight);
    const std::vector<BYTE> mask = ReadPixels(icon.hbmMask, colour.bmWidth, colour.bmHeight);
    ok = !pixels.empty() && mask.size() == pixels.size();
    const std::string out = std::string(path) + "-" + std::to_string(size);
    ok = ok && WriteBytes(out + ".rgba", AsDrawn(pixels, mask));
    for (const BYTE background : {BYTE{255}, BYTE{0}}) {
      const std::vector<BYTE> drawn = DrawnOver(static_cast<HICON>(image), colour.bmWidth, colour.bmHeight, background);
      ok = ok && !drawn.empty() && WriteBytes(out + (background ? "-over-white.rgb" : "-over-black.rgb"), drawn);
    }
    printf("%d %ld %ld %lu %lu\n", size, colour.bmWidth, colour.bmHeight, icon.xHotspot, icon.yHotspot);
  }
  if (!ok) fprintf(stderr, "%s: the icon loaded at %d has no readable bitmaps\n", path, size);
  if (icon.hbmColor) DeleteObject(icon.hbmColor);
  if (icon.hbmMask) DeleteObject(icon.hbmMask);
  if (cursor) {
    DestroyCursor(static_cast<HCURSOR>(image));
  } else {
    DestroyIcon(static_cast<HICON>(image));
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: icon_load_check FILE icon|cursor SIZE...\n");
    return 2;
  }
  const bool cursor = std::string(argv[2]) == "cursor";
  bool ok = true;
  for (int i = 3; i < argc; ++i) ok = Report(argv[1], cursor, atoi(argv[i])) && ok;
  return ok ? 0 : 1;
}
