// Which pages of each input a batch converts: the page --page N names, the
// largest page, or every page, each into an output of its own named as
// `bmpf extract` names its pages.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "batch/batch_inputs.h"
#include "cli/convert.h"
#include "report/error.h"
#include "report/switches.h"

namespace bmpf_tool {

// One page of an input for --page all, and the output it is written to;
// a page that cannot be described has no output, only a refusal.
struct PageOutput {
  int32_t page = 1;
  std::string output;
  std::string refusal;  // why the page is not converted, without the input's name
};

class Input;

// The page of `input` that --page N (mode kNumber, page `asked`) or --page
// largest converts, in *page, and the input's page count in *count; the
// error, if any, about the input. An input
// without page N sets *lacking, and the reason says why it is skipped. The
// input is opened through `inputs`.
Error ChooseBatchPage(BatchPages mode, int32_t asked, BatchInputs* inputs, const std::string& input,
                      const Switches& switches, int32_t* page, int32_t* count, bool* lacking);

// Every page of `input` for --page all, each written to `bare` (the input's
// output without its extension), "-N-WxH" (and a cursor page's hot spot)
// and `extension`. An input that cannot be read gives one page with no
// output and the reason as its refusal. The input is opened through
// `inputs`, where its pages' conversions find it open.
std::vector<PageOutput> NamePageOutputs(BatchInputs* inputs, const std::string& input, const std::string& bare,
                                        const std::string& extension);

}  // namespace bmpf_tool
