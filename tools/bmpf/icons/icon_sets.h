// Sets of icon files in a folder, as a platform lays them out: a web site's
// favicon, touch icon, app icons and manifest; Android's launcher icons.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "pixels/pad_image.h"
#include "pixels/rgba_image.h"

namespace bmpf_tool {

// Makes the logo as a side x side image (`what` names the file it is for,
// for warnings): drawn from the vector or resampled from the best source.
using LogoMaker = std::function<std::string(uint32_t side, const std::string& what, RgbaImage* out)>;

struct WebSetOptions {
  std::string dir;
  Rgb background;   // of the opaque icons: the touch icon, the maskable one
  std::string svg;  // the bytes of the SVG source, "" when it is none
  bool force = false;   // --force: existing files are replaced
  bool strict = false;  // --strict: a page that loses colours is an error
};

// Writes into `dir` (made when missing): favicon.ico (16, 32, 48),
// icon.svg (a copy of the SVG source, when there is one),
// apple-touch-icon.png (180, opaque, the logo padded), icon-192.png,
// icon-512.png, icon-maskable-512.png (opaque, the logo inside the safe
// circle) and site.webmanifest. Each file appears only when complete; an
// existing one is replaced only with --force, and none is written unless
// all may be. *files gets each file written, *html the lines for a page's
// head. "" or the error, naming the file.
std::string WriteWebSet(const WebSetOptions& options, const LogoMaker& make, std::vector<std::string>* files,
                        std::string* html);

// Writes Android's launcher icons into `dir`: res/mipmap-DENSITY/ic_launcher.png
// for mdpi to xxxhdpi, and play-store-512.png; files as WriteWebSet.
std::string WriteAndroidSet(const std::string& dir, bool force, const LogoMaker& make, std::vector<std::string>* files);

}  // namespace bmpf_tool
