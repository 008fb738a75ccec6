// Inputs that cannot be read by name and seeked in, as the module reads
// files: "-" (standard input) and pipes or devices (a FIFO, /dev/stdin,
// <(...)) are read once into a temporary file.
#pragma once

#include <string>

namespace bmpf_tool {

// The file to read for the input `name`: `name` itself, or for "-" and any
// input that is not a regular file or folder, a temporary copy of it
// (removed at exit). "" with the reason in *error when it cannot be copied.
std::string InputPath(const std::string& name, std::string* error);

// How messages name an input: "standard input" for "-".
std::string InputName(const std::string& name);

}  // namespace bmpf_tool
