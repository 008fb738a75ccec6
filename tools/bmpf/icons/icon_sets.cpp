#include "icons/icon_sets.h"

#include <stdio.h>

#include <utility>

#include "batch/batch.h"
#include "files/new_output.h"
#include "icons/icon_file.h"
#include "icons/icon_output.h"
#include "icons/icon_presets.h"
#include "report/messages.h"
#include "save/png_from_image.h"

namespace bmpf_tool {
namespace {

constexpr uint32_t kTouchSide = 180;  // the size Apple's touch icons take on current devices
// iOS rounds the touch icon's corners: the logo keeps a ninth of the side
// clear on each edge.
constexpr uint32_t kTouchLogo = kTouchSide * 7 / 9;
constexpr uint32_t kMaskableSide = 512;
// A maskable icon may be cut to any shape that holds the circle of 40% of
// its side about its centre; the logo's square stands inside that circle
// (its side 0.4 * sqrt(2) of the icon's).
constexpr uint32_t kMaskableLogo = 289;

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// "" when every file may be written: none exists, or --force was given.
std::string CheckReplaced(const std::vector<std::string>& paths, bool force) {
  for (const std::string& path : paths) {
    if (!force && ReplacesFile(path)) return Error{path, "exists (give --force to replace it)"}.Text();
    const std::string error = CheckWritable(path);
    if (!error.empty()) return Error{path, error}.Text();
  }
  return "";
}

// Writes `bytes` as the file `path`; "" or the error, naming it.
std::string WriteBytes(const std::string& path, const std::string& bytes) {
  const std::string error = WriteNewFile(path, [&](const std::string& work) -> std::string {
    FILE* f = fopen(work.c_str(), "wb");
    if (!f) return "cannot write it";
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written ? "" : "cannot write it";
  });
  return error.empty() ? "" : Error{path, error}.Text();
}

// Writes the logo at side x side as the PNG `path`.
std::string WriteLogoPng(const std::string& path, uint32_t side, const LogoMaker& make) {
  RgbaImage image;
  std::string error = make(side, path, &image);
  if (!error.empty()) return error;
  error = WriteNewFile(path, [&](const std::string& work) { return WritePngRgba(work, image); });
  return error.empty() ? "" : Error{path, error}.Text();
}

// Writes the logo at logoSide, centred on an opaque side x side square.
std::string WritePaddedPng(const std::string& path, uint32_t side, uint32_t logoSide, Rgb background,
                           const LogoMaker& make) {
  RgbaImage logo;
  std::string error = make(logoSide, path, &logo);
  if (!error.empty()) return error;
  const RgbaImage padded = PadOnBackground(logo, side, background);
  error = WriteNewFile(path, [&](const std::string& work) { return WritePngRgba(work, padded); });
  return error.empty() ? "" : Error{path, error}.Text();
}

// Writes favicon.ico: the web preset's pages, in its order, encoded one by
// one and laid out in one pass.
std::string WriteFavicon(const std::string& path, bool strict, const LogoMaker& make) {
  const IconPreset& web = *FindPreset("web");
  std::string failed;
  const std::string error = WriteNewFile(path, [&](const std::string& work) -> std::string {
    std::vector<NewIconPage> pages;
    for (const uint32_t side : web.sizes) {
      RgbaImage image;
      failed = make(side, path, &image);
      if (!failed.empty()) return failed;
      IconPageOptions options;
      options.png = PngStorage::kNever;
      options.strict = strict;
      NewIconPage page;
      WrittenPage written;
      const std::string encoded = EncodeNewIconPage(work, FMT_ICO, image, options, &page, &written);
      if (!encoded.empty()) return encoded;
      pages.push_back(std::move(page));
    }
    return WriteIconFile(work, kIconTypeIcon, pages);
  });
  if (error.empty()) return "";
  return failed.empty() ? Error{path, error}.Text() : failed;
}

const char kManifest[] =
    "{\n"
    "  \"icons\": [\n"
    "    {\"src\": \"icon-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\"},\n"
    "    {\"src\": \"icon-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\"},\n"
    "    {\"src\": \"icon-maskable-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\", \"purpose\": "
    "\"maskable\"}\n"
    "  ]\n"
    "}\n";

// The lines for a page's head. favicon.ico says 32x32 so that a browser
// that reads SVG icons takes icon.svg (Chromium otherwise prefers the ICO).
std::string HeadLines(bool svg) {
  std::string html = "<link rel=\"icon\" href=\"/favicon.ico\" sizes=\"32x32\">\n";
  if (svg) html += "<link rel=\"icon\" href=\"/icon.svg\" type=\"image/svg+xml\">\n";
  html += "<link rel=\"apple-touch-icon\" href=\"/apple-touch-icon.png\">\n";
  html += "<link rel=\"manifest\" href=\"/site.webmanifest\">\n";
  return html;
}

}  // namespace

std::string WriteWebSet(const WebSetOptions& options, const LogoMaker& make, std::vector<std::string>* files,
                        std::string* html) {
  const std::string& dir = options.dir;
  std::vector<std::string> names = {"favicon.ico",  "apple-touch-icon.png",  "icon-192.png",
                                    "icon-512.png", "icon-maskable-512.png", "site.webmanifest"};
  if (!options.svg.empty()) names.insert(names.begin() + 1, "icon.svg");
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(Join(dir, name));
  std::string error = MakeFolders(dir);
  if (!error.empty()) return Error{dir, error}.Text();
  error = CheckReplaced(paths, options.force);
  if (!error.empty()) return error;
  const auto done = [&](const std::string& name) { files->push_back(Join(dir, name)); };
  error = WriteFavicon(Join(dir, "favicon.ico"), options.strict, make);
  if (!error.empty()) return error;
  done("favicon.ico");
  if (!options.svg.empty()) {
    error = WriteBytes(Join(dir, "icon.svg"), options.svg);
    if (!error.empty()) return error;
    done("icon.svg");
  }
  error = WritePaddedPng(Join(dir, "apple-touch-icon.png"), kTouchSide, kTouchLogo, options.background, make);
  if (!error.empty()) return error;
  done("apple-touch-icon.png");
  for (const uint32_t side : {192u, 512u}) {
    const std::string name = "icon-" + std::to_string(side) + ".png";
    error = WriteLogoPng(Join(dir, name), side, make);
    if (!error.empty()) return error;
    done(name);
  }
  error = WritePaddedPng(Join(dir, "icon-maskable-512.png"), kMaskableSide, kMaskableLogo, options.background, make);
  if (!error.empty()) return error;
  done("icon-maskable-512.png");
  error = WriteBytes(Join(dir, "site.webmanifest"), kManifest);
  if (!error.empty()) return error;
  done("site.webmanifest");
  *html = HeadLines(!options.svg.empty());
  return "";
}

std::string WriteAndroidSet(const std::string& dir, bool force, const LogoMaker& make,
                            std::vector<std::string>* files) {
  std::vector<std::pair<std::string, uint32_t>> outputs;
  for (const AndroidDensity& d : AndroidDensities()) {
    outputs.emplace_back(Join(Join(Join(dir, "res"), d.folder), "ic_launcher.png"), d.side);
  }
  outputs.emplace_back(Join(dir, "play-store-512.png"), 512);
  std::vector<std::string> paths;
  for (const auto& o : outputs) paths.push_back(o.first);
  std::string error = MakeFolders(dir);
  if (!error.empty()) return Error{dir, error}.Text();
  for (const AndroidDensity& d : AndroidDensities()) {
    const std::string folder = Join(Join(dir, "res"), d.folder);
    error = MakeFolders(folder);
    if (!error.empty()) return Error{folder, error}.Text();
  }
  error = CheckReplaced(paths, force);
  if (!error.empty()) return error;
  for (const auto& o : outputs) {
    error = WriteLogoPng(o.first, o.second, make);
    if (!error.empty()) return error;
    files->push_back(o.first);
  }
  return "";
}

}  // namespace bmpf_tool
