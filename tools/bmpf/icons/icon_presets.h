// The icon files each platform asks for: its sizes, in the order its pages
// should stand, and which of them are stored as PNG.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace bmpf_tool {

struct IconPreset {
  const char* name;
  std::vector<uint32_t> sizes;     // page order
  std::vector<uint32_t> pngSizes;  // the pages stored as PNG
  // Written as PNG files in a folder (Android's launcher densities), not
  // as pages of one icon file.
  bool folder = false;
};

// The preset called `name`, or null.
const IconPreset* FindPreset(const std::string& name);

// "web, windows, electron, tauri or android".
std::string PresetNames();

// Android's launcher icon of a density: the folder under res/ and its side.
struct AndroidDensity {
  const char* folder;
  uint32_t side;
};
const std::vector<AndroidDensity>& AndroidDensities();

}  // namespace bmpf_tool
