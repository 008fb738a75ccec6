// Icons and cursors edited in place: AddIconImage's insert and replace modes
// and slot table, the directory corrections, ShiftFileTail, fltDeletePage.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "support/bitmap_files.h"
#include "support/save_runner.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

// An icon image whose body bytes are `seed`, seed + 1, ... so that moved
// images can be recognised.
IconImage MarkedImage(int32_t w, int32_t h, uint16_t bits, uint8_t seed) {
  IconImage im = PlainIconImage(w, h, bits);
  // Only the body is swapped, for one of the same length, so the header and the sizes written to
  // the directory still fit. The byte values wrap at 256.
  Bytes body;
  for (size_t i = 0; i < im.body.size(); ++i) body.U8(static_cast<uint8_t>(seed + i));
  im.body = body;
  return im;
}

// Takes the bytes from `from` up to but not including `to`. Nothing checks the range here, so the
// tests assert the file's size before they slice it.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t to) {
  return std::vector<uint8_t>(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

// Widths of the images the directory names, read from each image's own
// header, so a wrong offset shows as a wrong width.
std::vector<int32_t> PageWidths(const std::vector<uint8_t>& f) {
  std::vector<int32_t> widths;
  const uint32_t count = Le16(f, 4);
  for (uint32_t p = 1; p <= count; ++p) {
    // Page numbers start at 1, after the 6-byte file header: page 1 has its entry at 6, page 2 at
    // 22. The last 4 bytes of an entry, from entry + 12, hold the image's offset.
    const uint32_t entry = 16 * p - 10;
    const uint32_t at = Le32(f, entry + 12);
    // The bounds test has to come first, as the other two read the 40-byte header at `at`. A page
    // that fails one of them gives -1, which is in none of the expected lists.
    if (at + 40 > f.size() || Le32(f, at) != 40 || Le32(f, at + 4) != f[entry]) {
      widths.push_back(-1);
    } else {
      widths.push_back(f[entry]);
    }
  }
  return widths;
}

class IconEdit : public ::testing::Test {
 protected:
  // With no mask provider the AND mask comes out as zeros, which the byte-for-byte checks below
  // rely on.
  void SetUp() override { HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, nullptr); }
  // Runs after a failed ASSERT too, so a fault still armed or a provider set by one test does not
  // reach the next.
  void TearDown() override {
    HostResetCallTable();
    HostClearFaults();
  }

  // Saves a w x h image at `bits` into the icon file with these page settings.
  int32_t Add(int32_t format, int32_t w, int32_t h, int32_t bits, int32_t page, uint32_t options, uint32_t flags,
              ScriptedSave* script = nullptr) {
    // A test that wants to look at the callback counts, rows or palette afterwards passes its own
    // script; the others make do with this one.
    ScriptedSave local(w, h, bits);
    ScriptedSave& s = script ? *script : local;
    SaveRequest r = ScriptedRequest(&s, path, format, bits);
    r.pageNumber = page;
    r.pageOptions = options;
    r.saveFlags = flags;
    const int32_t rc = fltSave(&r);
    // Read back whatever the result was, so that a refused save can be compared with the old
    // bytes.
    file = ReadWholeFile(path);
    return rc;
  }

  TempDir dir;
  // Built from `dir`, which therefore has to be declared before it.
  std::string path = dir.Path("edit.ico");
  std::vector<uint8_t> file;
};

// One 32 x 32 4-bit image takes 40 header + 64 palette + 32 * 16 colour + 32 * 4 mask = 744 bytes,
// so the old file is 22 + 744 = 766. A second entry adds 16 bytes and pushes the old image from 22
// to 38; the new image goes behind it at 766 + 16 = 782 and ends at 1526.
TEST_F(IconEdit, InsertingShiftsEverythingAndCorrectsOffsets) {
  const Bytes old = IconFile(1, {MarkedImage(32, 32, 4, 1)});
  ASSERT_EQ(old.size(), 766u);
  dir.Write("edit.ico", old);
  ASSERT_EQ(Add(FMT_ICO, 32, 32, 4, -1, 0, SAVEF_INSERT), 1);
  ASSERT_EQ(file.size(), 1526u);
  EXPECT_EQ(Le16(file, 4), 2u);
  EXPECT_EQ(Le32(file, 6 + 12), 38u) << "entry 1 follows its image";
  EXPECT_EQ(Slice(file, 22, 38), (Bytes{32, 32, 16, 0, 0, 0, 0, 0}.U32(744).U32(782).vec()));
  EXPECT_EQ(Slice(file, 38, 782), Slice(old.vec(), 22, 766)) << "the old image moved 16 bytes on";
  EXPECT_EQ(Le32(file, 782), 40u);
  // The height in an image's header counts the colour rows and the mask rows together: 2 * 32.
  EXPECT_EQ(Le32(file, 782 + 8), 64u);
}

// The new 16 x 16 1-bit image takes 40 + 8 + 16 * 4 + 16 * 4 = 176 bytes and is appended at 766,
// giving 942. The directory does not grow, so nothing has to move; entry 1 is simply pointed at
// the new image.
TEST_F(IconEdit, ReplacingWritesAtTheEndAndKeepsTheOldBytes) {
  const Bytes old = IconFile(1, {MarkedImage(32, 32, 4, 1)});
  dir.Write("edit.ico", old);
  ScriptedSave s(16, 16, 1);
  ASSERT_EQ(Add(FMT_ICO, 16, 16, 1, 1, 0, 0, &s), 1);
  ASSERT_EQ(file.size(), 942u);
  EXPECT_EQ(Le16(file, 4), 1u);
  EXPECT_EQ(Slice(file, 6, 22), (Bytes{16, 16, 2, 0, 0, 0, 0, 0}.U32(176).U32(766).vec()));
  EXPECT_EQ(Slice(file, 22, 766), Slice(old.vec(), 22, 766)) << "the replaced image stays, unreferenced";
  EXPECT_EQ(Slice(file, 766 + 40, 766 + 48), Slice(s.palette, 8, 16));
  EXPECT_EQ(Slice(file, 766 + 48, 766 + 48 + 64), s.rows);
  EXPECT_EQ(Slice(file, 766 + 112, 942), std::vector<uint8_t>(64, 0)) << "opaque AND mask";
}

TEST_F(IconEdit, PlacementSlotTable) {
  struct Case {
    const char* name;
    int32_t page;
    uint32_t options, flags;
    std::vector<int32_t> widths;
  };
  // Each case starts from pages of width 10, 20 and 30 and saves one of width 40, so the place of
  // 40 shows the slot, and the length of the list shows whether a page was added or replaced.
  // Either insert flag beats the replace option. With neither option, page 2 inserts but page 0,
  // page 1 and no page replace.
  const Case cases[] = {
      {"page 2, no option: inserted as page 2", 2, 0, 0, {10, 40, 20, 30}},
      {"page 2, replace", 2, PAGEOPT_REPLACE, 0, {10, 40, 30}},
      {"no page: the last page is replaced", -1, 0, 0, {10, 20, 40}},
      {"page past the end: added last", 9, 0, 0, {10, 20, 30, 40}},
      {"page past the end, replace: the last page", 9, PAGEOPT_REPLACE, 0, {10, 20, 40}},
      {"page 0 replaces page 1", 0, 0, 0, {40, 20, 30}},
      {"page 0, insert: becomes page 1", 0, PAGEOPT_INSERT, 0, {40, 10, 20, 30}},
      {"page 1, no option: replaced", 1, 0, 0, {40, 20, 30}},
      {"page 3, insert wins over replace", 3, PAGEOPT_INSERT | PAGEOPT_REPLACE, 0, {10, 20, 40, 30}},
      {"no page, insert flag: added last", -1, 0, SAVEF_INSERT, {10, 20, 30, 40}},
      {"page 2, replace option but insert flag", 2, PAGEOPT_REPLACE, SAVEF_INSERT, {10, 40, 20, 30}},
      {"page 1, insert flag: becomes page 1", 1, 0, SAVEF_INSERT, {40, 10, 20, 30}},
      {"page 3 as last page, replaced", 3, PAGEOPT_REPLACE, 0, {10, 20, 40}},
      {"a page below -1 is no page", -7, 0, 0, {10, 20, 40}},
      {"other option bits are not looked at", 2, 0x3FF, 0, {10, 40, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Laid down afresh for each case, so that no case builds on the result of the one before.
    dir.Write("edit.ico",
              IconFile(1, {MarkedImage(10, 10, 1, 1), MarkedImage(20, 20, 1, 2), MarkedImage(30, 30, 1, 3)}));
    ASSERT_EQ(Add(FMT_ICO, 40, 40, 4, c.page, c.options, c.flags), 1);
    EXPECT_EQ(PageWidths(file), c.widths);
  }
}

TEST_F(IconEdit, ExistingFileKeepsItsType) {
  for (uint16_t type : {1, 2}) {
    for (int32_t format : {FMT_ICO, FMT_CUR}) {
      SCOPED_TRACE("type " + std::to_string(type) + " saved as " + std::to_string(format));
      IconImage im = MarkedImage(8, 8, 1, 5);
      // Values other than 0, so that an entry rewritten by the save would show.
      im.planesOrHotX = 3;
      im.bitCountOrHotY = 4;
      dir.Write("edit.ico", IconFile(type, {im}));
      ASSERT_EQ(Add(format, 16, 16, 8, -1, PAGEOPT_INSERT, 0), 1);
      EXPECT_EQ(Le16(file, 2), type);
      // One 4-byte read covers both 16-bit hot spot fields of entry 2, which starts at 22.
      EXPECT_EQ(Le32(file, 22 + 4), 0u) << "the new entry's hot spot is 0, 0";
      EXPECT_EQ(Le16(file, 6 + 4), 3u) << "the old entry keeps its hot spot";
    }
  }
}

// An existing file that fails the directory checks is treated like no file at all: it is replaced
// as a whole, the page number and the insert option have no effect, and the type comes from the
// requested format.
TEST_F(IconEdit, FilesThatAreNoIconAreSavedOverWithANewOne) {
  Bytes bitmap = BitmapFile(CoreHeader(2, 2, 24), Bytes().Zeros(16));
  Bytes manyImages = IconFile(1, {MarkedImage(8, 8, 1, 1)});
  manyImages.PutU32(2, 0x00050001);  // type 1, 5 images: the directory runs past the file
  Bytes insideDirectory = IconFile(1, {MarkedImage(8, 8, 1, 1), MarkedImage(8, 8, 1, 2)});
  // Two entries make the directory end at 6 + 2 * 16 = 38, so an image at 30 would overlap entry
  // 2.
  insideDirectory.PutU32(6 + 12, 30);  // the first image inside the directory
  Bytes pastTheEnd = IconFile(1, {MarkedImage(8, 8, 1, 1)});
  pastTheEnd.PutU32(6 + 12, 0xFFFFFFF8);  // moving it 16 bytes on would wrap
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", Bytes()},
      {"a bitmap", bitmap},
      {"three bytes", Bytes{0, 0, 1}},
      {"reserved not 0", Bytes{1, 0, 1, 0, 1, 0}.Zeros(64)},
      {"type 3", Bytes{0, 0, 3, 0, 1, 0}.Zeros(64)},
      {"no images", Bytes{0, 0, 1, 0, 0, 0}.Zeros(64)},
      {"directory past the end", manyImages},
      {"an image inside the directory", insideDirectory},
      {"an image past the end of the file", pastTheEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    dir.Write("edit.ico", c.second);
    ScriptedSave s(4, 4, 4);
    ASSERT_EQ(Add(FMT_CUR, 4, 4, 4, 2, PAGEOPT_INSERT, 0, &s), 1);
    EXPECT_EQ(s.starts, 1) << "only the new file's start";
    EXPECT_EQ(Le16(file, 2), 2u);
    EXPECT_EQ(Le16(file, 4), 1u);
    // A row of 4 pixels takes 2 bytes at 4 bits and 1 byte in the mask, each padded to 4. With 4
    // such row pairs the file has 22 + 40 + 64 + 32 = 158 bytes.
    EXPECT_EQ(file.size(), 22 + 40 + 64 + 4 * (4 + 4u));
  }
}

// The count field has 16 bits, so 65535 is the most it can hold and one more page would wrap it to
// 0. The check has to come before the start callback and before the tail is shifted.
TEST_F(IconEdit, InsertIntoAFullDirectoryIsRefusedBeforeAnyChange) {
  // 65535 entries, all naming one image behind the directory.
  const uint32_t count = 65535, imageAt = 6 + 16 * count;
  Bytes full;
  full.U16(0).U16(1).U16(count);
  for (uint32_t i = 0; i < count; ++i) full.U8(1).U8(1).U8(2).U8(0).U32(0).U32(48).U32(imageAt);
  full.Append(PlainIconImage(1, 1, 1).header).Zeros(8 + 8);
  dir.Write("edit.ico", full);
  ScriptedSave s(1, 1, 1);
  EXPECT_EQ(Add(FMT_ICO, 1, 1, 1, -1, PAGEOPT_INSERT, 0, &s), -310);
  EXPECT_EQ(s.starts, 0);
  EXPECT_EQ(file, full.vec());
  // Replacing a page of it is fine.
  ScriptedSave r(1, 1, 1);
  EXPECT_EQ(Add(FMT_ICO, 1, 1, 1, 7, PAGEOPT_REPLACE, 0, &r), 1);
  EXPECT_EQ(Le16(file, 4), count);
  // Entry 7 starts at 16 * 7 - 10 = 102. Its offset now names the old end of the file, where the
  // new image was appended.
  EXPECT_EQ(Le32(file, 16 * 7 - 10 + 12), full.size());
}

// A header read that answers nothing (0) or fails (-1) on a file that has
// bytes is no sign of a missing file: the save fails before any callback and
// leaves the old pages alone.
TEST_F(IconEdit, UnreadableHeaderOfAnExistingFileChangesNothing) {
  const Bytes old = IconFile(1, {MarkedImage(8, 8, 4, 1), MarkedImage(16, 16, 1, 2)});
  for (int32_t answer : {0, -1}) {
    SCOPED_TRACE(answer);
    dir.Write("edit.ico", old);
    ScriptedSave s(8, 8, 4);
    const LiveCounts live = Live();
    // Read 1 is the header read, the one that decides between editing the file and starting a new
    // one.
    HostFailRead(1, answer);
    const int32_t rc = Add(FMT_ICO, 8, 8, 4, -1, PAGEOPT_INSERT, 0, &s);
    HostClearFaults();
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(s.starts, 0);
    EXPECT_EQ(file, old.vec());
    EXPECT_TRUE(Live() == live);
  }
}

// Any answer but 1 would do here; the save reports -1 and does not pass the 7 on.
int32_t BMPF_CALL RefusingProvider(BitmapRecord*, BitmapRecord*) { return 7; }

// The start callback and the mask provider both run before the first change to the file, so a
// refusal by either costs nothing. The start's own value is handed back, 0 as well as -3, and the
// end callback still runs once.
TEST_F(IconEdit, RefusedStartOrMaskLeavesTheFileAlone) {
  const Bytes old = IconFile(1, {MarkedImage(8, 8, 4, 1)});
  for (int32_t refusal : {0, -3}) {
    dir.Write("edit.ico", old);
    ScriptedSave s(8, 8, 4);
    s.startResult = refusal;
    const LiveCounts live = Live();
    EXPECT_EQ(Add(FMT_ICO, 8, 8, 4, -1, PAGEOPT_INSERT, 0, &s), refusal);
    EXPECT_EQ(s.ends, 1);
    EXPECT_EQ(file, old.vec());
    EXPECT_TRUE(Live() == live);
  }
  HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, reinterpret_cast<void*>(&RefusingProvider));
  ScriptedSave s(8, 8, 4);
  const LiveCounts live = Live();
  EXPECT_EQ(Add(FMT_ICO, 8, 8, 4, -1, PAGEOPT_INSERT, 0, &s), -1);
  EXPECT_EQ(s.ends, 1);
  EXPECT_EQ(file, old.vec());
  EXPECT_TRUE(Live() == live);
}

TEST_F(IconEdit, RowCallbackStopInAnExistingFile) {
  dir.Write("edit.ico", IconFile(1, {MarkedImage(8, 8, 4, 1)}));
  ScriptedSave s(8, 8, 4);
  // The second row call answers -77. By then the tail has been shifted and the directory written,
  // so unlike a refused start this leaves a changed file.
  s.stopAtCall = 2;
  s.stopValue = -77;
  const LiveCounts live = Live();
  EXPECT_EQ(Add(FMT_ICO, 8, 8, 4, -1, PAGEOPT_INSERT, 0, &s), -77);
  EXPECT_EQ(s.ends, 1);
  EXPECT_TRUE(Live() == live);
  EXPECT_EQ(Le16(file, 4), 2u) << "no roll-back: the directory already names the new page";
}

}  // namespace
