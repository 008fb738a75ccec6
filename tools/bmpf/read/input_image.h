// One input of a command (PNG, SVG, bitmap, icon, cursor; "-" for standard
// input), opened once: its bytes and, for an icon or cursor, its directory,
// which every page then reads from. Pages load from it in the form they
// arrived in, or as RGBA.
#pragma once

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>

#include "pixels/rgba_image.h"
#include "read/byte_source.h"
#include "read/icon_directory.h"
#include "read/input_description.h"
#include "read/source_image.h"
#include "report/switches.h"

namespace bmpf_tool {

class Input {
 public:
  // Opens the input `name`; "" on success, else why it cannot be read.
  std::string Open(const std::string& name);
  // The same for a file that messages name `shownAs` (a frame of an
  // animated cursor, held in a file of no name of its own).
  std::string Open(const std::string& name, const std::string& shownAs);

  const std::string& Name() const { return name_; }  // as given
  std::string MessageName() const;                   // as messages name it
  const std::string& Path() const { return path_; }  // the file opened
  // The name the module opens to read that same open file.
  const std::string& ModuleName() const { return moduleName_; }
  const ByteSource& Bytes() const { return *bytes_; }
  // "" while the file opened still holds every byte it had then and no read
  // of it failed; else the words saying what happened.
  std::string CheckUnchanged() const { return bytes_->CheckUnchanged(); }
  // A duplicate of the open file's descriptor (the caller closes it), -1 when none.
  int Duplicate() const { return bytes_->Duplicate(); }
  // Why the module refused the file (its answer `result`), in words.
  std::string WhyRefused(int32_t result) const;
  // What the module says of page `page` (fltInfo), asked once per page in
  // a row: BMPF_OK or the module's code.
  int32_t ModulePage(int32_t page, FileInfoRecord* info) const;
  bool IsPng() const { return png_; }
  bool IsSvg() const { return description_.kind == InputKind::kSvg; }
  // What the input is and holds, described once when it was opened.
  const InputDescription& Description() const { return description_; }
  // The icon or cursor directory; no entries for any other file.
  const IconDirectory& Directory() const { return description_.directory; }

 private:
  std::string name_, path_, moduleName_, shownAs_;
  std::unique_ptr<FileBytes> bytes_;
  bool png_ = false;
  InputDescription description_;
  // The module's last answer, and the page it was about (0: none yet).
  struct ModuleAnswer {
    int32_t page = 0, result = 0;
    FileInfoRecord info;
  };
  std::unique_ptr<std::mutex> answerLock_ = std::make_unique<std::mutex>();
  mutable ModuleAnswer answer_;
};

// What the module says of page `page` of the file at `path`, without
// loading it: BMPF_OK or the module's code.
int32_t DescribeFilePage(const std::string& path, int32_t page, FileInfoRecord* info);

// Pages of the input (1 for a PNG or a bitmap), or 0 with the reason in *why.
int32_t CountInputPages(const Input& input, std::string* why);

// Loads page `page` (from 1; a page that does not exist is an error) in the
// form the input arrived in (the module's bitmap, or RGBA for PNG), for
// conversions that stay in that form. Every size a header claims is checked
// against the pixel limit and the file's real size before anything is
// allocated for it. Returns "" on success, else the reason in words. *info,
// when given, receives what the module said about the file (all 0 for a
// PNG). Rows the file lacks are a warning on standard error (none with
// -q), with --strict an error; a file that holds none of them is an error. After the load the
// open file is checked: one cut short or whose read failed meanwhile is an
// error, whatever was loaded.
std::string LoadInputSource(const Input& input, int32_t page, const Switches& switches, SourceImage* image,
                            FileInfoRecord* info = nullptr);

// The size page `page` says it has, without loading it: from the PNG's
// header, the PNG-stored page's header, or what the module describes.
// *bits is the bitmap's depth, 0 for a PNG. "" or why it is unreadable (a
// bitmap that holds no pixel row is).
std::string DescribeInputPage(const Input& input, int32_t page, uint32_t* width, uint32_t* height, int32_t* bits);

// LoadInputSource, then the image as RGBA.
std::string LoadInputPage(const Input& input, int32_t page, const Switches& switches, RgbaImage* image,
                          FileInfoRecord* info = nullptr);

}  // namespace bmpf_tool
