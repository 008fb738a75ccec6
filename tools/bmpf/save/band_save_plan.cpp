// Which band save a conversion takes, and taking it.
#include "save/band_saves.h"

namespace bmpf_tool {

std::string PlanBandSave(BandRows& rows, int32_t format, int32_t depth, const Reduction& reduction,
                         const png_codec::PngOptions& png, BandSave* plan) {
  plan->format = format;
  plan->png = png;
  plan->rleThreads = png.threads;
  // A depth given by the caller wins over the fixed palette's.
  plan->depth = depth ? depth : PaletteDepth(reduction, format);
  std::string error;
  // Counting colours reads rows, so it is left until no other source gave a bitmap's depth; a PNG
  // plan may keep 0.
  if (format != 0 && plan->depth == 0) plan->depth = StreamDefaultDepth(format, rows, &error);
  if (!error.empty()) return error;
  plan->streams = format == 0 ? StreamsToPng(rows.Image()) : StreamsAt(rows.Image(), plan->depth, reduction.Fixed());
  return "";
}

// Does not look at plan.streams: the caller must check it first.
std::string SaveBands(const std::string& path, BandRows& rows, const BandSave& plan) {
  return plan.format == 0 ? StreamPng(path, rows, plan.png)
                          : StreamBitmap(path, rows, plan.format, plan.depth, plan.rleThreads);
}

}  // namespace bmpf_tool
