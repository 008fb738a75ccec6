/*
 * Turns a cursor or icon input into an Xcursor file through libXcursor, and reads such a file back
 * into images. Writing goes in two stages: the input is first expanded into a flat list of
 * straight RGBA images, step by step and page by page, and then each one is copied into a library
 * image with its colours multiplied by alpha. Reading undoes that multiplication. Failures travel
 * up as words, gaining the page and frame number on the way.
 */
#include "cursors/x11_cursor.h"

#include <string.h>

#include <X11/Xcursor/Xcursor.h>

#include <map>
#include <memory>
#include <set>

#include "cursors/ani_file.h"
#include "cursors/ani_frames.h"
#include "icons/icon_output.h"

namespace bmpf_tool {
namespace {

struct ImagesFree {
  void operator()(XcursorImages* images) const { XcursorImagesDestroy(images); }
};
using OwnedImages = std::unique_ptr<XcursorImages, ImagesFree>;

// Straight RGBA as Xcursor's premultiplied ARGB words.
void ToArgb(const RgbaImage& from, XcursorPixel* to) {
  const size_t n = size_t{from.width} * from.height;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &from.pixels[i * 4];
    const uint32_t a = p[3];
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100.
    const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
    to[i] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
  }
}

// Premultiplied ARGB words as straight RGBA.
void FromArgb(const XcursorPixel* from, uint32_t width, uint32_t height, RgbaImage* to) {
  to->width = width;
  to->height = height;
  to->pixels.resize(size_t{width} * height * 4);
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    const uint32_t a = from[i] >> 24;
    // Alpha 0 has no colour to recover and would divide by zero, so it gives 0. The cap holds
    // colours greater than their alpha, which would otherwise overflow the byte. Rounding loses a
    // little: 100 at alpha 128 comes back as 199, not 200.
    const auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
    uint8_t* p = &to->pixels[i * 4];
    p[0] = static_cast<uint8_t>(un(from[i] >> 16 & 255));
    p[1] = static_cast<uint8_t>(un(from[i] >> 8 & 255));
    p[2] = static_cast<uint8_t>(un(from[i] & 255));
    p[3] = static_cast<uint8_t>(a);
  }
}

// The pages of one frame (a cursor or icon input), as Xcursor images of
// the given delay.
std::string FrameImages(const Input& frame, uint32_t delay, const Switches& switches, std::vector<X11Image>* out) {
  std::string why;
  const int32_t pages = CountInputPages(frame, &why);
  if (pages == 0) return why;
  for (int32_t p = 1; p <= pages; ++p) {
    X11Image x;
    why = LoadInputPage(frame, p, switches, &x.image);
    if (!why.empty()) return "page " + std::to_string(p) + ": " + why;
    CursorHotSpot(frame.Directory(), p, &x.hotSpot);
    // Keeps the hot spot on a pixel of the image: x = 40 on a page 32 wide becomes 31.
    x.hotSpot.x = std::min(x.hotSpot.x, x.image.width - 1);
    x.hotSpot.y = std::min(x.hotSpot.y, x.image.height - 1);
    // The longer side counts, so a 32 x 48 page has nominal size 48.
    x.nominal = std::max(x.image.width, x.image.height);
    x.delay = delay;
    out->push_back(std::move(x));
  }
  return "";
}

// Every image to write: each step's frame's pages, frames loaded once.
std::string CursorImages(const Input& input, const Switches& switches, std::vector<X11Image>* images) {
  if (input.Description().kind != InputKind::kAnimatedCursor) return FrameImages(input, 0, switches, images);
  const AnimatedCursor& ani = input.Description().ani;
  std::string error = AniFault(input);
  if (!error.empty()) return error;
  // Keyed by the step's zero-based frame number, so steps 0, 1, 0 load two frames but still write
  // three.
  std::map<uint32_t, std::vector<X11Image>> frames;
  for (const AniStep& step : ani.steps) {
    auto known = frames.find(step.frame);
    if (known == frames.end()) {
      Input frame;
      error = OpenAniFrame(input, step.frame + 1, &frame);
      std::vector<X11Image> pages;
      if (error.empty()) error = FrameImages(frame, 0, switches, &pages);
      if (!error.empty()) return "frame " + std::to_string(step.frame + 1) + ": " + error;
      known = frames.emplace(step.frame, std::move(pages)).first;
    }
    // Copied, not referenced, because a later step may show the same frame with another delay.
    for (X11Image page : known->second) {
      // Capped while still 64 bits wide, so a huge delay cannot wrap to a short one.
      page.delay = static_cast<uint32_t>(std::min<uint64_t>(RateMilliseconds(step.rate), 0xFFFFFFFFu));
      images->push_back(std::move(page));
    }
  }
  return "";
}

}  // namespace

bool HasX11CursorSignature(const uint8_t* head, size_t size) { return size >= 4 && memcmp(head, "Xcur", 4) == 0; }

std::string ReadX11Cursor(const std::string& path, std::vector<X11Image>* images) {
  const OwnedImages all(XcursorFilenameLoadAllImages(path.c_str()));
  if (!all || all->nimage <= 0) return "an X11 cursor file that libXcursor does not read";
  for (int i = 0; i < all->nimage; ++i) {
    const XcursorImage* x = all->images[i];
    X11Image image;
    image.nominal = x->size;
    FromArgb(x->pixels, x->width, x->height, &image.image);
    image.hotSpot = HotSpot{x->xhot, x->yhot};
    image.delay = x->delay;
    images->push_back(std::move(image));
  }
  return "";
}

std::string WriteX11Cursor(const std::string& path, const Input& input, const Switches& switches, size_t* count,
                           size_t* sizes) {
  std::vector<X11Image> images;
  std::string error = CursorImages(input, switches, &images);
  if (!error.empty()) return error;
  // The list starts with nimage at 0 and grows as images are attached. Attaching each at once lets
  // an early return free them all.
  const OwnedImages out(XcursorImagesCreate(static_cast<int>(images.size())));
  if (!out) return "out of memory";
  std::set<uint32_t> nominal;
  for (const X11Image& image : images) {
    XcursorImage* x = XcursorImageCreate(static_cast<int>(image.image.width), static_cast<int>(image.image.height));
    if (!x) return "out of memory";
    out->images[out->nimage++] = x;
    x->size = image.nominal;
    x->xhot = image.hotSpot.x;
    x->yhot = image.hotSpot.y;
    x->delay = image.delay;
    ToArgb(image.image, x->pixels);
    // Three steps of two sizes count as 6 images but 2 sizes.
    nominal.insert(image.nominal);
  }
  // The counts are set only after the save, so a failure leaves them untouched.
  if (!XcursorFilenameSaveImages(path.c_str(), out.get())) return "libXcursor could not write the file";
  *count = images.size();
  *sizes = nominal.size();
  return "";
}

}  // namespace bmpf_tool
