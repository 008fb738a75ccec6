#include "icons/icon_presets.h"

namespace bmpf_tool {
namespace {

const std::vector<IconPreset>& Presets() {
  static const std::vector<IconPreset> presets = {
      // A site's favicon.ico: 16 for tabs, 32 for high-density tabs and
      // shortcuts, 48 for Windows' site tiles (the sizes favicon guides and
      // the HTML standard's examples give). Bitmap pages only: PNG pages
      // below 256 are refused by older loaders.
      {"web", {16, 32, 48}, {}},
      // Microsoft's "Construct your Windows app's icon" lists these sizes:
      // the 100% to 400% scalings of 16, 24, 32 and 48, among them 20, 40
      // and 96 that Windows 11 takes at 125% and 150%; the 256 page as PNG,
      // as Windows has read it since Vista.
      {"windows", {16, 20, 24, 30, 32, 36, 40, 48, 60, 64, 72, 80, 96, 256}, {256}},
      // electron-builder's icon documentation asks for at least 256 x 256;
      // the smaller pages are the ones Explorer's views and the taskbar
      // take.
      {"electron", {16, 24, 32, 48, 64, 128, 256}, {256}},
      // Tauri's icon documentation: layers of 16, 24, 32, 48, 64 and 256,
      // the 32 px layer first for the best display in development.
      {"tauri", {32, 16, 24, 48, 64, 256}, {256}},
      // Android's launcher icon, 48 dp at mdpi to xxxhdpi (the Android
      // developer documentation's density table), plus the 512 px icon
      // Google Play asks for.
      {"android", {48, 72, 96, 144, 192, 512}, {}, true},
  };
  return presets;
}

}  // namespace

const IconPreset* FindPreset(const std::string& name) {
  for (const IconPreset& p : Presets()) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

std::string PresetNames() { return "web, windows, electron, tauri or android"; }

const std::vector<AndroidDensity>& AndroidDensities() {
  static const std::vector<AndroidDensity> densities = {
      {"mipmap-mdpi", 48}, {"mipmap-hdpi", 72}, {"mipmap-xhdpi", 96}, {"mipmap-xxhdpi", 144}, {"mipmap-xxxhdpi", 192}};
  return densities;
}

}  // namespace bmpf_tool
