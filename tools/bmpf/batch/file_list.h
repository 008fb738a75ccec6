// The inputs of a batch from a list (--files-from), read as a stream, and
// the share of them one worker takes (--shard K/N).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

namespace bmpf_tool {

// Entries longer than this (a path's limit on Linux) are kept cut to one
// byte more, so that a line without an end costs no more memory; the batch
// fails such an entry.
constexpr size_t kLongestEntry = 4096;

// Worker K of N takes the entries whose 0-based position is K modulo N.
struct Shard {
  uint64_t index = 0;
  uint64_t count = 1;
  bool Takes(uint64_t position) const { return position % count == index; }
};

// Reads "K/N" (decimal, 0 <= K < N); false when it is not that.
bool ParseShard(const std::string& text, Shard* shard);

// Splits bytes pulled from `read` (which answers how many it put in the
// buffer, 0 at the end) into entries at `separator`, skipping empty ones.
class EntryReader {
 public:
  using Read = std::function<size_t(char* buffer, size_t size)>;
  EntryReader(Read read, char separator);
  // The next entry; false at the end of the bytes.
  bool Next(std::string* entry);

 private:
  bool Fill();

  Read read_;
  const char separator_;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
  bool ended_ = false;
};

// A list file, or standard input for "-", read through stdio.
class ListFile {
 public:
  ListFile() = default;
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;
  ~ListFile();
  // "" when the list can be read, else why not.
  std::string Open(const std::string& path);
  size_t Read(char* buffer, size_t size);
  // "" unless reading failed part-way.
  std::string Error() const;

 private:
  FILE* file_ = nullptr;
  bool owned_ = false;
};

// A batch's entries in order, the arguments first and then the list (when
// there is one), of which only the shard's are given out: the arguments'
// all at once, the list's in chunks. A list's entry "-" is given out as
// "./-", the file of that name.
class ShardEntries {
 public:
  ShardEntries(const std::vector<std::string>& arguments, EntryReader* list, Shard shard);
  // Up to `most` more of the shard's entries into *chunk; false when none
  // are left.
  bool NextChunk(size_t most, std::vector<std::string>* chunk);
  // Called for every entry read, in order, whether the shard takes it or not.
  using Seen = std::function<void(uint64_t position, const std::string& entry, bool taken)>;
  void OnEachEntry(Seen seen) { seen_ = std::move(seen); }

 private:
  bool Take(const std::string& entry);

  const std::vector<std::string>& arguments_;
  EntryReader* list_;
  const Shard shard_;
  uint64_t position_ = 0;
  bool argumentsGiven_ = false;
  Seen seen_;
};

}  // namespace bmpf_tool
