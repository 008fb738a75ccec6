#include "icons/icon_output.h"

#include <sys/stat.h>

#include <fstream>

#include "report/messages.h"
#include "icons/icon_pages.h"
#include "save/losses.h"
#include "save/bitmap_save.h"

namespace bmpf_tool {
namespace {

bool ModuleWritesDepth(int32_t depth) { return depth == 1 || depth == 4 || depth == 8 || depth == 24; }

bool WantsPng(const IconPageOptions& options, const RgbaImage& image) {
  if (options.png == PngStorage::kAlways) return true;
  if (options.png == PngStorage::kNever) return false;
  return image.width == kMaxIconSide || image.height == kMaxIconSide;
}

// The hot spot the new page gets in a cursor file.
HotSpot ChooseHotSpot(const IconPageOptions& options, const IconDirectory& before, const Placement& where) {
  if (options.hotSpotGiven) return options.hotSpot;
  if (options.inheritedGiven) return options.inherited;
  if (!where.insert && where.slot >= 1 && where.slot <= before.entries.size()) {
    return EntryHotSpot(before.entries[where.slot - 1]);
  }
  return HotSpot{};
}

// True when the file is missing or holds no bytes.
bool IsEmptyFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) != 0 || st.st_size == 0;
}

// True when some pixel is fully transparent.
bool HasHiddenPixels(const RgbaImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] == 0) return true;
  }
  return false;
}

// How a page is stored.
struct Storage {
  bool png = false;
  int32_t depth = 0;  // of a bitmap page
};

// PNG or bitmap, and the depth: the one asked for, else 32 for partial
// alpha, else the smallest that holds the colours the page shows
// (`masked`: black under the mask is one of them). "" or why the page
// cannot be written.
std::string ChooseStorage(int32_t format, const RgbaImage& image, const RgbaImage& masked,
                          const IconPageOptions& options, Storage* storage) {
  const std::string tooLarge = CheckIconPageSize(image.width, image.height);
  if (!tooLarge.empty()) return tooLarge;
  storage->png = WantsPng(options, image);
  const int32_t paletteDepth = PaletteDepth(options.reduction, format);
  storage->depth = options.depth                            ? options.depth
                   : storage->png                           ? 32
                   : paletteDepth                           ? paletteDepth
                   : HasPartialAlpha(image)                 ? 32
                                                            : DefaultDepth(format, masked);
  if (!storage->png && storage->depth <= 8) {
    std::string refused = CheckPaletteDepth(options.reduction, storage->depth);
    if (refused.empty()) refused = CheckBlackForHidden(options.reduction, storage->depth, HasHiddenPixels(masked));
    if (!refused.empty()) return refused;
  }
  const bool fitsModule = image.width < kMaxIconSide && image.height < kMaxIconSide;
  if (!storage->png && ModuleWritesDepth(storage->depth) && !fitsModule) {
    return "pages of 256 pixels are PNG-stored or 32 bits, not " + std::to_string(storage->depth);
  }
  return "";
}

// The file a page goes into, and where in it.
struct Target {
  uint32_t pageOptions = 0;  // 0: a new file
  IconDirectory before;      // the file's directory before the edit
  Placement where;
  uint32_t type = kIconTypeIcon;
};

// Where the page goes. An edit of an empty or missing file makes a new
// file, as the module does; any other file that is not an icon or cursor is
// refused. An edit keeps the file's kind, as the module does.
std::string FindTarget(const std::string& path, int32_t format, uint32_t pageOptions, int32_t page, Target* target) {
  target->pageOptions = pageOptions != 0 && IsEmptyFile(path) ? 0 : pageOptions;
  if (target->pageOptions == 0) {
    target->where = Placement{1, true};
    target->type = format == FMT_CUR ? kIconTypeCursor : kIconTypeIcon;
    return "";
  }
  target->before = ReadIconDirectory(path);
  if (target->before.entries.empty()) return "not an icon or cursor file to edit";
  target->where = PlacePage(static_cast<uint32_t>(target->before.entries.size()), target->pageOptions, page);
  target->type = target->before.type;
  return "";
}

// Cuts the file to no bytes; "" or what went wrong.
std::string EmptyFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return out ? "" : "cannot write the file";
}

// How a page is to be stored, the colours it shows through its mask, and
// what it loses; "" or why it cannot be written as asked.
std::string PlanPage(int32_t format, const RgbaImage& image, const IconPageOptions& options, Storage* storage,
                     RgbaImage* masked, std::string* lost) {
  *masked = MaskedColours(image, options.alphaThreshold);
  const std::string error = ChooseStorage(format, image, *masked, options, storage);
  if (!error.empty()) return error;
  *lost = storage->png ? "" : IconPageLosses(storage->depth, image, *masked);
  if (!lost->empty() && options.strict) return *lost + " (--strict)";
  return "";
}

// "" when the hot spot given lies inside the page, else why not.
std::string CheckHotSpot(const IconPageOptions& options, const RgbaImage& image) {
  if (!options.hotSpotGiven || (options.hotSpot.x < image.width && options.hotSpot.y < image.height)) return "";
  return "the hot spot " + std::to_string(options.hotSpot.x) + "," + std::to_string(options.hotSpot.y) +
         " lies outside the " + std::to_string(image.width) + " x " + std::to_string(image.height) + " page";
}

// The page stored as the tool writes it: a PNG stream or 32 bits.
std::string EncodeOwnPage(const Storage& storage, const RgbaImage& image, IconPage* encoded) {
  if (storage.png) return EncodePngPage(image, encoded);
  *encoded = EncodeBgraPage(image);
  return "";
}

}  // namespace

std::string CheckIconPageSize(uint32_t width, uint32_t height) {
  if (width <= kMaxIconSide && height <= kMaxIconSide) return "";
  return "icon and cursor pages are at most 256 x 256 pixels, this image is " + std::to_string(width) + " x " +
         std::to_string(height) + " (make pages of the sizes you want with 'bmpf icon OUT IN --sizes " +
         "16,32,48,256')";
}

bool CursorHotSpot(const IconDirectory& dir, int32_t page, HotSpot* hotSpot) {
  if (dir.type != kIconTypeCursor || dir.entries.empty()) return false;
  *hotSpot = EntryHotSpot(EntryForPage(dir, page));
  return true;
}

std::string EncodeNewIconPage(const std::string& scratch, int32_t format, const RgbaImage& image,
                              const IconPageOptions& options, NewIconPage* encoded, WrittenPage* written) {
  Storage storage;
  RgbaImage masked;
  std::string lost;
  std::string error = PlanPage(format, image, options, &storage, &masked, &lost);
  if (error.empty()) error = CheckHotSpot(options, image);
  if (!error.empty()) return error;
  const bool cursor = format == FMT_CUR;
  encoded->hotSpot = cursor ? ChooseHotSpot(options, IconDirectory(), Placement{1, true}) : HotSpot{};
  IconPage& page = encoded->page;
  if (!storage.png && ModuleWritesDepth(storage.depth)) {
    // The module's page, written as a file of its own and taken from it.
    error = SaveRgba(scratch, masked, format, storage.depth, 0, -1, options.reduction);
    if (error.empty()) error = TakeOnlyPage(scratch, &page);
    page.bitsPerPixel = static_cast<uint32_t>(storage.depth);
  } else {
    error = EncodeOwnPage(storage, image, &page);
  }
  if (!error.empty()) return error;
  page.width = image.width;
  page.height = image.height;
  *written = WrittenPage{image.width, image.height, storage.png ? 32 : storage.depth, storage.png, cursor,
                         encoded->hotSpot, lost};
  return "";
}

std::string WriteIconPage(const std::string& path, int32_t format, const RgbaImage& image,
                          const IconPageOptions& options, uint32_t pageOptions, int32_t page, WrittenPage* written) {
  Storage storage;
  RgbaImage masked;
  std::string lost;
  std::string error = PlanPage(format, image, options, &storage, &masked, &lost);
  if (!error.empty()) return error;
  Target target;
  error = FindTarget(path, format, pageOptions, page, &target);
  if (!error.empty()) return error;
  const bool cursor = target.type == kIconTypeCursor;
  const HotSpot hotSpot = cursor ? ChooseHotSpot(options, target.before, target.where) : HotSpot{};
  error = CheckHotSpot(options, image);
  if (!error.empty()) return error;
  if (!storage.png && ModuleWritesDepth(storage.depth)) {
    error = SaveRgba(path, masked, format, storage.depth, target.pageOptions, page, options.reduction);
    // The module writes hot spot 0, 0; the tool sets it in the same file.
    if (error.empty() && cursor) error = SetHotSpot(path, target.where.slot, hotSpot);
  } else {
    IconPage encoded;
    error = EncodeOwnPage(storage, image, &encoded);
    // A new file starts empty: the page becomes its only page.
    if (error.empty() && target.pageOptions == 0) error = EmptyFile(path);
    if (error.empty()) error = PutIconPage(path, target.type, encoded, target.where, hotSpot);
  }
  // The module's entries carry no depth; every page of the icon gets its own.
  if (error.empty() && !cursor) error = SetEntryDepths(path);
  if (!error.empty()) return error;
  *written = WrittenPage{image.width, image.height, storage.png ? 32 : storage.depth, storage.png, cursor, hotSpot,
                         lost};
  return "";
}

}  // namespace bmpf_tool
