/*
 * Renders an AnimatedCursor that has already been read, either as indented text or as JSON
 * members. The text lists the steps, then each frame with its pages, then the notes on what was
 * read anyway; the JSON puts the pages of all frames into one flat list, each tagged with its
 * frame. Indexes are held from 0 and shown from 1 in both. Neither function looks at `fault`, so
 * telling a refused file apart is up to the caller.
 */
#include "cursors/ani_info.h"

#include "cursors/ani_timing.h"
#include "report/json_text.h"

namespace bmpf_tool {

// The header's extern declaration gives this const external linkage; without it the name would be
// local to this file.
const char kAniFormatName[] = "Windows animated cursor";

namespace {

// The plural is made by adding "s", so `one` must be a word that takes it: "0 frames", "1 frame",
// "2 frames".
std::string Count(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

std::string PageText(const AniFrame& f, const IconEntry& e) {
  std::string line = std::to_string(PageWidth(e)) + " x " + std::to_string(PageHeight(e)) + ", " +
                     std::to_string(PageBits(e)) + (PageBits(e) == 1 ? " bit" : " bits") +
                     (e.png ? ", PNG-stored" : "");
  // In an icon's directory entry the two fields that hold a cursor's hot spot mean planes and bit
  // count, so a hot spot is shown for cursors alone.
  if (f.directory.type == kIconTypeCursor) {
    const HotSpot h = EntryHotSpot(e);
    line += ", hot spot " + std::to_string(h.x) + "," + std::to_string(h.y);
  }
  return line;
}

// `frame` and `page` arrive counted from 1, the page within its own frame. For an icon the hotSpot
// member is left out, not set to null.
std::string PageJson(size_t frame, size_t page, const AniFrame& f, const IconEntry& e) {
  std::string out =
      "{\"frame\": " + std::to_string(frame) + ", \"page\": " + std::to_string(page) + ", \"storedAs\": \"" +
      (e.png ? "png" : "bitmap") + "\", \"width\": " + std::to_string(PageWidth(e)) +
      ", \"height\": " + std::to_string(PageHeight(e)) + ", \"bitsPerPixel\": " + std::to_string(PageBits(e));
  if (f.directory.type == kIconTypeCursor) {
    const HotSpot h = EntryHotSpot(e);
    out += ", \"hotSpot\": {\"x\": " + std::to_string(h.x) + ", \"y\": " + std::to_string(h.y) + "}";
  }
  return out + "}";
}

}  // namespace

std::string AniInfoText(const std::string& name, const AnimatedCursor& ani) {
  std::string out =
      name + ": " + kAniFormatName + ", " + Count(ani.frames.size(), "frame") + ", " + Count(ani.steps.size(), "step");
  if (!ani.title.empty()) out += ", title \"" + ani.title + "\"";
  if (!ani.author.empty()) out += ", author \"" + ani.author + "\"";
  out += "\n";
  for (size_t i = 0; i < ani.steps.size(); ++i) {
    const AniStep& s = ani.steps[i];
    // A step holding frame 0 and rate 6 reads "frame 1, 100 ms".
    out += "  step " + std::to_string(i + 1) + ": frame " + std::to_string(s.frame + 1) + ", " +
           std::to_string(RateMilliseconds(s.rate)) + " ms\n";
  }
  for (size_t f = 0; f < ani.frames.size(); ++f) {
    const AniFrame& frame = ani.frames[f];
    out += "  frame " + std::to_string(f + 1) + ": " +
           (frame.directory.type == kIconTypeCursor ? "cursor, " : "icon, ") +
           Count(frame.directory.entries.size(), "page") + "\n";
    for (size_t p = 0; p < frame.directory.entries.size(); ++p) {
      out += "    page " + std::to_string(p + 1) + ": " + PageText(frame, frame.directory.entries[p]) + "\n";
    }
  }
  for (const std::string& note : ani.accepted) out += "  read anyway: " + note + "\n";
  return out;
}

std::string AniInfoJson(const AnimatedCursor& ani) {
  // Runs across all frames, while the page number starts again at 1 in each: two frames of three
  // pages give a pageCount of 6.
  size_t pages = 0;
  std::string list;
  for (size_t f = 0; f < ani.frames.size(); ++f) {
    const AniFrame& frame = ani.frames[f];
    for (size_t p = 0; p < frame.directory.entries.size(); ++p) {
      // The old value of `pages` decides the separator, so only the first page of the whole list
      // goes without a comma.
      list += (pages++ ? ", " : "") + PageJson(f + 1, p + 1, frame, frame.directory.entries[p]);
    }
  }
  std::string out = std::string("\"format\": null, \"formatName\": ") + JsonQuote(kAniFormatName) +
                    ", \"pageCount\": " + std::to_string(pages) + ", \"pages\": [" + list + "]";
  out += ", \"title\": " + JsonQuote(ani.title) + ", \"author\": " + JsonQuote(ani.author) +
         ", \"frameCount\": " + std::to_string(ani.frames.size()) +
         ", \"defaultRate\": " + std::to_string(ani.defaultRate) + ", \"steps\": " + AniStepsJson(ani) +
         ", \"readAnyway\": [";
  for (size_t i = 0; i < ani.accepted.size(); ++i) out += (i ? ", " : "") + JsonQuote(ani.accepted[i]);
  // Closes the readAnyway list only; the braces of the object around these members are the
  // caller's to write.
  return out + "]";
}

}  // namespace bmpf_tool
