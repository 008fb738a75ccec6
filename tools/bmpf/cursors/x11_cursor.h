// X11 cursor files (Xcursor), read and written through libXcursor, the
// library X11 loads them with: every nominal size, every image of the
// animation with its delay and hot spot, in premultiplied ARGB.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "pixels/rgba_image.h"
#include "read/icon_directory.h"
#include "read/input_image.h"
#include "report/switches.h"

namespace bmpf_tool {

// True when the bytes begin as an X11 cursor file does ("Xcur").
bool HasX11CursorSignature(const uint8_t* head, size_t size);

// One image of an X11 cursor, its pixels as straight (not premultiplied) RGBA.
struct X11Image {
  uint32_t nominal = 0;  // the size it is matched by
  RgbaImage image;
  HotSpot hotSpot;
  uint32_t delay = 0;  // ms to the next image
};

// Every image of the X11 cursor file at `path`, in file order; "" or why not.
std::string ReadX11Cursor(const std::string& path, std::vector<X11Image>* images);

// Writes every step of the animated cursor `input` (or the one frame of a
// cursor or icon), each page of the step's frame an image of its size with
// the step's delay and the page's hot spot, to `path`; "" or why not.
// *images and *sizes receive what was written, for the summary.
std::string WriteX11Cursor(const std::string& path, const Input& input, const Switches& switches, size_t* images,
                           size_t* sizes);

}  // namespace bmpf_tool
