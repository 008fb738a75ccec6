#include "files/spooled_input.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "files/descriptor.h"
#include "files/temporary_files.h"
#include "pixels/pixel_limit.h"
#include "read/svg_document.h"

namespace bmpf_tool {
namespace {

// The first bytes that tell the kinds bmpf reads apart (a PNG signature's).
constexpr size_t kLeadBytes = 8;
// Bitmap and icon files state their sizes and offsets in 32 bits.
constexpr uint64_t kLongestFile = 0xffffffffu;
// Room for the headers, palettes, masks and chunks of a file around its
// pixels.
constexpr uint64_t kFileOverhead = 16u << 20;
// The most bytes a pixel takes in any file bmpf reads (16-bit RGBA PNG).
constexpr uint64_t kMostBytesPerPixel = 8;

// A copied input: the descriptor of its unnamed copy, or why there is none.
struct Spool {
  int fd = -1;
  std::string error;
};

std::mutex& SpoolLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::map<std::string, Spool>& Spools() {
  static std::map<std::string, Spool>* spools = new std::map<std::string, Spool>;
  return *spools;
}

bool NeedsSpool(const std::string& name) {
  if (name == "-") return true;
  struct stat st;
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// True when `lead` (the first bytes, all there are when fewer than
// kLeadBytes) can begin a bitmap, an icon or cursor, or a PNG file.
bool BeginsLikeInput(const uint8_t* lead, size_t size) {
  static const uint8_t kPng[kLeadBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static const uint8_t kBitmap[] = {'B', 'M'};
  static const uint8_t kIcon[] = {0, 0, 1, 0};
  static const uint8_t kCursor[] = {0, 0, 2, 0};
  const auto begins = [&](const uint8_t* magic, size_t n) { return memcmp(lead, magic, std::min(n, size)) == 0; };
  return (begins(kPng, sizeof kPng) || begins(kBitmap, sizeof kBitmap) ||
                      begins(kIcon, sizeof kIcon) || begins(kCursor, sizeof kCursor));
}

// True when `lead` can begin an SVG document: text that opens with a
// byte-order mark, white space or a tag.
bool BeginsLikeSvg(const uint8_t* lead, size_t size) {
  return size > 0 && (lead[0] == '<' || lead[0] == 0xEF || lead[0] == ' ' || lead[0] == '\t' || lead[0] == '\r' ||
                      lead[0] == '\n');
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Reads up to `size` bytes, fewer only at the end; -1 on a read error.
ssize_t ReadFull(int fd, uint8_t* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Copies `in` into the unnamed file `out`: only when its first bytes can
// begin an input, and never past CopyLimit(). "" or why not.
std::string CopyBounded(int in, int out) {
  uint8_t chunk[65536];
  const ssize_t lead = ReadFull(in, chunk, kLeadBytes);
  if (lead < 0) return std::string("cannot read the input: ") + strerror(errno);
  const bool svg = lead > 0 && BeginsLikeSvg(chunk, static_cast<size_t>(lead));
  if (lead > 0 && !svg && !BeginsLikeInput(chunk, static_cast<size_t>(lead))) {
    return "does not begin as a PNG, SVG, BMP/DIB, ICO or CUR file does, so it was not read further";
  }
  const uint64_t limit = svg ? std::min(CopyLimit(), kMaxSvgBytes) : CopyLimit();
  uint64_t copied = 0;
  ssize_t got = lead;
  while (got > 0) {
    copied += static_cast<uint64_t>(got);
    if (copied > limit) {
      return "is longer than " + std::to_string(limit) +
             " bytes, more than any file bmpf reads (within --max-pixels), so it was not read further";
    }
    if (!WriteAll(out, chunk, static_cast<size_t>(got))) {
      return std::string("cannot write a temporary copy of the input: ") + strerror(errno);
    }
    got = ReadFull(in, chunk, sizeof chunk);
  }
  return got < 0 ? std::string("cannot read the input: ") + strerror(errno) : "";
}

// Copies the input into a new unnamed temporary file.
Spool MakeSpool(const std::string& name) {
  Spool spool;
  Descriptor copy(MakeUnnamedFile(TemporaryFolder()));
  if (!copy.Valid()) {
    spool.error = std::string("cannot make a temporary copy of the input: ") + strerror(errno);
    return spool;
  }
  Descriptor opened(name == "-" ? -1 : open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (name != "-" && !opened.Valid()) {
    spool.error = std::string("cannot open the file: ") + strerror(errno);
    return spool;
  }
  spool.error = CopyBounded(name == "-" ? STDIN_FILENO : opened.Get(), copy.Get());
  if (spool.error.empty()) spool.fd = copy.Release();
  return spool;
}

}  // namespace

uint64_t CopyLimit() {
  const uint64_t pixels = PixelLimit();
  if (pixels == 0 || pixels > kLongestFile / kMostBytesPerPixel) return kLongestFile;
  return std::min(kLongestFile, pixels * kMostBytesPerPixel + kFileOverhead);
}

std::string InputPath(const std::string& name, std::string* error) {
  if (!NeedsSpool(name)) return name;
  std::lock_guard<std::mutex> lock(SpoolLock());
  auto found = Spools().find(name);
  if (found == Spools().end()) found = Spools().emplace(name, MakeSpool(name)).first;
  *error = found->second.error;
  return error->empty() ? DescriptorPath(found->second.fd) : "";
}

std::string InputName(const std::string& name) { return name == "-" ? "standard input" : name; }

}  // namespace bmpf_tool
