// ShiftFileTail piece by piece, and fltDeletePage's examples and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bitmap_files.h"
#include "support/save_runner.h"
#include "support/temp_files.h"
#include "write/write_ops.h"

using namespace bmpf_test;

namespace {

// Half-open range, `to` excluded, with no check of its own; the file's size is asserted before
// slices are compared.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t to) {
  return std::vector<uint8_t>(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

Bytes Pattern(size_t n) {
  Bytes b;
  // i * 7 alone repeats every 256 bytes, so two pieces of 1024 put in the wrong order would look
  // the same. The i / 251 term tells them apart: byte 0 is 0, byte 1024 is 4.
  for (size_t i = 0; i < n; ++i) b.U8(static_cast<uint8_t>(i * 7 + i / 251));
  return b;
}

// Runs ShiftFileTail on a file and returns the journal of the call.
std::vector<HostFileEvent> Shift(const std::string& path, uint32_t from, uint32_t to, int32_t* result) {
  const int32_t file = KernelFileOpen(path.c_str(), 0x8002, 0x80);
  // Started after the open and stopped before the close, so the journal holds just the events of
  // the shift itself.
  HostJournalStart();
  *result = bmpf::ShiftFileTail(file, from, to);
  HostJournalStop();
  KernelFileClose(file);
  std::vector<HostFileEvent> events(4096);
  events.resize(static_cast<size_t>(HostJournalEvents(events.data(), 4096)));
  return events;
}

// The (position, bytes) of every read: a seek from the start then a read.
std::vector<std::pair<int32_t, int32_t>> Reads(const std::vector<HostFileEvent>& events) {
  std::vector<std::pair<int32_t, int32_t>> reads;
  // Begins at 1 because each read is judged with the event before it. The seek's result is the
  // position reached, the read's result the number of bytes it got.
  for (size_t i = 1; i < events.size(); ++i) {
    if (events[i].op == 'R' && events[i - 1].op == 'S' && events[i - 1].b == 0) {
      reads.emplace_back(events[i - 1].result, events[i].result);
    }
  }
  return reads;
}

// Moving up by 16 has to begin at the end, or a write would cover bytes not yet read. The tail of
// 3000 - 22 = 2978 bytes goes as 1024 + 1024 + 930, so the reads start at 3000 - 1024 = 1976, then
// 952, then 22.
TEST(ShiftFileTail, GrowsBackToFrontInPiecesOf1024) {
  TempDir dir;
  const Bytes old = Pattern(3000);
  const std::string path = dir.Write("tail.bin", old);
  int32_t rc = 0;
  const auto events = Shift(path, 22, 38, &rc);
  EXPECT_EQ(rc, 1);
  const std::vector<uint8_t> now = ReadWholeFile(path);
  ASSERT_EQ(now.size(), 3016u);
  EXPECT_EQ(Slice(now, 38, 3016), Slice(old.vec(), 22, 3000));
  EXPECT_EQ(Slice(now, 0, 22), Slice(old.vec(), 0, 22));
  const std::vector<std::pair<int32_t, int32_t>> want = {{1976, 1024}, {952, 1024}, {22, 930}};
  EXPECT_EQ(Reads(events), want);
}

// Moving down has to begin at the front for the same reason. The tail of 3000 - 38 = 2962 bytes
// goes as 1024 + 1024 + 914, read at 38, 1062 and 2086, and the file ends 16 bytes shorter at
// 2984.
TEST(ShiftFileTail, ShrinksFrontToBackAndCutsTheFile) {
  TempDir dir;
  const Bytes old = Pattern(3000);
  const std::string path = dir.Write("tail.bin", old);
  int32_t rc = 0;
  const auto events = Shift(path, 38, 22, &rc);
  EXPECT_EQ(rc, 1);
  const std::vector<uint8_t> now = ReadWholeFile(path);
  ASSERT_EQ(now.size(), 2984u);
  EXPECT_EQ(Slice(now, 22, 2984), Slice(old.vec(), 38, 3000));
  EXPECT_EQ(Slice(now, 0, 22), Slice(old.vec(), 0, 22));
  const std::vector<std::pair<int32_t, int32_t>> want = {{38, 1024}, {1062, 1024}, {2086, 914}};
  EXPECT_EQ(Reads(events), want);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().op, 'W');
  EXPECT_EQ(events.back().a, 0) << "a write of 0 bytes cuts the file";
}

// The 90-byte tail moves 2500 bytes on, far past the old end at 100, so the file grows to 2600.
// What lies between the old tail and the new one is not checked.
TEST(ShiftFileTail, GapWiderThanTheTailAndNoShift) {
  TempDir dir;
  const Bytes old = Pattern(100);
  const std::string path = dir.Write("tail.bin", old);
  int32_t rc = 0;
  Shift(path, 10, 2510, &rc);
  EXPECT_EQ(rc, 1);
  std::vector<uint8_t> now = ReadWholeFile(path);
  ASSERT_EQ(now.size(), 2600u);
  EXPECT_EQ(Slice(now, 2510, 2600), Slice(old.vec(), 10, 100));
  EXPECT_EQ(Slice(now, 0, 10), Slice(old.vec(), 0, 10));

  // Equal positions succeed without a single file event.
  const auto none = Shift(path, 40, 40, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(none.empty());
  // The whole tail can go: the file ends at `to`.
  Shift(path, 2600, 5, &rc);
  // The shift from 2600 starts at the very end of the file, so there is no tail to move and only
  // the cut at 5 is left.
  EXPECT_EQ(ReadWholeFile(path), Slice(old.vec(), 0, 5));
}

TEST(ShiftFileTail, FailuresAreReported) {
  TempDir dir;
  for (int32_t direction : {+1, -1}) {
    // Growing writes 4 times (the lengthening, 3 pieces), shrinking 3 times
    // before the cut.
    for (int32_t n = 1; n <= (direction > 0 ? 4 : 3); ++n) {
      SCOPED_TRACE("direction " + std::to_string(direction) + ", fault " + std::to_string(n));
      const std::string path = dir.Write("tail.bin", Pattern(3000));
      int32_t rc = 0;
      // The n-th write is made short and gives -5. Shrinking stops at 3 because its fourth write
      // is the cut, which has no bytes to fall short of.
      HostShortWrite(n);
      Shift(path, direction > 0 ? 22 : 38, direction > 0 ? 38 : 22, &rc);
      HostClearFaults();
      EXPECT_EQ(rc, -5);
      // The earlier fault is cleared first, so one fault is armed at a time. The file is not laid
      // down again, as only the result matters here.
      HostFailSeek(n);
      Shift(path, direction > 0 ? 22 : 38, direction > 0 ? 38 : 22, &rc);
      HostClearFaults();
      EXPECT_EQ(rc, -4);
    }
  }
}

// Two 32 x 32 4-bit images of 744 bytes: 1526 bytes, entries at 6 and 22
// with offsets 38 and 782.
Bytes TwoPageIcon() {
  IconImage a = PlainIconImage(32, 32, 4), b = PlainIconImage(32, 32, 4);
  Bytes ba, bb;
  // One body counts up from 1 and the other down from 200, both wrapping at 256, so a check that
  // found the wrong image would fail.
  for (size_t i = 0; i < a.body.size(); ++i) ba.U8(static_cast<uint8_t>(i + 1));
  for (size_t i = 0; i < b.body.size(); ++i) bb.U8(static_cast<uint8_t>(200 - i));
  a.body = ba;
  b.body = bb;
  return IconFile(1, {a, b});
}

int32_t Delete(const std::string& path, int32_t page) {
  DeletePageRequest r;
  r.fileName = path.c_str();
  r.pageNumber = page;
  return fltDeletePage(&r);
}

// Dropping entry 1 takes 16 bytes out of the directory and nothing else: entry 2 moves to 6, its
// offset goes from 782 to 766, and the file shrinks from 1526 to 1510. The deleted image's bytes
// stay where the shift puts them.
TEST(DeletePage, FirstOfTwoPages) {
  TempDir dir;
  const Bytes old = TwoPageIcon();
  ASSERT_EQ(old.size(), 1526u);
  ASSERT_EQ(Le32(old.vec(), 6 + 12), 38u);
  ASSERT_EQ(Le32(old.vec(), 22 + 12), 782u);
  const std::string path = dir.Write("two.ico", old);
  const LiveCounts live = Live();
  ASSERT_EQ(Delete(path, 1), 1);
  EXPECT_TRUE(Live() == live);
  const std::vector<uint8_t> now = ReadWholeFile(path);
  ASSERT_EQ(now.size(), 1510u);
  EXPECT_EQ(Le16(now, 4), 1u);
  // Stops at 18, as the 4 offset bytes that follow are corrected and differ from the old ones.
  EXPECT_EQ(Slice(now, 6, 18), Slice(old.vec(), 22, 34)) << "the old entry 2";
  EXPECT_EQ(Le32(now, 6 + 12), 766u);
  EXPECT_EQ(Slice(now, 22, 766), Slice(old.vec(), 38, 782)) << "the deleted image, unreferenced";
  EXPECT_EQ(Slice(now, 766, 1510), Slice(old.vec(), 782, 1526));
}

// Entry 1 stays in place, but its image still moves 16 bytes down with the directory's end, so its
// offset has to go from 38 to 22.
TEST(DeletePage, SecondOfTwoPages) {
  TempDir dir;
  const Bytes old = TwoPageIcon();
  const std::string path = dir.Write("two.ico", old);
  ASSERT_EQ(Delete(path, 2), 1);
  const std::vector<uint8_t> now = ReadWholeFile(path);
  ASSERT_EQ(now.size(), 1510u);
  EXPECT_EQ(Le16(now, 4), 1u);
  EXPECT_EQ(Slice(now, 6, 18), Slice(old.vec(), 6, 18));
  EXPECT_EQ(Le32(now, 6 + 12), 22u);
  EXPECT_EQ(Slice(now, 22, 766), Slice(old.vec(), 38, 782));
  EXPECT_EQ(Slice(now, 766, 1510), Slice(old.vec(), 782, 1526));
}

TEST(DeletePage, MiddleOfThreeKeepsEveryOtherImageReachable) {
  TempDir dir;
  const std::string path = dir.Write(
      "three.cur", IconFile(2, {PlainIconImage(10, 10, 1), PlainIconImage(20, 20, 4), PlainIconImage(30, 30, 8)}));
  ASSERT_EQ(Delete(path, 2), 1);
  const std::vector<uint8_t> now = ReadWholeFile(path);
  EXPECT_EQ(Le16(now, 2), 2u);
  ASSERT_EQ(Le16(now, 4), 2u);
  for (uint32_t p = 1; p <= 2; ++p) {
    // Follows each entry to its image, offset fields at 18 and 34, and compares the width in the
    // image's header with the one in the entry. A wrong correction of the offset would make them
    // differ.
    const uint32_t at = Le32(now, 16 * p - 10 + 12);
    ASSERT_LT(at + 8, now.size());
    EXPECT_EQ(Le32(now, at + 4), now[16 * p - 10]) << "page " << p << " header width";
  }
  EXPECT_EQ(now[6], 10);
  EXPECT_EQ(now[22], 30);
}

// The whole directory is checked whichever page is asked for: page 1 is refused when entry 2 names
// an image at 5000 in a file of 1526 bytes. A page number out of range gives -310 even in a file
// of one page; -311 is for the valid request that would leave none.
TEST(DeletePage, RefusalsLeaveTheFileUnchanged) {
  TempDir dir;
  const Bytes one = IconFile(1, {PlainIconImage(8, 8, 1)});
  const Bytes two = TwoPageIcon();
  // Two entries need 6 + 2 * 16 = 38 bytes, so 30 cuts entry 2 in half.
  Bytes truncated = TwoPageIcon().Resize(30);
  Bytes pastTheEnd = TwoPageIcon();
  pastTheEnd.PutU32(22 + 12, 5000);
  const struct {
    const char* name;
    Bytes file;
    int32_t page, result;
  } cases[] = {
      {"the only page", one, 1, -311},
      {"page 2 of one", one, 2, -310},
      {"page 0", two, 0, -310},
      {"page -1", two, -1, -310},
      {"one past the count", two, 3, -310},
      {"empty file", Bytes(), 1, -310},
      {"five bytes", Bytes{0, 0, 1, 0, 2}, 1, -310},
      {"a bitmap", BitmapFile(CoreHeader(2, 2, 24), Bytes().Zeros(16)), 1, -310},
      {"reserved not 0", Bytes{0, 1, 1, 0, 2, 0}.Zeros(100), 1, -310},
      {"type 3", Bytes{0, 0, 3, 0, 2, 0}.Zeros(100), 1, -310},
      {"no images", Bytes{0, 0, 1, 0, 0, 0}.Zeros(100), 1, -310},
      {"directory cut short", truncated, 1, -310},
      {"an image past the end of the file", pastTheEnd, 1, -310},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("page.ico", c.file);
    const LiveCounts live = Live();
    EXPECT_EQ(Delete(path, c.page), c.result);
    EXPECT_EQ(ReadWholeFile(path), c.file.vec());
    EXPECT_TRUE(Live() == live) << "the file is closed";
  }
  // A file that cannot be opened has its own code, apart from one that opens but is no icon.
  EXPECT_EQ(Delete(dir.Path("missing.ico"), 1), -14);
  EXPECT_EQ(Delete(dir.Path(""), 1), -14) << "a folder cannot be opened for writing";
}

TEST(DeletePage, NeedsNoCallTable) {
  TempDir dir;
  const std::string path = dir.Write("two.ico", TwoPageIcon());
  // Fills made by earlier tests would otherwise be counted too. A deletion has no callbacks to
  // run, so it must work without the table.
  HostResetCounters();
  EXPECT_EQ(Delete(path, 2), 1);
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.callTableFills, 0);
}

}  // namespace
