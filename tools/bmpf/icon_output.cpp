/*
 * Puts one image into an icon or cursor file as a page, settling storage, depth, slot and hot spot
 * before anything is written. Bitmap pages of 1, 4, 8 or 24 bits go through SaveRgba, and a
 * cursor's hot spot is then set in the saved file. PNG-stored pages and pages of other depths are
 * encoded in memory and placed by PutIconPage. Both routes rely on the directory as it stood
 * before the write.
 */
#include "icon_output.h"

#include <stdio.h>
#include <sys/stat.h>

#include "commands.h"
#include "icon_pages.h"
#include "save_output.h"

namespace bmpf_tool {
namespace {

bool ModuleWritesDepth(int32_t depth) { return depth == 1 || depth == 4 || depth == 8 || depth == 24; }

// An explicit choice wins. Otherwise a side of exactly 256 picks PNG: 256 x 40 is PNG-stored, 255
// x 255 is not. Equality is enough because WriteIconPage has already refused larger sides.
bool WantsPng(const IconPageOptions& options, const RgbaImage& image) {
  if (options.png == PngStorage::kAlways) return true;
  if (options.png == PngStorage::kNever) return false;
  return image.width == kMaxIconSide || image.height == kMaxIconSide;
}

// The hot spot the new page gets in a cursor file.
HotSpot ChooseHotSpot(const IconPageOptions& options, const IconDirectory& before, const Placement& where) {
  if (options.hotSpotGiven) return options.hotSpot;
  if (options.inheritedGiven) return options.inherited;
  // A replaced page hands its hot spot on. An inserted one takes none, since the page now in that
  // slot stays in the file, one slot further on.
  if (!where.insert && where.slot >= 1 && where.slot <= before.entries.size()) {
    return EntryHotSpot(before.entries[where.slot - 1]);
  }
  return HotSpot{};
}

// True when the file is missing or holds no bytes.
bool IsEmptyFile(const std::string& path) {
  // Any failure of stat counts as missing, not just an absent file.
  struct stat st;
  return stat(path.c_str(), &st) != 0 || st.st_size == 0;
}

}  // namespace

bool ParseHotSpot(const std::string& text, HotSpot* hotSpot) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  int32_t x = 0, y = 0;
  if (!ParseNumber(text.substr(0, comma), &x) || !ParseNumber(text.substr(comma + 1), &y)) return false;
  // Each coordinate has to fit a 16-bit directory field. *hotSpot is left untouched on every
  // failure.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  *hotSpot = HotSpot{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  return true;
}

bool CursorHotSpot(const std::string& path, int32_t page, HotSpot* hotSpot) {
  const IconDirectory dir = ReadIconDirectory(path);
  if (dir.type != kIconTypeCursor || dir.entries.empty()) return false;
  const size_t count = dir.entries.size();
  // With 3 pages, page 0 reads index 0 and page 9 reads index 2. Testing for below 1 first keeps a
  // negative page from becoming a huge size_t.
  const size_t index = page < 1 ? 0 : static_cast<size_t>(page) > count ? count - 1 : static_cast<size_t>(page - 1);
  *hotSpot = EntryHotSpot(dir.entries[index]);
  return true;
}

std::string WriteIconPage(const std::string& path, int32_t format, const RgbaImage& image,
                          const IconPageOptions& options, uint32_t pageOptions, int32_t page, WrittenPage* written) {
  if (image.width > kMaxIconSide || image.height > kMaxIconSide) {
    return "icon and cursor pages are at most 256 x 256 pixels, this image is " + std::to_string(image.width) +
           " x " + std::to_string(image.height) + " (make pages of the sizes you want with 'bmpf icon OUT IN --sizes " +
           "16,32,48,256')";
  }
  const bool png = WantsPng(options, image);
  // A depth the caller gives stands, and 0 means choose one here. The PNG choice has to be known
  // by now because it leads to 32.
  const int32_t depth = options.depth ? options.depth
                        : png || HasPartialAlpha(image) ? 32
                                                        : DefaultDepth(format, image);
  // A 256-pixel side at 8 bits without PNG is refused below, while the same page at 32 bits
  // passes, as the tool encodes it itself.
  const bool fitsModule = image.width < kMaxIconSide && image.height < kMaxIconSide;
  if (!png && ModuleWritesDepth(depth) && !fitsModule) {
    return "pages of 256 pixels are PNG-stored or 32 bits, not " + std::to_string(depth);
  }
  // An edit of an empty or missing file makes a new file, as the module
  // does; any other file that is not an icon or cursor is left alone.
  if (pageOptions != 0 && IsEmptyFile(path)) pageOptions = 0;
  const IconDirectory before = pageOptions == 0 ? IconDirectory{} : ReadIconDirectory(path);
  if (pageOptions != 0 && before.entries.empty()) return "not an icon or cursor file to edit";
  // A new file counts as an insert at slot 1, so ChooseHotSpot looks for no replaced page.
  const Placement where = pageOptions == 0 ? Placement{1, true}
                                           : PlacePage(static_cast<uint32_t>(before.entries.size()), pageOptions, page);
  // An edit keeps the file's kind, as the module does.
  const uint32_t type = pageOptions != 0 ? before.type : format == FMT_CUR ? kIconTypeCursor : kIconTypeIcon;
  const HotSpot hotSpot = type == kIconTypeCursor ? ChooseHotSpot(options, before, where) : HotSpot{};
  // Valid coordinates end at size minus one: on a 32 x 32 page 31,31 passes and 32,0 is refused.
  if (options.hotSpotGiven && (options.hotSpot.x >= image.width || options.hotSpot.y >= image.height)) {
    return "the hot spot " + std::to_string(options.hotSpot.x) + "," + std::to_string(options.hotSpot.y) +
           " lies outside the " + std::to_string(image.width) + " x " + std::to_string(image.height) + " page";
  }
  std::string error;
  if (!png && ModuleWritesDepth(depth)) {
    error = SaveRgba(path, ThresholdAlpha(image, options.alphaThreshold), format, depth, pageOptions, page);
    // The module writes hot spot 0, 0; the tool sets it in the same file.
    if (error.empty() && type == kIconTypeCursor) error = SetHotSpot(path, where.slot, hotSpot);
  } else {
    IconPage encoded;
    if (png) {
      error = EncodePngPage(image, &encoded);
    } else {
      encoded = EncodeBgraPage(image);
    }
    // With the old file gone, PutIconPage starts a new one instead of adding to the old pages.
    if (pageOptions == 0) remove(path.c_str());
    if (error.empty()) error = PutIconPage(path, type, encoded, where, hotSpot);
  }
  if (!error.empty()) return error;
  // Reached only on success, so *written keeps its old values on every error.
  written->width = image.width;
  written->height = image.height;
  written->depth = png ? 32 : depth;
  written->png = png;
  written->cursor = type == kIconTypeCursor;
  written->hotSpot = hotSpot;
  return "";
}

}  // namespace bmpf_tool
