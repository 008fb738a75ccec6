#include "read/input_image.h"

#include <string.h>

#include <future>
#include <system_error>
#include <utility>

#include "read/file_kind.h"
#include "read/page_count.h"
#include "cli/messages.h"
#include "read/missing_rows.h"
#include "cli/page_numbers.h"
#include "read/png_read.h"
#include "files/spooled_input.h"

namespace bmpf_tool {

int32_t CountInputPages(const std::string& name, std::string* why) {
  const std::string path = InputPath(name, why);
  if (path.empty()) return 0;
  if (LooksLikePng(path)) return 1;
  const int32_t pages = CountPages(path, why);
  // The module takes some bitmaps of kinds it does not read for others.
  if (pages != 0) *why = UnreadableBitmap(path);
  return why->empty() ? pages : 0;
}

std::string LoadInputSource(const std::string& name, int32_t page, SourceImage* image, FileInfoRecord* info) {
  std::string error;
  const std::string path = InputPath(name, &error);
  if (path.empty()) return error;
  const int32_t count = CountInputPages(name, &error);
  if (count == 0) return error;
  error = CheckPage(page, count, false);
  if (!error.empty()) return error;
  if (LooksLikePng(path)) {
    if (info) memset(info, 0, sizeof *info);
    return ReadPng(path, image);
  }
  // The check for rows the file lacks reads the file on its own: for
  // run-length data it walks every packet, so it runs beside the load
  // (after it, when no thread can be started).
  std::future<std::string> check;
  try {
    check = std::async(std::launch::async, MissingRows, path, page);
  } catch (const std::system_error&) {
  }
  error = LoadSource(path, page, image, info);
  const std::string missing = check.valid() ? check.get() : error.empty() ? MissingRows(path, page) : "";
  if (!error.empty()) return error;
  if (missing.empty()) return "";
  if (Strict()) return missing + " (--strict)";
  // In a file of many pages the warning says which one.
  ReportWarning(InputName(name), count > 1 ? "page " + std::to_string(page) + ": " + missing : missing);
  return "";
}

std::string LoadInputPage(const std::string& name, int32_t page, RgbaImage* image, FileInfoRecord* info) {
  SourceImage source;
  std::string error = LoadInputSource(name, page, &source, info);
  if (error.empty()) error = source.ToRgba();
  if (error.empty()) *image = std::move(source.Rgba());
  return error;
}

}  // namespace bmpf_tool
