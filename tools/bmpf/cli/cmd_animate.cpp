// bmpf animate: builds an animated cursor (.ani) from frames.
#include <stdio.h>

#include <memory>
#include <set>

#include "cli/commands.h"
#include "cursors/ani_edit.h"
#include "cursors/ani_file.h"
#include "cursors/ani_frames.h"
#include "cursors/ani_writer.h"
#include "files/new_output.h"
#include "files/safe_edit.h"
#include "files/spooled_input.h"
#include "icons/icon_output.h"
#include "outputs/terminal_output.h"
#include "report/messages.h"

namespace bmpf_tool {

// Turns frames into an animated cursor, or edits an existing one in place. DefineAnimate binds the
// options to an AnimateValues as plain text, and RunAnimate has ParseAnimateArgs check them into
// an AnimateArgs before a file is touched. RunAnimate then writes a new file itself or hands over
// to EditAnimation, which CompactAnimatedCursor also enters with no changes asked for. Both paths
// open the inputs, list or plan the frames, check the steps against the frame count, and only then
// write through a callback given the working file's path. Frame numbers of a sequence count from 1
// on the command line and from 0 in the options.
const CommandText kAnimateText = {
    "OUT.ani FRAME... [OPTIONS]\n"
    "FILE.ani [FRAME...] --insert N|--replace N|--delete N [OPTIONS]\n"
    "FILE.ani --rate N|--rates R1,R2,...|--sequence F1,F2,...|--title T|--author A",
    "Builds an animated cursor from frames, shown in order: each FRAME is a\n"
    "PNG or bitmap (one frame), an icon or cursor (one frame of all its pages)\n"
    "or an animated cursor (each of its frames). --sizes makes every frame one\n"
    "page of each size S (1 to 256), as 'bmpf icon --sizes' does; else every\n"
    "page of a frame keeps its size, and a cursor frame is stored as it is.\n"
    "--hotspot X,Y is the hot spot at the size of each frame's largest image,\n"
    "scaled with the size of every page; else a cursor's pages keep theirs,\n"
    "scaled; else 0,0. --depth D sets the depth of every page (1, 4, 8, 24\n"
    "or 32); else as 'bmpf icon' chooses.\n"
    "\n"
    "Timing, in jiffies (1/60 s): --rate N is every step's (default 6, 100 ms),\n"
    "--rates gives one per step. --sequence gives the frame (from 1) of each\n"
    "step, frames may repeat; else each frame is one step. --title and\n"
    "--author are stored with the file. OUT appears only when complete; an\n"
    "existing OUT is replaced only with --force.\n"
    "\n"
    "Edits in place: --insert N puts the FRAMEs before frame N (N up to the\n"
    "frame count + 1), --replace N puts the one FRAME in the place of frame N,\n"
    "--delete N takes frame N and its steps out; or with no FRAME, the timing\n"
    "and text options alone change an existing FILE. The frames kept stay\n"
    "byte for byte, and so do the steps, renumbered (in a file of no sequence\n"
    "a new frame is a step where it stands; in one of a sequence it is in no\n"
    "step until --sequence says). The file stays the same file and is left\n"
    "as it was when the edit fails ('bmpf compact FILE.ani' rewrites one\n"
    "with nothing changed).",
    "bmpf animate busy.ani busy-*.png --sizes 32,48,64 --hotspot 16,16 --rate 4\n"
    "bmpf animate wait.ani a.cur b.cur --sequence 1,2,1 --rates 10,5,10 --title Wait\n"
    "bmpf animate wait.ani c.png --insert 2 --sizes 32,48\n"
    "bmpf animate wait.ani --rates 4,4,4"};

namespace {

// Reads "8" or "4,8,24", each at least `least`; false when a part is not such a number.
bool ParseCounts(const std::string& text, int32_t least, std::vector<uint32_t>* values) {
  // The loop runs while start is at most the size, not below it, so the empty part after a last
  // comma is still parsed: in "4," start becomes 2, equal to the size, and substr gives "" to
  // ParseNumber instead of the list ending quietly at 4. An empty text takes the same path once.
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    int32_t v = 0;
    // The part runs to the next comma or to the end of the text. In "4,8,24" the commas are found
    // at 1 and 3, which gives "4", "8" and "24".
    if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &v) ||
        v < least) {
      return false;
    }
    // The cast loses nothing as long as `least` is 0 or more, since a smaller v has returned
    // already. On a later failure the values read so far stay in the vector, so callers give up on
    // false and do not use it.
    values->push_back(static_cast<uint32_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// The checked form of AnimateValues. `out` is the file to make or to edit, `inputs` holds only the
// FRAME names that follow it, and `edit` records which options were given, so that an edit can
// tell a value asked for from a default.
struct AnimateArgs {
  std::string out;
  std::vector<std::string> inputs;
  AniWriteOptions options;
  AniEdit edit;
};

// What the command line gave animate.
struct AnimateValues {
  // Each option is kept as the text typed and whether it was given, so that ParseAnimateArgs can
  // word the errors itself. `deleted` stands for --delete, as delete is a C++ keyword.
  OptionValue sizes, hotSpot, depth, rate, rates, sequence, title, author, insert, replace, deleted;
  Args files;
};

// Returns "" or the words of the first usage error, in which case *out is half filled and must not
// be used. It opens no file: whether frame numbers exist and rates match the steps is left to
// CheckSteps, once the frames are known.
std::string ParseAnimateArgs(const AnimateValues& v, AnimateArgs* out) {
  AniWriteOptions& o = out->options;
  if (v.sizes.given) {
    if (!ParseCounts(v.sizes.text, 1, &o.sizes)) return "--sizes needs sizes, 1 to 256";
    // ParseCounts has only a lower bound, so the upper one is checked here, with the same words
    // for both.
    for (const uint32_t s : o.sizes) {
      if (s > kMaxIconSide) return "--sizes needs sizes, 1 to 256";
    }
    // A set drops repeats, so a smaller set means a size was given twice: "32,48,32" makes a set
    // of 2 from a list of 3.
    if (std::set<uint32_t>(o.sizes.begin(), o.sizes.end()).size() != o.sizes.size())
      return "--sizes gives a size twice";
  }
  if (v.hotSpot.given) {
    if (!ParseHotSpot(v.hotSpot.text, &o.hotSpot)) return "--hotspot needs X,Y (0 to 65535)";
    o.hotSpotGiven = true;
  }
  if (v.depth.given && (!ParseNumber(v.depth.text, &o.depth) ||
                        (o.depth != 1 && o.depth != 4 && o.depth != 8 && o.depth != 24 && o.depth != 32))) {
    return "--depth needs 1, 4, 8, 24 or 32";
  }
  if (v.rate.given) {
    std::vector<uint32_t> one;
    // --rate shares the list parser, so "4,5" parses but gives two values and is refused here. The
    // least value is 0, so a rate of 0 passes.
    if (!ParseCounts(v.rate.text, 0, &one) || one.size() != 1) return "--rate needs a number of jiffies";
    o.rate = one[0];
    out->edit.rateGiven = true;
  }
  if (v.rates.given) {
    if (!ParseCounts(v.rates.text, 0, &o.rates)) return "--rates needs jiffies, one per step";
    out->edit.ratesGiven = true;
  }
  if (v.sequence.given) {
    if (!ParseCounts(v.sequence.text, 1, &o.sequence)) return "--sequence needs frame numbers, from 1";
    // From here on frame numbers count from 0, as indexes into the frame list: --sequence 1,2,1
    // becomes 0,1,0. The least value of 1 above keeps this from wrapping round to a huge number.
    for (uint32_t& f : o.sequence) --f;
    out->edit.sequenceGiven = true;
  }
  if (v.title.given) {
    o.title = v.title.text;
    out->edit.titleGiven = true;
  }
  if (v.author.given) {
    o.author = v.author.text;
    out->edit.authorGiven = true;
  }
  // One table lets the three edits share their parsing. Its `value` members are references into v,
  // which outlives the table.
  const struct {
    const OptionValue& value;
    const char* name;
    AniEditKind kind;
  } edits[] = {{v.insert, "--insert", AniEditKind::kInsert},
               {v.replace, "--replace", AniEditKind::kReplace},
               {v.deleted, "--delete", AniEditKind::kDelete}};
  for (const auto& e : edits) {
    if (!e.value.given) continue;
    int32_t at = 0;
    if (!ParseNumber(e.value.text, &at) || at < 1) return std::string(e.name) + " needs a frame number, from 1";
    // The kind is set by the first edit found, so a second one given finds it no longer kNone.
    // Checking after the number is parsed means a bad number is reported first.
    if (out->edit.kind != AniEditKind::kNone) return "give one of --insert, --replace and --delete";
    out->edit.kind = e.kind;
    // Unlike the sequence, the position stays counted from 1.
    out->edit.at = static_cast<uint32_t>(at);
  }
  const Args& files = v.files;
  if (files.empty()) return "give the output and one or more frames";
  // Only a lower bound is checked here, as one FRAME argument can hold several frames (an animated
  // cursor gives each of its own). How many frames the edit really gets is known only once they
  // are listed.
  const bool framesNeeded = out->edit.kind == AniEditKind::kInsert || out->edit.kind == AniEditKind::kReplace;
  if (framesNeeded && files.size() < 2) return "--insert and --replace need frames";
  if (out->edit.kind == AniEditKind::kDelete && files.size() > 1) return "--delete takes no frames";
  out->out = files[0];
  // The first operand is the file written or edited, the rest are frames. With one operand
  // `inputs` is empty, which RunAnimate reads as an edit of options alone if the file exists.
  out->inputs.assign(files.begin() + 1, files.end());
  return "";
}

// "" when the steps fit the frames: a sequence of frames that exist, one
// rate per step.
std::string CheckSteps(const AniWriteOptions& o, size_t frames) {
  // f counts from 0, so with 3 frames --sequence 1,4 arrives as 0,3, and 3 >= 3 is reported as
  // frame 4. Later code indexes by these numbers and needs this check to have passed.
  for (const uint32_t f : o.sequence) {
    if (f >= frames) return "--sequence names frame " + std::to_string(f + 1) + " of " + FrameCount(frames);
  }
  // Without a sequence each frame is one step, so the step count is the frame count. With
  // --sequence 1,2,1 over two frames there are 3 steps, and --rates must give 3 values.
  const size_t steps = o.sequence.empty() ? frames : o.sequence.size();
  if (steps > kMaxAniSteps) return "more than " + std::to_string(kMaxAniSteps) + " steps";
  if (!o.rates.empty() && o.rates.size() != steps) {
    return "--rates gives " + std::to_string(o.rates.size()) + " rates for " + std::to_string(steps) +
           (steps == 1 ? " step" : " steps");
  }
  return "";
}

// The summary of a file written or edited; on standard error when the
// file itself goes to standard output.
void PrintAnimationSummary(const std::string& out, const AniWriteOptions& o, const std::vector<FrameSource>& frames,
                           const std::vector<WrittenFrame>& written) {
  const bool toStdout = out == "-";
  // The same count as in CheckSteps, so that the summary names the steps that were checked.
  const size_t steps = o.sequence.empty() ? frames.size() : o.sequence.size();
  std::string summary = (toStdout ? "standard output" : out) + ": animated cursor of " + FrameCount(frames.size()) +
                        ", " + std::to_string(steps) + " step" + (steps == 1 ? "" : "s") + "\n";
  // `written` and `frames` run in parallel: entry f of both is the same frame, so `written` must
  // not be longer than `frames`.
  for (size_t f = 0; f < written.size(); ++f) {
    summary += "  frame " + std::to_string(f + 1) + " (" + frames[f].name + "):\n";
    for (const std::string& page : written[f].pages) summary += "    " + page + "\n";
  }
  PrintSummary(summary, toStdout);
}

// Warns of the frames a sequence shows in no step.
void WarnOfUnshownFrames(const std::string& out, const AniWriteOptions& o, size_t frames) {
  if (o.sequence.empty()) return;
  // One flag per frame, all false at first. Setting shown[f] has no bounds check, so CheckSteps
  // must have passed for the same options and frame count.
  std::vector<bool> shown(frames);
  for (const uint32_t f : o.sequence) shown[f] = true;
  for (size_t f = 0; f < frames; ++f) {
    if (!shown[f])
      ReportWarning(o.switches, out, "frame " + std::to_string(f + 1) + " is in no step (--sequence shows it)");
  }
}

// Opens the inputs: the file being edited first when there is one.
std::string OpenInputs(const std::vector<std::string>& names, std::vector<Input>* inputs) {
  inputs->resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string error = (*inputs)[i].Open(names[i]);
    // The text already names the input that failed, so callers print it as it is and do not put
    // another file's name before it. Inputs after the failed one stay unopened.
    if (!error.empty()) return Error{InputName(names[i]), error}.Text();
  }
  return "";
}

// Edits the animated cursor OUT in place: it stays the same file, and is
// byte-identical when the edit fails.
int EditAnimation(AnimateArgs& a) {
  // The edited file goes in front as inputs[0], so the frames it keeps and the frames added come
  // from one list of inputs that WriteAnimatedCursor can read together.
  std::vector<std::string> names = a.inputs;
  names.insert(names.begin(), a.out);
  std::vector<Input> inputs;
  std::string error = OpenInputs(names, &inputs);
  if (!error.empty()) {
    PrintLine(error);
    return kExitFailed;
  }
  if (inputs[0].Description().kind != InputKind::kAnimatedCursor) {
    return ReportError({a.out, "not an animated cursor (.ani); left as it was"});
  }
  // The file has to be sound before an edit is planned on the frames and steps its description
  // gives. Nothing has been written up to the EditInPlace call below, hence "left as it was" in
  // the messages before it.
  error = AniFault(inputs[0]);
  if (!error.empty()) return ReportError({a.out, error + "; left as it was"});
  std::vector<FrameSource> added, frames;
  // Listing starts at input 1, since input 0 is the file being edited and its frames are not
  // additions. RunAnimate passes 0, as all its inputs are frames.
  error = ListFrames(inputs, 1, &added);
  if (!error.empty()) {
    PrintLine(error);
    return kExitFailed;
  }
  // The plan makes the full frame list after the edit and may change the options too, which it
  // gets by pointer. CheckSteps therefore has to follow it and look at the result, not at what the
  // command line gave.
  error = PlanAniEdit(inputs[0].Description().ani, 0, added, a.edit, &a.options, &frames);
  if (error.empty()) error = CheckSteps(a.options, frames.size());
  if (!error.empty()) return ReportError({a.out, error + "; left as it was"});
  std::vector<WrittenFrame> written;
  // The callback writes to the path EditInPlace gives it, not to a.out, while `inputs` still
  // serves the frames kept from the file being edited. `inputs` and `frames` are captured by
  // reference and must live until the call returns.
  error = EditInPlace(
      a.out, [&](const std::string& work) { return WriteAnimatedCursor(work, inputs, frames, a.options, &written); });
  if (!error.empty()) return ReportError({a.out, error});
  PrintAnimationSummary(a.out, a.options, frames, written);
  WarnOfUnshownFrames(a.out, a.options, frames.size());
  return kExitOk;
}

// Tests that need no frame data come first, so that a refused or skipped output costs no reading
// of the inputs.
int RunAnimate(const AnimateValues& values, const Switches& switches) {
  AnimateArgs parsed;
  std::string error = ParseAnimateArgs(values, &parsed);
  if (!error.empty()) return UsageError("animate", error);
  parsed.options.switches = switches;
  // An edit option always means an edit. With no frames it is one only if the file exists:
  // 'animate wait.ani --rates 4,4,4' changes an existing wait.ani, and otherwise ends at the error
  // below that asks for frames.
  const bool editing = parsed.edit.kind != AniEditKind::kNone || (parsed.inputs.empty() && ReplacesFile(parsed.out));
  if (editing) return EditAnimation(parsed);
  if (parsed.inputs.empty()) return UsageError("animate", "give one or more frames");
  error = RefuseTerminal(parsed.out, switches.force);
  if (!error.empty()) return ReportError({"standard output", error});
  bool skipped = false;
  error = CheckNewOutput(parsed.out, parsed.inputs, switches.noClobber, &skipped);
  if (!error.empty()) return ReportError({parsed.out == "-" ? "standard output" : parsed.out, error});
  // Skipping an output is a success, so that a script running with that switch does not stop on
  // it.
  if (skipped) {
    ReportSkipped(parsed.out);
    return kExitOk;
  }
  // This follows the skip test, so that a file to be skipped is reported as skipped and not as an
  // error about --force.
  if (!switches.force && ReplacesFile(parsed.out))
    return ReportError({parsed.out, "exists (give --force to replace it)"});
  std::vector<Input> inputs(parsed.inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    error = inputs[i].Open(parsed.inputs[i]);
    if (!error.empty()) return ReportError({InputName(parsed.inputs[i]), error});
  }
  std::vector<FrameSource> frames;
  error = ListFrames(inputs, 0, &frames);
  if (!error.empty()) {
    PrintLine(error);
    return kExitFailed;
  }
  // Only now is the frame count known. A mismatch is a usage error here because the steps come
  // from the command line alone, while EditAnimation reports it against the file.
  error = CheckSteps(parsed.options, frames.size());
  if (!error.empty()) return UsageError("animate", error);
  std::vector<WrittenFrame> written;
  // Nothing appears under the output's name unless the callback succeeds. It fills `written`,
  // which the summary below reads.
  error = WriteNewFile(parsed.out, [&](const std::string& work) {
    return WriteAnimatedCursor(work, inputs, frames, parsed.options, &written);
  });
  if (!error.empty()) return ReportError({parsed.out, error});
  PrintAnimationSummary(parsed.out, parsed.options, frames, written);
  return kExitOk;
}

}  // namespace

// An edit that asks for nothing: `edit` and the other options keep their defaults and there are no
// added frames, so EditAnimation writes the file again from its own frames. It returns the exit
// status and does its own reporting.
int CompactAnimatedCursor(const std::string& path, const Switches& switches) {
  AnimateArgs a;
  a.out = path;
  a.options.switches = switches;
  return EditAnimation(a);
}

// AddValue keeps pointers into *v that are filled when the command line is parsed, after this
// function has returned. The returned callback shares ownership of v, which keeps them valid until
// it has run.
CommandRun DefineAnimate(CLI::App* app) {
  auto v = std::make_shared<AnimateValues>();
  AddValue(app, "--sizes", "S1,S2,...", &v->sizes, "one page of each size (1 to 256) in every frame");
  AddValue(app, "--hotspot", "X,Y", &v->hotSpot,
           "the hot spot at the size of each frame's largest image, scaled with every page");
  AddValue(app, "--depth", "D", &v->depth, "the depth of every page: 1, 4, 8, 24 or 32");
  AddValue(app, "--rate", "N", &v->rate, "every step's rate in jiffies (1/60 s; default 6)");
  AddValue(app, "--rates", "R1,R2,...", &v->rates, "one rate a step, in jiffies");
  AddValue(app, "--sequence", "F1,F2,...", &v->sequence, "the frame (from 1) of each step");
  AddValue(app, "--title", "TEXT", &v->title, "the title stored with the file");
  AddValue(app, "--author", "TEXT", &v->author, "the author stored with the file");
  AddValue(app, "--insert", "N", &v->insert, "edit FILE in place: put the FRAMEs before frame N");
  AddValue(app, "--replace", "N", &v->replace, "edit FILE in place: put the one FRAME in the place of frame N");
  AddValue(app, "--delete", "N", &v->deleted, "edit FILE in place: take frame N and its steps out");
  AddOperands(app, &v->files);
  return [v](const Switches& switches) { return RunAnimate(*v, switches); };
}

}  // namespace bmpf_tool
