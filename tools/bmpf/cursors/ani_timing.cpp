/*
 * Puts an animated cursor's timing into JSON. AniStepsJson makes the array of steps, and
 * WriteAniTiming wraps it with the title, author, default rate and frame count, building the whole
 * text before it opens the file.
 */
#include "cursors/ani_timing.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "report/json_text.h"

namespace bmpf_tool {

std::string AniStepsJson(const AnimatedCursor& ani) {
  std::string out = "[";
  for (size_t i = 0; i < ani.steps.size(); ++i) {
    const AniStep& s = ani.steps[i];
    // The rate is exact while delayMs drops the fraction: rate 10 gives 166.
    out += (i ? ", " : "") + std::string("{\"step\": ") + std::to_string(i + 1) +
           ", \"frame\": " + std::to_string(s.frame + 1) + ", \"rate\": " + std::to_string(s.rate) +
           ", \"delayMs\": " + std::to_string(RateMilliseconds(s.rate)) + "}";
  }
  return out + "]";
}

std::string WriteAniTiming(const std::string& path, const AnimatedCursor& ani) {
  const std::string text = "{\"title\": " + JsonQuote(ani.title) + ", \"author\": " + JsonQuote(ani.author) +
                           ", \"defaultRate\": " + std::to_string(ani.defaultRate) +
                           ", \"frameCount\": " + std::to_string(ani.frames.size()) +
                           ", \"steps\": " + AniStepsJson(ani) + "}\n";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return std::string("cannot write: ") + strerror(errno);
  const bool put = fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved before fclose, which may set errno itself.
  const int err = errno;
  // fclose flushes what is still buffered, so a full disk may show only here; it stands first so
  // that the file is closed even after a failed write.
  if (fclose(f) != 0 || !put) return std::string("cannot write: ") + strerror(put ? errno : err);
  return "";
}

}  // namespace bmpf_tool
