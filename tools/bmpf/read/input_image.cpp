#include "read/input_image.h"

#include <string.h>

#include <future>
#include <system_error>
#include <utility>

#include "report/messages.h"
#include "report/page_numbers.h"
#include "files/spooled_input.h"
#include "host_load.h"
#include "pixels/memory_budget.h"
#include "pixels/pixel_limit.h"
#include "read/blank_rows.h"
#include "read/module_page.h"
#include "report/module_words.h"
#include "read/file_kind.h"
#include "read/masked_pixels.h"
#include "read/missing_rows.h"
#include "read/png_read.h"
#include "read/svg_input.h"

namespace bmpf_tool {
namespace {

uint64_t Side(int32_t side) { return static_cast<uint64_t>(side < 0 ? -static_cast<int64_t>(side) : side); }

// A bitmap the module refuses for its masks (or for alpha bit fields),
// decoded by bmpf's own reader; "" or why not.
std::string DecodeOwnPixels(const Input& input, const MaskedLayout& masked, const FileInfoRecord& described,
                            SourceImage* image) {
  AlphaUse use = AlphaUse::kNone;
  const std::string error = DecodeMaskedPixels(input.Bytes(), masked, &image->Rgba(), &use);
  image->Rgba().xDpi = described.xResolution;
  image->Rgba().yDpi = described.yResolution;
  return error;
}

// The module's bitmap taken over, as RGBA with the file's alpha when the
// file has an alpha channel; "" or why not.
std::string AdoptModuleBitmap(const Input& input, const MaskedLayout& masked, const BitmapRecord& bitmap,
                              SourceImage* image) {
  image->AdoptBitmap(bitmap);
  if (masked.alpha == AlphaSource::kNone) return "";
  const std::string error = image->ToRgba();
  if (error.empty()) TakeAlpha(input.Bytes(), masked, &image->Rgba());
  return error;
}

// Loads a page the module reads. The size it describes is checked against
// the pixel limit, and the rows against the file and the memory budget,
// before the bitmap is made;
// the rows the file lacks are then made blank, as the warning says.
// Of a 16- or 32-bit bitmap, bmpf reads the alpha itself, and the pixels of
// masks the module refuses.
std::string LoadModulePage(const Input& input, int32_t page, const Switches& switches, SourceImage* image,
                           FileInfoRecord* info) {
  FileInfoRecord described;
  int32_t result = input.ModulePage(page, &described);
  if (info) *info = described;
  if (result != BMPF_OK) return input.WhyRefused(result);
  // An image of no pixels may still claim a billion rows, each a call.
  if (described.width == 0 || described.height == 0) return "the image has no pixels";
  std::string error = CheckPixels(Side(described.width), Side(described.height));
  if (!error.empty()) return error;
  MaskedLayout masked;
  const std::string maskFault = input.Directory().entries.empty() ? ReadMaskedLayout(input.Description(), &masked) : "";
  if (!maskFault.empty()) return maskFault;
  const RowCheck quick = CheckRows(input.Bytes(), input.Description(), page, false);
  if (quick.NoData()) return "the file has no pixel data";
  // Missing mask rows cost little; missing colour rows are refused before
  // the load when their blank bytes would dwarf the rows the file holds.
  error = CheckBlankRows(Side(described.width), quick.rows, quick.mask ? 0 : quick.missing);
  // Run-length data is no longer than the file.
  if (error.empty() && quick.runLength) error = CheckRunLengthData(Side(described.width), quick.rows, input.Bytes().Size());
  if (!error.empty()) return error;
  // Run-length data is walked beside the load (after it, when no thread
  // can be started): it may be long.
  std::future<RowCheck> walk;
  if (quick.runLength) {
    try {
      walk = std::async(std::launch::async,
                        [&input, page] { return CheckRows(input.Bytes(), input.Description(), page, true); });
    } catch (const std::system_error&) {
    }
  }
  BitmapRecord bitmap;
  // Described above: the load need not ask the module again.
  result = HostLoadDescribedFile(input.ModuleName().c_str(), page, &described, nullptr, &bitmap);
  if (info) *info = described;
  RowCheck rows = quick;
  if (walk.valid()) rows = walk.get();
  if (result == BMPF_ERR_BAD_LAYOUT && masked.present && masked.compression != 0) {
    error = DecodeOwnPixels(input, masked, described, image);
  } else {
    if (result != BMPF_OK) return input.WhyRefused(result);
    if (quick.runLength && !walk.valid()) rows = CheckRows(input.Bytes(), input.Description(), page, true);
    error = bitmap.width <= 0 || bitmap.height <= 0 ? "the image has no pixels"
            : !HostBitmapPixels(&bitmap)            ? "the image has no pixel rows"
            : rows.NoData()                         ? "the file has no pixel data"
                                                    : "";
    if (!error.empty()) {
      KernelBitmapFree(&bitmap);
      return error;
    }
    BlankMissingRows(rows, &bitmap);
    error = AdoptModuleBitmap(input, masked, bitmap, image);
  }
  if (!error.empty()) return error;
  if (rows.missing == 0) return "";
  // Refused, the rows are not loaded blank: the words say only what is missing.
  if (switches.strict) {
    image->Release();
    return rows.Shortfall() + " (--strict)";
  }
  const std::string missing = rows.Words();
  // In a file of many pages the warning says which one.
  const bool paged = input.Directory().entries.size() > 1;
  ReportWarning(switches, input.MessageName(), paged ? "page " + std::to_string(page) + ": " + missing : missing);
  return "";
}

// Pages of a file the module reads: an icon or cursor by its directory
// (pages stored as PNG count too), any other file 1 when the module takes it.
int32_t CountModulePages(const Input& input, std::string* why) {
  if (!input.Directory().entries.empty()) {
    *why = CutShortWords(input.Directory());
    return why->empty() ? static_cast<int32_t>(input.Directory().entries.size()) : 0;
  }
  FileInfoRecord info;
  const int32_t known = input.ModulePage(1, &info);
  if (known != BMPF_OK) {
    *why = input.WhyRefused(known);
    return 0;
  }
  return 1;
}

// Loads the page as LoadInputSource says, exceptions and all.
std::string LoadPage(const Input& input, int32_t page, const Switches& switches, SourceImage* image,
                     FileInfoRecord* info) {
  std::string error;
  const int32_t count = CountInputPages(input, &error);
  if (count == 0) return error;
  error = CheckPage(page, count, false);
  if (!error.empty()) return error;
  if (input.IsPng()) {
    if (info) memset(info, 0, sizeof *info);
    return ReadPng(input.Duplicate(), image);
  }
  if (input.IsSvg()) {
    if (info) memset(info, 0, sizeof *info);
    return LoadInputSvg(input, 0, 0, &image->Rgba());
  }
  const IconDirectory& dir = input.Directory();
  if (!dir.entries.empty() && dir.entries[static_cast<size_t>(page - 1)].png) {
    if (info) {
      memset(info, 0, sizeof *info);
      info->format = dir.type == kIconTypeCursor ? FMT_CUR : FMT_ICO;  // bitsPerPixel 0: not a bitmap page
    }
    return ReadPngPage(input.Bytes(), dir.entries[static_cast<size_t>(page - 1)], &image->Rgba());
  }
  return LoadModulePage(input, page, switches, image, info);
}

}  // namespace

int32_t DescribeFilePage(const std::string& path, int32_t page, FileInfoRecord* info) {
  const int32_t handle = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) return BMPF_ERR_OPEN;
  const int32_t result = DescribePage(handle, page, info);
  KernelFileClose(handle);
  return result;
}

std::string Input::Open(const std::string& name) {
  name_ = name;
  return Guarded([this] {
    std::string error;
    path_ = InputPath(name_, &error);
    if (path_.empty()) return error;
    bytes_ = std::make_unique<FileBytes>(path_);
    if (!bytes_->IsOpen()) return WhyUnreadable(path_, BMPF_ERR_OPEN);
    // The module reads the same open file; by name only if it cannot be lent.
    moduleName_ = bytes_->ModuleName().empty() ? path_ : bytes_->ModuleName();
    description_ = DescribeInput(*bytes_);
    png_ = description_.kind == InputKind::kPng;
    return std::string();
  });
}

std::string Input::Open(const std::string& name, const std::string& shownAs) {
  shownAs_ = shownAs;
  return Open(name);
}

std::string Input::MessageName() const { return shownAs_.empty() ? InputName(name_) : shownAs_; }

int32_t Input::ModulePage(int32_t page, FileInfoRecord* info) const {
  std::lock_guard<std::mutex> lock(*answerLock_);
  if (answer_.page != page) {
    answer_.result = DescribeFilePage(moduleName_, page, &answer_.info);
    answer_.page = page;
  }
  *info = answer_.info;
  return answer_.result;
}

std::string Input::WhyRefused(int32_t result) const {
  // No bytes: what stands at the path (a folder, an empty file) says why.
  if (bytes_->Size() == 0) return WhyUnreadable(path_, result);
  return ::bmpf_tool::WhyRefused(bytes_->Head(0, 512), result);
}

int32_t CountInputPages(const Input& input, std::string* why) {
  if (input.IsPng() || input.IsSvg()) return 1;
  const int32_t pages = CountModulePages(input, why);
  // The module takes some bitmaps of kinds it does not read for others.
  if (pages != 0 && input.Directory().entries.empty()) *why = UnreadableBitmap(input.Description());
  return why->empty() ? pages : 0;
}

std::string LoadInputSource(const Input& input, int32_t page, const Switches& switches, SourceImage* image,
                            FileInfoRecord* info) {
  HostTakeReadError();
  std::string error = Guarded([&] { return LoadPage(input, page, switches, image, info); });
  // The module reads a file cut short, or whose read failed, as if it ended
  // there: what was read is checked after the load, and the reason for a
  // refusal then is what happened to the file.
  const bool readFailed = HostTakeReadError() != 0;
  const std::string changed = input.CheckUnchanged();
  if (!changed.empty()) {
    error = changed;
  } else if (error.empty() && readFailed) {
    error = "a read of the file failed (input/output error)";
  }
  if (!error.empty()) image->Release();
  return error;
}

std::string DescribeInputPage(const Input& input, int32_t page, uint32_t* width, uint32_t* height, int32_t* bits) {
  *bits = 0;
  if (input.IsPng()) {
    const PngHeader& head = input.Description().png;
    if (!head.present) return "a PNG file whose header is cut short or damaged";
    *width = head.width;
    *height = head.height;
    return "";
  }
  if (input.IsSvg()) return MeasureInputSvg(input, width, height);
  const IconDirectory& dir = input.Directory();
  if (page >= 1 && static_cast<size_t>(page) <= dir.entries.size() && dir.entries[static_cast<size_t>(page - 1)].png) {
    *width = dir.entries[static_cast<size_t>(page - 1)].pngWidth;
    *height = dir.entries[static_cast<size_t>(page - 1)].pngHeight;
    return "";
  }
  FileInfoRecord info;
  const int32_t result = input.ModulePage(page, &info);
  if (result != BMPF_OK) return input.WhyRefused(result);
  if (info.width == 0 || info.height == 0) return "the image has no pixels";
  if (CheckRows(input.Bytes(), input.Description(), page, false).NoData()) return "the file has no pixel data";
  *width = static_cast<uint32_t>(Side(info.width));
  *height = static_cast<uint32_t>(Side(info.height));
  *bits = info.bitsPerPixel;
  return "";
}

std::string LoadInputPage(const Input& input, int32_t page, const Switches& switches, RgbaImage* image,
                          FileInfoRecord* info) {
  SourceImage source;
  std::string error = LoadInputSource(input, page, switches, &source, info);
  if (error.empty()) error = Guarded([&] { return source.ToRgba(); });
  if (error.empty()) *image = std::move(source.Rgba());
  return error;
}

}  // namespace bmpf_tool
