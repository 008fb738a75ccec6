// PNG output for the commands that write images.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// Writes top-row-first RGBA (width x height x 4 bytes) as an 8-bit RGBA PNG.
// Returns "" on success, else what went wrong.
std::string WritePngRgba(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height);

}  // namespace bmpf_tool
