// bmpf compact: rewrites an icon or cursor file in place without the bytes
// no page uses.
#include <stdint.h>
#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cursors/ani_file.h"
#include "files/safe_edit.h"
#include "read/byte_source.h"
#include "read/file_kind.h"
#include "report/messages.h"
#include "icons/icon_compact.h"
#include "icons/icon_file.h"

namespace bmpf_tool {

// Rewrites an icon or cursor in place so that only the bytes its pages use remain. RunCompact
// looks at the first bytes, passes an animated cursor to CompactAnimatedCursor, and sends other
// files through CheckEditTarget and then EditInPlace. CompactFile does the work on the working
// copy: it reads it whole, builds the new contents in memory and writes them over the same path.
// It reports the sizes back through pointers for the summary line.
const CommandText kCompactText = {
    "FILE",
    "Rewrites an icon or cursor file without the bytes no page uses: the old\n"
    "images that 'bmpf convert --replace' and 'bmpf delete-page' leave behind,\n"
    "and gaps. Every page keeps its image bytes byte for byte (a bitmap page's\n"
    "header, palette, rows and mask, a PNG page's stream to its end, as the\n"
    "readers take them, whatever its entry's byte count says), its directory\n"
    "fields and its place; pages that share an image go on sharing one copy.\n"
    "Each entry gets its image's true byte count, and an icon's bitmap pages\n"
    "planes 1 and their depth, where some writers leave other values.\n"
    "\n"
    "The file is edited in place as SAFE OUTPUTS AND EDITS in bmpf(1)\n"
    "describes: it stays the same file (inode, mode, links), and on any failure\n"
    "it is left as it was. Prints the page count and the sizes before and after.\n"
    "('bmpf icon NEW OLD' is the other way: a new file of OLD's pages.)\n"
    "\n"
    "An animated cursor (.ani) is written anew in place: its frames byte for\n"
    "byte, its steps and text as read, every chunk of its true size and padded;\n"
    "other chunks and bytes after the last are dropped.",
    "bmpf compact app.ico\n"
    "bmpf compact busy.ani"};

namespace {

// Compacts the file at `path` where it is; its sizes before and after go
// to *before and *after. "" or what went wrong.
std::string CompactFile(const std::string& path, uint64_t* before, uint64_t* after) {
  std::vector<uint8_t> file;
  {
    // The block ends the life of `bytes` before the same path is opened for writing and truncated
    // below, so the reader is gone by then.
    const FileBytes bytes(path);
    if (!bytes.IsOpen()) return "cannot read the working copy";
    // Keeps the cast to size_t below from cutting the size short where size_t is narrower than 64
    // bits, with room to spare.
    if (bytes.Size() > SIZE_MAX / 2) return "too large to compact";
    file = bytes.Head(0, static_cast<size_t>(bytes.Size()));
    // A short read must stop here: compacting part of a file would drop pages for good.
    if (file.size() != bytes.Size()) return "cannot read the working copy";
  }
  std::vector<uint8_t> compact;
  const std::string error = CompactIcon(file, &compact);
  if (!error.empty()) return error;
  // Works on the compacted bytes, so it runs only after CompactIcon has succeeded and before
  // anything is written.
  SetEntryDepths(&compact);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(compact.data()), static_cast<std::streamsize>(compact.size()));
  // Closed before the test, because buffered bytes may reach the disk only now. A full disk then
  // shows in the stream's state, where testing earlier would miss it.
  out.close();
  if (!out) return "write failed (disk full?)";
  *before = file.size();
  *after = compact.size();
  return "";
}

int RunCompact(const Args& files, const Switches& switches) {
  if (files.size() != 1) return UsageError("compact", "give one icon or cursor file");
  const std::string& path = files[0];
  if (path == "-") return UsageError("compact", "a file is compacted in place, not standard input");
  {
    const FileBytes bytes(path);
    // Twelve bytes are enough for the signature test. The length really read is passed on, so a
    // shorter file is not read past its end.
    const std::vector<uint8_t> head = bytes.Head(0, 12);
    if (HasAniSignature(head.data(), head.size())) return CompactAnimatedCursor(path, switches);
  }
  int32_t pages = 0;
  // Refuses a file that is no well-formed icon or cursor before a working copy is made, and gives
  // the page count for the summary.
  std::string error = CheckEditTarget(path, false, &pages);
  if (!error.empty()) return ReportError({path, error});
  uint64_t before = 0, after = 0;
  // The lambda sets `before` and `after` through references, and CompactFile fills them only on
  // success, so they are printed only after the error test.
  error = EditInPlace(path, [&](const std::string& work) { return CompactFile(work, &before, &after); });
  if (!error.empty()) return ReportError({path, error});
  // The casts match %llu, as uint64_t is a different type on some platforms. A file with nothing
  // to drop can show the same size twice.
  printf("%s: %d page%s, %llu -> %llu bytes\n", Printable(path).c_str(), pages, pages == 1 ? "" : "s",
         static_cast<unsigned long long>(before), static_cast<unsigned long long>(after));
  return kExitOk;
}

}  // namespace

CommandRun DefineCompact(CLI::App* app) {
  // The operands are stored through a raw pointer at parse time. The callback's copy of the shared
  // pointer keeps the list alive until then.
  auto files = std::make_shared<Args>();
  AddOperands(app, files.get());
  return [files](const Switches& switches) { return RunCompact(*files, switches); };
}

}  // namespace bmpf_tool
