// The read-ahead buffer under memory pressure. This program defines the
// kernel's KernelMemAlloc and KernelMemFree itself (the module binds to them
// at load time) to see every size asked for and to refuse some.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "support/load_runner.h"

using namespace bmpf_test;

namespace {

// Sizes in the order asked for, refused ones included, so a test sees each attempt and not just
// the one that worked.
std::vector<uint32_t> g_sizes;
uint32_t g_refuseFrom = 0xFFFFFFFF;  // sizes from here to g_refuseTo fail
uint32_t g_refuseTo = 0xFFFFFFFF;
int32_t g_live = 0;

// Both ends of the range are refused too. The size list starts afresh, but g_live is kept, so a
// block left over from an earlier load would still show. Passing 0xFFFFFFFF twice in effect ends
// the refusing.
void Refuse(uint32_t from, uint32_t to) {
  g_sizes.clear();
  g_refuseFrom = from;
  g_refuseTo = to;
}

}  // namespace

extern "C" void* BMPF_CALL KernelMemAlloc(uint32_t size) {
  g_sizes.push_back(size);
  if (size >= g_refuseFrom && size <= g_refuseTo) return nullptr;
  ++g_live;
  // A size of 0 still gets a real block, so a null answer does not arise merely from asking for
  // nothing.
  return malloc(size ? size : 1);
}

extern "C" void BMPF_CALL KernelMemFree(void* block) {
  // Returning before the count changes keeps g_live equal to the blocks handed out.
  if (!block) return;
  --g_live;
  free(block);
}

namespace {

// 2 x 3 pixels at 24 bits: rows of 8 bytes, an 8-byte row buffer.
const Bytes kStored =
    Windows40(2, 3, 24, 0, Bytes(), Bytes{1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0, 5, 5, 5, 6, 6, 6, 0, 0});

// The leading 8 is the row buffer. A refused size drops by 1024 while it is above 1024: 5000,
// 3976, 2952, 1928, 904, then no more. So 1024 is tried once, and 2048 has one further try.
TEST(LoadMemory, TheReadAheadBufferShrinksIn1KiBSteps) {
  struct Case {
    const char* name;
    uint32_t wanted, refuseFrom, refuseTo;
    std::vector<uint32_t> sizes;
  } cases[] = {
      {"5000 down to 904, which is had", 5000, 1000, 100000, {8, 5000, 3976, 2952, 1928, 904}},
      {"5000 down to none", 5000, 100, 100000, {8, 5000, 3976, 2952, 1928, 904}},
      {"700: one try", 700, 100, 100000, {8, 700}},
      {"1024: one try", 1024, 100, 100000, {8, 1024}},
      {"2048 and 1024", 2048, 100, 100000, {8, 2048, 1024}},
      {"at once", 5000, 100000, 100000, {8, 5000}},
      {"0: no buffer asked for, direct reads", 0, 100000, 100000, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Refuse(c.refuseFrom, c.refuseTo);
    LoadOptions o;
    o.readBufferSize = c.wanted;
    const LoadOutcome out = RunLoad(kStored, o);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(g_sizes, c.sizes);
    ASSERT_EQ(out.rows.size(), 3u);
    EXPECT_EQ(out.rows[2].bytes, V({5, 5, 5, 6, 6, 6, 0, 0})) << "direct reads give the same rows";
    EXPECT_EQ(g_live, 0);
  }
  // The limits are globals, so they are lifted for the tests that follow.
  Refuse(0xFFFFFFFF, 0xFFFFFFFF);
}

// Run-length data has no direct path: with 5000 wanted, all sizes down to 904 are refused, and
// with 0 none is asked for. Both must end the load before a row comes.
TEST(LoadMemory, RunLengthRowsNeedTheBuffer) {
  for (uint32_t wanted : {5000u, 0u}) {  // every size refused, or none asked for
    SCOPED_TRACE(wanted);
    Refuse(500, 100000);
    LoadOptions o;
    o.readBufferSize = wanted;
    const LoadOutcome out = RunLoad(Windows40(4, 2, 8, 1, GreyPalette(256), Bytes{4, 1, 0, 0, 4, 2, 0, 1}), o);
    Refuse(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(out.result, BMPF_ERR_NO_MEMORY);
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(out.afterRelease.openFiles, 0);
  }
}

// The same refusals as for run-length rows, yet this load succeeds with its mask. Eight mask
// pixels take one byte, padded to 4, so the two rows start with 0xA0 and 0x0B.
TEST(LoadMemory, AnIconMaskIsReadDirectlyWithoutTheBuffer) {
  IconImage im = PlainIconImage(8, 2, 8);
  Bytes body = GreyPalette(256);
  body.Append({1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2});
  body.Append({0xA0, 0, 0, 0, 0x0B, 0, 0, 0});
  im.body = body;
  Refuse(500, 100000);
  LoadOptions o;
  o.readBufferSize = 5000;
  const LoadOutcome out = RunLoad(IconFile(1, {im}), o);
  Refuse(0xFFFFFFFF, 0xFFFFFFFF);
  ASSERT_EQ(out.result, 1);
  ASSERT_EQ(out.rows.size(), 2u);
  EXPECT_EQ(out.rows[1].bytes, V({2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(out.mask, V({0xA0, 0, 0, 0, 0x0B, 0, 0, 0}));
  EXPECT_EQ(g_live, 0);
}

}  // namespace
