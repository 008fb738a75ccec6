// An icon or cursor file laid out anew without its dead bytes: the image
// bytes no entry points at (left by page replacement and deletion) and the
// gaps between images.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace bmpf_tool {

// The bytes of `file`, a well-formed icon or cursor, laid out compactly:
// the header and entries as they were, then the bytes the entries' images
// lie in, each once, in the order of the first entry that points at them;
// entries that share bytes go on sharing them. An image's bytes are those
// its readers read (a bitmap page's header, palette, rows and mask; a PNG
// stream to its end), whatever its entry's byte count says, and each entry
// gets its image's new offset and true byte count.
// Returns "" on success, else what is wrong with the file, in words.
std::string CompactIcon(const std::vector<uint8_t>& file, std::vector<uint8_t>* compact);

}  // namespace bmpf_tool
