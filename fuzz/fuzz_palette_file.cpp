// --palette FILE on any bytes: a palette of 1 to 256 entries of blue, green,
// red, 0, or a refusal in words that leaves no entries.
#include "fuzz_input.h"
#include "pixels/pixel_limit.h"
#include "read/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  // A small limit keeps each run fast; the limit's arithmetic is the same.
  bmpf_tool::SetPixelLimit(uint64_t{1} << 20);
  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(data, size);
  std::vector<uint8_t> entries;
  const std::string error = bmpf_tool::ReadPaletteFile(file.path(), bmpf_tool::Switches{}, &entries);
  if (error.empty()) {
    Require(!entries.empty() && entries.size() <= 4 * 256 && entries.size() % 4 == 0, "1 to 256 entries");
    for (size_t i = 3; i < entries.size(); i += 4) Require(entries[i] == 0, "entries carry no alpha");
  } else {
    Require(entries.empty(), "a refusal leaves no entries");
  }
  return 0;
}
