// Every failure path of a save and of a page deletion: each write made
// short in turn, each allocation and each seek made to fail. The result is
// the failure's code, the file is closed, the end callback ran exactly once,
// the mask bitmap was released and no memory block is left.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_save.h"
#include "support/bitmap_files.h"
#include "support/save_runner.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

// A mask provider that makes a real 1-bit bitmap, so that a mask which is
// not released shows in the live bitmap count.
int32_t BMPF_CALL StripedMaskProvider(BitmapRecord* image, BitmapRecord* mask) {
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  if (KernelBitmapCreate(mask, 1, image->width, image->height, 1, 0, palette, image->rowOrder, 0, 0) != 1) return 0;
  uint8_t* pixels = HostBitmapPixels(mask);
  for (int32_t r = 0; r < image->height; ++r) pixels[r * mask->bytesPerRow] = static_cast<uint8_t>(0x0F << (r % 4));
  return 1;
}

Bytes ThreePageIcon() {
  return IconFile(1, {PlainIconImage(8, 8, 4), PlainIconImage(16, 16, 1), PlainIconImage(12, 12, 8)});
}

struct Scenario {
  const char* name;
  Bytes existing;  // the file before the call; empty: none
  int32_t format, bits, page;
  uint32_t options;
  bool deletion;
  int32_t patchWrites;  // trailing writes whose failure does not fail the call
};

class Failures : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, reinterpret_cast<void*>(&StripedMaskProvider));
  }
  void TearDown() override {
    HostClearFaults();
    HostResetCallTable();
  }

  // Lays the starting file down and runs the call once; counts what it did,
  // and the writes of at least one byte (those a fault can make short).
  int32_t Run(HostCounters* counts = nullptr, int32_t* dataWrites = nullptr) {
    const Scenario& sc = GetParam();
    std::remove(path.c_str());
    if (sc.existing.size()) dir.Write("target", sc.existing);
    int32_t rc;
    script = std::make_unique<ScriptedSave>(9, 6, sc.bits);
    for (size_t i = 0; i < script->rows.size(); ++i) script->rows[i] = static_cast<uint8_t>(i / 5);  // runs for RLE
    HostResetCounters();
    HostJournalStart();
    if (sc.deletion) {
      DeletePageRequest r{path.c_str(), sc.page};
      rc = fltDeletePage(&r);
    } else {
      SaveRequest r = ScriptedRequest(script.get(), path, sc.format, sc.bits);
      r.pageNumber = sc.page;
      r.pageOptions = sc.options;
      rc = fltSave(&r);
    }
    HostJournalStop();
    if (counts) HostGetCounters(counts);
    if (dataWrites) {
      std::vector<HostFileEvent> events(100000);
      events.resize(static_cast<size_t>(HostJournalEvents(events.data(), 100000)));
      *dataWrites = 0;
      for (const HostFileEvent& e : events) *dataWrites += e.op == 'W' && e.a > 0;
    }
    return rc;
  }

  void ExpectCleanedUp(const LiveCounts& live) {
    EXPECT_TRUE(Live() == live) << "file closed, mask released, no block left";
    if (!GetParam().deletion) {
      EXPECT_LE(script->starts, 1);
      EXPECT_EQ(script->ends, script->starts) << "the end callback runs once whenever the start ran";
    }
  }

  TempDir dir;
  std::string path = dir.Path("target");
  std::unique_ptr<ScriptedSave> script;
};

TEST_P(Failures, EachShortWrite) {
  HostCounters clean;
  int32_t writes = 0;
  ASSERT_EQ(Run(&clean, &writes), 1);
  ASSERT_GT(writes, 0);
  for (int32_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes));
    const LiveCounts live = Live();
    HostShortWrite(n);
    const int32_t rc = Run();
    HostClearFaults();
    EXPECT_EQ(rc, n > writes - GetParam().patchWrites ? 1 : -5);
    ExpectCleanedUp(live);
  }
}

TEST_P(Failures, EachAllocation) {
  HostCounters clean;
  ASSERT_EQ(Run(&clean), 1);
  for (int32_t n = 1; n <= clean.allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const LiveCounts live = Live();
    HostFailAllocation(n);
    const int32_t rc = Run();
    HostClearFaults();
    EXPECT_EQ(rc, -1);
    ExpectCleanedUp(live);
  }
}

// Edits of existing files check every seek; a new file is only sought for
// the RLE size patches, whose failure the save survives.
using EditFailures = Failures;

TEST_P(EditFailures, EachSeek) {
  HostCounters clean;
  ASSERT_EQ(Run(&clean), 1);
  ASSERT_GT(clean.seeks, 0);
  for (int32_t n = 1; n <= clean.seeks; ++n) {
    SCOPED_TRACE("seek " + std::to_string(n) + " of " + std::to_string(clean.seeks));
    const LiveCounts live = Live();
    HostFailSeek(n);
    const int32_t rc = Run();
    HostClearFaults();
    EXPECT_EQ(rc, -4);
    ExpectCleanedUp(live);
  }
}

// A read that answers 0 (an early end) or -1 anywhere in an edit fails it:
// -4 while the directory (header and three entries) is checked, before any
// change; -5 once the file is being changed, where a tail shift that took
// an early end for the end of the file would cut the file short.
TEST_P(EditFailures, EachRead) {
  HostCounters clean;
  ASSERT_EQ(Run(&clean), 1);
  const int32_t directoryReads = 1 + 3;
  ASSERT_GE(clean.reads, directoryReads);
  for (int32_t answer : {0, -1}) {
    for (int32_t n = 1; n <= clean.reads; ++n) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(clean.reads) + " answers " +
                   std::to_string(answer));
      const LiveCounts live = Live();
      HostFailRead(n, answer);
      const int32_t rc = Run();
      HostClearFaults();
      if (n <= directoryReads) {
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(ReadWholeFile(path), GetParam().existing.vec()) << "refused before any change";
      } else {
        EXPECT_EQ(rc, -5);
      }
      ExpectCleanedUp(live);
    }
  }
}

// A buffered write that the OS refuses later (a flush, here each in turn)
// is seen: the call fails, as a write or as the seek that met the error
// first, or, when only the close or a size patch could see it, the thread's
// file error says so.
TEST_P(Failures, EachFailedFlush) {
  HostCounters clean;
  ASSERT_EQ(Run(&clean), 1);
  ASSERT_GT(clean.osWrites, 0);
  HostTakeFileError();
  for (int32_t n = 1; n <= clean.osWrites; ++n) {
    SCOPED_TRACE("OS write " + std::to_string(n) + " of " + std::to_string(clean.osWrites));
    const LiveCounts live = Live();
    HostFailOsWrite(n);
    const int32_t rc = Run();
    HostClearFaults();
    EXPECT_TRUE(rc == -5 || rc == -4 || (rc == 1 && n >= clean.osWrites - GetParam().patchWrites)) << rc;
    EXPECT_EQ(HostTakeFileError(), -5);
    ExpectCleanedUp(live);
  }
}

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

const Scenario kEdits[] = {
    {"insert", ThreePageIcon(), FMT_ICO, 8, 2, PAGEOPT_INSERT, false, 0},
    {"replace", ThreePageIcon(), FMT_ICO, 1, 3, PAGEOPT_REPLACE, false, 0},
    {"delete_first", ThreePageIcon(), 0, 0, 1, 0, true, 0},
    {"delete_last", ThreePageIcon(), 0, 0, 3, 0, true, 0},
};

INSTANTIATE_TEST_SUITE_P(NewFiles, Failures,
                         ::testing::Values(Scenario{"bitmap8", Bytes(), FMT_BMP, 8, -1, 0, false, 0},
                                           Scenario{"rle8", Bytes(), FMT_BMP_RLE, 8, -1, 0, false, 2},
                                           Scenario{"rle4", Bytes(), FMT_BMP_RLE, 4, -1, 0, false, 2},
                                           Scenario{"os2", Bytes(), FMT_OS2, 4, -1, 0, false, 0},
                                           Scenario{"os2v2", Bytes(), FMT_OS2_V2, 24, -1, 0, false, 0},
                                           Scenario{"new_icon", Bytes(), FMT_ICO, 4, -1, 0, false, 0},
                                           Scenario{"new_cursor", Bytes(), FMT_CUR, 24, -1, 0, false, 0}),
                         ScenarioName);
INSTANTIATE_TEST_SUITE_P(Edits, Failures, ::testing::ValuesIn(kEdits), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Edits, EditFailures, ::testing::ValuesIn(kEdits), ScenarioName);

// The stand-in's own callbacks take memory too: a refused start still gets
// its end call, which gives everything back.
TEST(StandInFailures, EachAllocationOfAStandInSave) {
  HostResetCallTable();
  std::vector<uint8_t> rgba(20 * 12 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? (i % 7 ? 255 : 0) : i * 3);
  BitmapRecord source;
  ASSERT_EQ(HostBitmapFromRgba(&source, rgba.data(), 20, 12), 1);
  TempDir dir;
  const std::string path = dir.Path("stand-in.ico");
  for (int32_t format : {FMT_ICO, FMT_BMP_RLE}) {
    std::remove(path.c_str());
    HostResetCounters();
    ASSERT_EQ(HostSaveFile(path.c_str(), &source, format, 8, 0, -1), 1);
    HostCounters clean;
    HostGetCounters(&clean);
    ASSERT_GE(clean.allocations, 2);
    for (int32_t n = 1; n <= clean.allocations; ++n) {
      SCOPED_TRACE("format " + std::to_string(format) + ", allocation " + std::to_string(n));
      std::remove(path.c_str());
      const LiveCounts live = Live();
      HostFailAllocation(n);
      EXPECT_EQ(HostSaveFile(path.c_str(), &source, format, 8, 0, -1), -1);
      HostClearFaults();
      EXPECT_TRUE(Live() == live);
      EXPECT_EQ(HostLiveSaves(), 0);
    }
  }
  KernelBitmapFree(&source);
}

}  // namespace
