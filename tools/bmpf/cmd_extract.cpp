// bmpf extract: every page of an icon or cursor file as its own PNG.
#include <stdio.h>

#include <string>

#include "batch.h"
#include "commands.h"
#include "load_image.h"
#include "png_write.h"

namespace bmpf_tool {

// Turns each page of the input into its own PNG, one page at a time: CountPages sets the range,
// LoadRgba decodes a page and WritePngRgba stores it. A page that fails is reported and skipped,
// and the exit status remembers it. Paths of finished files go to stdout, errors to stderr.
const char kExtractHelp[] =
    "usage: bmpf extract IN DIR\n"
    "\n"
    "Writes each page of an icon or cursor file (or the one image of a\n"
    "bitmap) into DIR as NAME-N-WxH.png, with the mask as transparency.\n"
    "DIR is made when it does not exist.\n"
    "\n"
    "example:\n"
    "  bmpf extract app.ico pages/\n"
    "  pages/app-1-16x16.png\n"
    "  pages/app-2-32x32.png\n";

int RunExtract(const Args& args) {
  if (args.size() != 2) {
    return UsageError("extract", "give one input file and one folder");
  }
  const std::string& in = args[0];
  // Trailing slashes come off because the join below adds its own: "pages//" becomes "pages". A
  // lone "/" is kept, as the loop stops at one character.
  std::string dir = args[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string why;
  const int32_t pages = CountPages(in, &why);
  if (pages == 0) {
    fprintf(stderr, "bmpf: %s: %s\n", in.c_str(), why.c_str());
    return kExitFailed;
  }
  if (!MakeFolder(dir)) {
    fprintf(stderr, "bmpf: %s: cannot make the folder\n", dir.c_str());
    return kExitFailed;
  }
  bool allOk = true;
  for (int32_t page = 1; page <= pages; ++page) {
    RgbaImage image;
    std::string error = LoadRgba(in, page, &image);
    if (!error.empty()) {
      fprintf(stderr, "bmpf: %s: page %d: %s\n", in.c_str(), page, error.c_str());
      allOk = false;
      continue;
    }
    // The page number keeps pages of equal size from overwriting each other. It is the number in
    // the input, so a failed page leaves a gap.
    const std::string out = dir + "/" + Stem(in) + "-" + std::to_string(page) + "-" + std::to_string(image.width) +
                            "x" + std::to_string(image.height) + ".png";
    error = WritePngRgba(out, image);
    if (!error.empty()) {
      fprintf(stderr, "bmpf: %s: %s\n", out.c_str(), error.c_str());
      allOk = false;
      continue;
    }
    printf("%s\n", out.c_str());
  }
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace bmpf_tool
