// Inputs that cannot be read by name and seeked in, as the module reads
// files: "-" (standard input) and pipes or devices (a FIFO, /dev/stdin,
// <(...)) are read once into a temporary file that has no name, so that
// nothing of it stays however bmpf ends. Only an input whose first bytes
// can begin a file bmpf reads is copied, and never past CopyLimit().
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// The most bytes copied of a pipe or device: the largest file that can
// hold an image within the pixel limit (--max-pixels), at most 4 GiB - 1
// (bitmap and icon files state their sizes in 32 bits).
uint64_t CopyLimit();

// The file to read for the input `name`: `name` itself, or for "-" and any
// input that is not a regular file or folder, its copy (through the copy's
// descriptor). "" with the reason in *error when it is not copied.
std::string InputPath(const std::string& name, std::string* error);

// How messages name an input: "standard input" for "-".
std::string InputName(const std::string& name);

}  // namespace bmpf_tool
