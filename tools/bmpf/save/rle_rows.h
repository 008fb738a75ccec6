// Run-length packets of one row at the fewest bytes: a dynamic programme over
// the row picks, for every prefix, the cheapest last packet. No I/O.
//
// The packets it chooses from, costs in bytes:
//   encoded run   n (1-255) pixels, 2 bytes: at 8 bits n equal indices; at
//                 4 bits two indices taking turns (a b a b ...).
//   absolute run  n (3-254) pixels, 2 bytes of header and the indices (one
//                 a byte at 8 bits, two at 4 bits) padded to an even count.
//                 At 4 bits n is even (4-254): Pillow (9.4, as Debian 12 has
//                 it) reads an odd count a pixel short and loses its place.
//                 At 8 bits an odd count costs as much as one pixel fewer
//                 and a run of one, so the parse writes even counts there
//                 too.
// Every row ends with the end-of-line code; rows are written whole (no
// deltas, no row left short), so any reader gets the same pixels.
#pragma once

#include <stdint.h>

#include <vector>

namespace bmpf_tool {

class RleRowEncoder {
 public:
  // bitsPerPixel 8 (RLE8) or 4 (RLE4).
  explicit RleRowEncoder(int32_t bitsPerPixel);

  // Appends the packets of a row of `width` palette indices, one a byte (at
  // 4 bits each below 16), and the end-of-line code to *out.
  void Encode(const uint8_t* indices, uint32_t width, std::vector<uint8_t>* out);

 private:
  template <int Bits>
  void Parse(const uint8_t* p, uint32_t width);
  template <int Bits>
  void SkipRun(uint32_t runStart, uint32_t runEnd);
  void Emit(const uint8_t* p, uint32_t width, std::vector<uint8_t>* out);
  void EmitRun(const uint8_t* p, uint32_t start, uint32_t end, std::vector<uint8_t>* out) const;
  void EmitAbsolute(const uint8_t* p, uint32_t start, uint32_t end, std::vector<uint8_t>* out) const;

  // Of each prefix [0, i): its fewest bytes, and where the last packet of
  // that parse starts and its kind.
  struct Node {
    uint32_t cost, last;
  };
  // Of each absolute-run start s: its key (see Parse) with s's low byte in
  // one number, and the smallest of those of s's residue from its block's
  // start to s (head) and from s to its block's end (tail).
  struct Starts {
    uint32_t key, head, tail;
  };

  const int32_t bits_;
  std::vector<Node> nodes_;
  std::vector<Starts> starts_;
  std::vector<uint32_t> packets_;  // packet ends, last first, while emitting
};

}  // namespace bmpf_tool
