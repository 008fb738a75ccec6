/*
 * Plans an edit without touching a file: PlanAniEdit checks the request, fills in the options the
 * command did not give, lists the frame sources in their new order and has KeepSteps adapt the
 * steps. Frame numbers count from 1 in the edit and from 0 in the steps.
 */
#include "cursors/ani_edit.h"

#include <algorithm>

#include "cursors/ani_layout.h"

namespace bmpf_tool {
namespace {

// The old file's steps after the edit: each step's frame renumbered, the
// steps of a deleted frame dropped; with no sequence, each frame one step
// with the rate it had (an inserted frame the default rate).
void KeepSteps(const AnimatedCursor& old, const AniEdit& edit, size_t inserted, AniWriteOptions* o) {
  // With kNone, edit.at may be 0 and this wraps around, which does no harm as only deletes and
  // inserts use it.
  const uint32_t at = edit.at - 1;
  std::vector<uint32_t> sequence, rates;
  for (size_t i = 0; i < old.steps.size(); ++i) {
    uint32_t frame = old.steps[i].frame;
    // Deleting frame 2 (at = 1) turns steps 0, 1, 2, 1 into 0, 1. Inserting two frames there turns
    // 0, 1, 2 into 0, 3, 4.
    if (edit.kind == AniEditKind::kDelete && frame == at) continue;
    if (edit.kind == AniEditKind::kDelete && frame > at) --frame;
    if (edit.kind == AniEditKind::kInsert && frame >= at) frame += static_cast<uint32_t>(inserted);
    sequence.push_back(frame);
    rates.push_back(old.steps[i].rate);
  }
  const bool ordered = (old.flags & ani_layout::kFlagSequence) && old.sequenceChunk;
  if (!ordered && edit.kind == AniEditKind::kInsert) {
    // Each frame in turn: the new frames are steps where they stand.
    for (size_t k = 0; k < inserted; ++k) {
      sequence.insert(sequence.begin() + at + static_cast<long>(k), at + static_cast<uint32_t>(k));
      rates.insert(rates.begin() + at + static_cast<long>(k), o->rate);
    }
  }
  if (!edit.sequenceGiven) o->sequence = ordered ? sequence : std::vector<uint32_t>();
  if (!edit.ratesGiven && !edit.rateGiven) {
    // When every step has the default rate no table is needed, since o->rate was set to that same
    // rate.
    const bool oneRate = std::all_of(rates.begin(), rates.end(), [&](uint32_t r) { return r == old.defaultRate; });
    o->rates = old.rateChunk && !oneRate ? rates : std::vector<uint32_t>();
  }
}

}  // namespace

std::string PlanAniEdit(const AnimatedCursor& old, size_t oldInput, const std::vector<FrameSource>& added,
                        const AniEdit& edit, AniWriteOptions* o, std::vector<FrameSource>* frames) {
  const uint32_t count = static_cast<uint32_t>(old.frames.size());
  // An insert may name one place past the last frame, which appends.
  const uint32_t last = edit.kind == AniEditKind::kInsert ? count + 1 : count;
  if (edit.kind != AniEditKind::kNone && (edit.at < 1 || edit.at > last)) {
    return "no frame " + std::to_string(edit.at) + " (it has " + FrameCount(count) + ")";
  }
  if (edit.kind == AniEditKind::kDelete && count == 1) return "cannot delete the only frame";
  if (edit.kind == AniEditKind::kReplace && added.size() != 1) return "--replace takes one frame";
  // This must come before KeepSteps, which gives inserted frames o->rate.
  if (!edit.rateGiven) o->rate = old.defaultRate;
  if (!edit.titleGiven) o->title = old.title;
  if (!edit.authorGiven) o->author = old.author;
  for (uint32_t f = 1; f <= count; ++f) {
    if (edit.kind == AniEditKind::kInsert && f == edit.at) frames->insert(frames->end(), added.begin(), added.end());
    if (edit.kind == AniEditKind::kReplace && f == edit.at) {
      frames->push_back(added.front());
      continue;
    }
    if (edit.kind == AniEditKind::kDelete && f == edit.at) continue;
    frames->push_back(FrameSource{oldInput, f, "was frame " + std::to_string(f), true});
  }
  // The loop ends at count, so an append is done here.
  if (edit.kind == AniEditKind::kInsert && edit.at == count + 1)
    frames->insert(frames->end(), added.begin(), added.end());
  KeepSteps(old, edit, edit.kind == AniEditKind::kInsert ? added.size() : 0, o);
  return "";
}

}  // namespace bmpf_tool
