// bmpf's list reader (--files-from, -0) and shard selection on any bytes,
// pulled in reads of sizes the input picks: no empty entry, none holding
// the separator, each a piece of the input ("-" as "./-"), none longer than the limit
// plus one byte, and the N shards of the list give every entry once, in
// order.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/file_list.h"
#include "fuzz_input.h"

namespace {

// The entries of `data`, read in pieces whose sizes cycle through `steps`.
std::vector<std::string> ReadAll(const uint8_t* data, size_t size, char separator, const uint8_t* steps,
                                 size_t stepCount, bmpf_tool::Shard shard) {
  size_t at = 0, turn = 0;
  bmpf_tool::EntryReader reader(
      [&](char* buffer, size_t room) {
        const size_t step = stepCount ? steps[turn++ % stepCount] % 64 + 1 : room;
        const size_t n = std::min({room, step, size - at});
        memcpy(buffer, data + at, n);
        at += n;
        return n;
      },
      separator);
  const std::vector<std::string> none;
  bmpf_tool::ShardEntries entries(none, &reader, shard);
  std::vector<std::string> all, chunk;
  while (entries.NextChunk(3, &chunk)) all.insert(all.end(), chunk.begin(), chunk.end());
  return all;
}

}  // namespace

BMPF_FUZZ_DEFAULT_MAX_LEN(16 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  if (size < 2) return 0;
  const char separator = data[0] & 1 ? '\0' : '\n';
  const uint64_t count = data[1] % 5 + 1;
  const uint8_t* steps = data;
  const size_t stepCount = std::min<size_t>(size, 8);
  const std::vector<std::string> whole = ReadAll(data, size, separator, nullptr, 0, bmpf_tool::Shard{});
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const std::string& e : whole) {
    Require(!e.empty(), "no empty entry");
    Require(e.size() <= bmpf_tool::kLongestEntry + 1, "entries cut at the limit");
    Require(e.find(separator) == std::string::npos, "no separator inside an entry");
    // A "-" entry is given out as "./-", the file of that name.
    Require(input.find(e == "./-" ? "-" : e) != std::string::npos, "every entry is a piece of the input");
  }
  std::vector<std::vector<std::string>> shards;
  for (uint64_t k = 0; k < count; ++k) {
    shards.push_back(ReadAll(data, size, separator, steps, stepCount, bmpf_tool::Shard{k, count}));
  }
  // Dealt back in turn, the shards give the whole list again.
  std::vector<size_t> next(count, 0);
  for (size_t i = 0; i < whole.size(); ++i) {
    const size_t k = i % count;
    Require(next[k] < shards[k].size() && shards[k][next[k]] == whole[i], "shard K holds position K mod N");
    ++next[k];
  }
  for (uint64_t k = 0; k < count; ++k) Require(next[k] == shards[k].size(), "no entry outside the list");
  return 0;
}
