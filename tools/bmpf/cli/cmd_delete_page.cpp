// bmpf delete-page: removes one page of an icon or cursor file in place.

#include <string>

#include "cli/commands.h"
#include "report/module_words.h"
#include "read/file_kind.h"
#include "report/messages.h"
#include "report/page_numbers.h"
#include "files/safe_edit.h"
#include "icons/icon_file.h"

namespace bmpf_tool {

// Checks run from cheap to costly: the operands first, then the file and its page count, and only
// then the edit, made through the work path that EditInPlace passes to the callback. Past the
// operand checks, each stage hands its failure on as text, with an empty string for success, so a
// later stage runs only while that text is empty.
const CommandText kDeletePageText = {
    "FILE N",
    "Deletes page N (counted from 1) of an icon or cursor file in place. The\n"
    "only page of a file cannot be deleted. The page's image bytes stay in the\n"
    "file, belonging to no page. The file is edited in place as SAFE OUTPUTS\n"
    "AND EDITS in bmpf(1) describes: on any failure it is left as it was.",
    "bmpf delete-page app.ico 2"};

namespace {

int RunDeletePage(const Args& files) {
  // Must come first: files[0] and files[1] are read below without another check.
  if (files.size() != 2) return UsageError("delete-page", "give a file and a page number");
  const std::string& path = files[0];
  if (path == "-") return UsageError("delete-page", "a page is deleted in a file, not in standard input");
  int32_t page = 0;
  if (!ParseNumber(files[1], &page))
    return UsageError("delete-page", "the page must be a number, not '" + files[1] + "'");
  int32_t pages = 0;
  std::string error = CheckEditTarget(path, false, &pages);
  // Needs the count that CheckEditTarget stored in pages, so it is skipped if that call failed.
  if (error.empty()) error = CheckPage(page, pages, false);
  // Tested before any edit starts; with pages == 1, even a valid page 1 is refused here.
  if (error.empty() && pages == 1) error = ResultText(BMPF_ERR_ONLY_PAGE);
  if (!error.empty()) return ReportError({path, error});
  error = EditInPlace(path, [&](const std::string& work) -> std::string {
    DeletePageRequest request;
    // Borrows the buffer of work, which outlives this local request.
    request.fileName = work.c_str();
    request.pageNumber = page;
    const int32_t result = fltDeletePage(&request);
    // The pages left behind get their depths in their entries, as bmpf writes them.
    if (result == BMPF_OK) return SetEntryDepths(work);
    return "page " + std::to_string(page) + ": " + WithCode(ResultText(result), result);
  });
  return error.empty() ? kExitOk : ReportError({path, error});
}

}  // namespace

CommandRun DefineDeletePage(CLI::App* app) {
  // Shared ownership keeps the operands alive in the returned callable after this function ends.
  auto files = std::make_shared<Args>();
  AddOperands(app, files.get());
  return [files](const Switches&) { return RunDeletePage(*files); };
}

}  // namespace bmpf_tool
