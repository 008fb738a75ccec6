/*
 * Checks page numbers counted from 1 and words messages about them.
 */
#include "report/page_numbers.h"

namespace bmpf_tool {

std::string CheckPage(int32_t page, int32_t count, bool appending) {
  if (page >= 1 && (page <= count || (appending && page == count + 1))) return "";
  std::string words = "page " + std::to_string(page) + " does not exist";
  if (page < 1) return words + " (pages are counted from 1)";
  // Page 5 of 3 when appending gives "page 5 does not exist (the file has 3 pages; 4 adds one at
  // the end)".
  return words + " (the file has " + std::to_string(count) + " page" + (count == 1 ? "" : "s") +
         (appending ? "; " + std::to_string(count + 1) + " adds one at the end)" : ")");
}

std::string AboutPage(int32_t page, int32_t count, const std::string& words) {
  return count > 1 ? "page " + std::to_string(page) + ": " + words : words;
}

}  // namespace bmpf_tool
