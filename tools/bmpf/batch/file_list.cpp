/*
 * Reads a batch's entries from arguments and then a list, and picks out one shard's share.
 * ListFile supplies bytes, EntryReader cuts them at the separator, and ShardEntries numbers the
 * entries and gathers the taken ones into chunks.
 */
#include "batch/file_list.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

namespace bmpf_tool {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// A decimal number of at most 18 digits; false for anything else.
bool ParseCount(const std::string& text, uint64_t* value) {
  // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits.
  if (text.empty() || text.size() > 18) return false;
  uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = n;
  return true;
}

}  // namespace

bool ParseShard(const std::string& text, Shard* shard) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  Shard read;
  if (!ParseCount(text.substr(0, slash), &read.index) || !ParseCount(text.substr(slash + 1), &read.count)) {
    return false;
  }
  // Indexes start at 0: "0/4" to "3/4" are valid, "4/4" is not.
  if (read.count == 0 || read.index >= read.count) return false;
  *shard = read;
  return true;
}

EntryReader::EntryReader(Read read, char separator)
    : read_(std::move(read)), separator_(separator), buffer_(kBufferSize) {}

bool EntryReader::Fill() {
  if (ended_) return false;
  at_ = 0;
  end_ = read_(buffer_.data(), buffer_.size());
  // A read of 0 bytes is the end for good; the source is not asked again.
  ended_ = end_ == 0;
  return !ended_;
}

bool EntryReader::Next(std::string* entry) {
  entry->clear();
  for (;;) {
    // An entry may span several buffers, and the last one needs no separator after it.
    if (at_ == end_ && !Fill()) return !entry->empty();
    const char* from = buffer_.data() + at_;
    const char* stop = static_cast<const char*>(memchr(from, separator_, end_ - at_));
    const size_t run = stop ? static_cast<size_t>(stop - from) : end_ - at_;
    // At most kLongestEntry + 1 bytes are kept, so an endless entry cannot fill memory, yet one
    // too long still shows by its size. The inner min keeps the subtraction from wrapping.
    entry->append(from, std::min(run, kLongestEntry + 1 - std::min(entry->size(), kLongestEntry + 1)));
    at_ += run;
    if (!stop) continue;
    ++at_;  // the separator
    if (!entry->empty()) return true;
  }
}

ListFile::~ListFile() {
  if (owned_) fclose(file_);
}

std::string ListFile::Open(const std::string& path) {
  if (path == "-") {
    file_ = stdin;
    return "";
  }
  file_ = fopen(path.c_str(), "rb");
  if (!file_) return std::string("cannot read the list: ") + strerror(errno);
  owned_ = true;
  return "";
}

size_t ListFile::Read(char* buffer, size_t size) { return fread(buffer, 1, size, file_); }

std::string ListFile::Error() const {
  // Read gives 0 both at the end and on an error, so this is asked once reading is over.
  return file_ && ferror(file_) ? "the list could not be read to its end" : "";
}

ShardEntries::ShardEntries(const std::vector<std::string>& arguments, EntryReader* list, Shard shard)
    : arguments_(arguments), list_(list), shard_(shard) {}

// True when the shard takes the entry at the next position.
bool ShardEntries::Take(const std::string& entry) {
  const bool taken = shard_.Takes(position_);
  // Entries of other shards are told too, and positions run on from the arguments into the list.
  if (seen_) seen_(position_, entry, taken);
  ++position_;
  return taken;
}

bool ShardEntries::NextChunk(size_t most, std::vector<std::string>* chunk) {
  chunk->clear();
  if (!argumentsGiven_) {
    argumentsGiven_ = true;
    for (const std::string& a : arguments_) {
      if (Take(a)) chunk->push_back(a);
    }
    // Arguments come as one chunk whatever their number; if none is taken, the list is read at
    // once, since an empty chunk means the end.
    if (!chunk->empty()) return true;
  }
  std::string entry;
  while (list_ && chunk->size() < most && list_->Next(&entry)) {
    // In a list, "-" is a file of that name: standard input holds no list
    // entry's bytes.
    if (entry == "-") entry = "./-";
    if (Take(entry)) chunk->push_back(entry);
  }
  return !chunk->empty();
}

}  // namespace bmpf_tool
