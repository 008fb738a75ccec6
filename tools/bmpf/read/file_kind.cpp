#include "read/file_kind.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "filter/file_layout.h"
#include "report/module_words.h"
#include "read/file_header.h"
#include "read/icon_directory.h"
#include "read/info_header.h"
#include "report/error.h"

namespace bmpf_tool {
namespace {

constexpr size_t kHeadBytes = 512;

const char kReadableInputs[] = "bmpf reads PNG, BMP/DIB, ICO and CUR files";

// The first bytes of an input, as far as the tests of its kind look.
std::vector<uint8_t> HeadOf(const ByteSource& file) { return file.Head(0, kHeadBytes); }

bool Begins(const std::vector<uint8_t>& head, const char* magic, size_t n) {
  return head.size() >= n && memcmp(head.data(), magic, n) == 0;
}

// The name of another image format the file is in, or null.
const char* OtherImageFormat(const std::vector<uint8_t>& head) {
  if (Begins(head, "\xff\xd8\xff", 3)) return "a JPEG image";
  if (Begins(head, "GIF8", 4)) return "a GIF image";
  if (Begins(head, "II*\0", 4) || Begins(head, "MM\0*", 4)) return "a TIFF image";
  if (Begins(head, "RIFF", 4) && head.size() >= 12 && memcmp(head.data() + 8, "WEBP", 4) == 0) return "a WebP image";
  return nullptr;
}

// The information header of a Windows bitmap ("BM", not an array) whose
// first bytes are `head`; false when it is not one.
bool BitmapHeader(const std::vector<uint8_t>& head, InfoHeader* header) {
  const MemoryBytes file(head.data(), head.size());
  FileHeader fileHeader;
  return ReadFileHeader(file, &fileHeader) && !fileHeader.array &&
         ReadInfoHeader(file, fileHeader.infoAt, fileHeader.pixelOffset, header);
}

// "Windows bitmap, bit fields" or "..., alpha bit fields" for a Windows
// bitmap of a 40-byte header and compression 3 or 6, else null.
const char* BitFieldsName(const InfoHeader& h) {
  if (h.size != bmpf::kInfoHeaderSize) return nullptr;
  if (h.compression == bmpf::kCompressionBitFields) return "Windows bitmap, bit fields";
  if (h.compression == bmpf::kCompressionAlphaBitFields) return "Windows bitmap, alpha bit fields";
  return nullptr;
}

// For a bitmap whose depth or compression neither the module nor bmpf
// reads, which they are; "" otherwise.
std::string UnreadableBitmapKind(const InfoHeader& h) {
  if (h.size < bmpf::kOtherHeaderCompressionFrom) return "";
  // Names only for Windows headers: OS/2 2.x headers give compressions 3
  // and 4 other meanings (Huffman, RLE24).
  const bool windows = h.variant == HeaderVariant::kInfo || h.variant == HeaderVariant::kV2 ||
                       h.variant == HeaderVariant::kV3 || h.variant == HeaderVariant::kV4 ||
                       h.variant == HeaderVariant::kV5;
  const uint32_t bits = h.bits, compression = h.compression;
  if (windows) {
    if (compression == 4) return "JPEG-compressed";
    if (compression == 5) return "PNG-compressed";
    if (compression > bmpf::kCompressionAlphaBitFields) return "unknown compression " + std::to_string(compression);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      return std::to_string(bits) + " bits per pixel";
    }
  }
  // At 4 and 8 bits the module takes every code for run-length data; at
  // the other depths it decodes none, RLE8, RLE4 and bit fields, and bmpf
  // the alpha bit fields of 16- and 32-bit Windows bitmaps.
  const bool alphaBitFields = windows && compression == bmpf::kCompressionAlphaBitFields && (bits == 16 || bits == 32);
  if (bits != 4 && bits != 8 && compression > bmpf::kCompressionBitFields && !alphaBitFields) {
    return "compression " + std::to_string(compression) + " at " + DepthText(bits);
  }
  return "";
}

bool LooksLikeText(const std::vector<uint8_t>& head) {
  if (head.empty()) return false;
  for (const uint8_t c : head) {
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

// What a file that is not an icon or cursor is, as a noun phrase.
std::string KindOfOther(const std::vector<uint8_t>& head) {
  if (HasAniSignature(head.data(), head.size())) return "an animated cursor (.ani)";
  if (const char* other = OtherImageFormat(head)) return other;
  if (Begins(head, "\x89PNG", 4)) return "a PNG image";
  if (Begins(head, "BM", 2)) return "a Windows bitmap";
  if (Begins(head, "BA", 2)) return "an OS/2 bitmap array";
  if (LooksLikeText(head)) return "a text file";
  return "a file of unknown kind";
}

// The words for a file that cannot be opened or is not a file.
std::string NotAFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "cannot open the file: it is missing"
                           : std::string("cannot open the file: ") + strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "a folder, not a file";
  return "";
}

// The information header of a described Windows bitmap ("BM", not an
// array); null when the input is not one.
const InfoHeader* DescribedBitmapHeader(const InputDescription& input) {
  const bool bitmap = input.kind == InputKind::kBitmap && !input.fileHeader.array && input.bitmap.present;
  return bitmap ? &input.bitmap.header : nullptr;
}

}  // namespace

std::string BitmapFormatName(const InputDescription& input, int32_t format) {
  if (input.kind == InputKind::kBitmap && input.fileHeader.array) {
    return std::string("OS/2 bitmap array, first image ") + FormatName(format);
  }
  const InfoHeader* described = DescribedBitmapHeader(input);
  if (!described) return FormatName(format);
  const InfoHeader& h = *described;
  const char* version = h.variant == HeaderVariant::kV2   ? "V2"
                        : h.variant == HeaderVariant::kV3 ? "V3"
                        : h.variant == HeaderVariant::kV4 ? "V4"
                        : h.variant == HeaderVariant::kV5 ? "V5"
                                                          : nullptr;
  if (!version) {
    // The module answers format 84 (RLE) for alpha bit fields: bit fields
    // are named by the compression the header gives.
    const char* fields = BitFieldsName(h);
    return fields ? fields : FormatName(format);
  }
  return std::string("Windows bitmap, ") + version + " header (" + std::to_string(h.size) + " bytes)";
}

bool HasBitFields(const InputDescription& input) {
  const InfoHeader* h = DescribedBitmapHeader(input);
  return h && h->size >= bmpf::kInfoHeaderSize &&
         (h->compression == bmpf::kCompressionBitFields || h->compression == bmpf::kCompressionAlphaBitFields);
}

std::string WhyRefused(const std::vector<uint8_t>& head, int32_t result) {
  if (head.empty()) return "an empty file";
  if (HasAniSignature(head.data(), head.size())) {
    return "an animated cursor (.ani), whose frames this command does not take (convert --frame N makes one an "
           "image of its own)";
  }
  if (const char* other = OtherImageFormat(head)) return std::string(other) + "; " + kReadableInputs;
  // The module's answer goes with the words, as in every message about one.
  InfoHeader header;
  const std::string kind = BitmapHeader(head, &header) ? UnreadableBitmapKind(header) : "";
  if (!kind.empty()) return WithCode("a bitmap of a kind bmpf cannot read: " + kind, result);
  bmpf::IconDirectory icon;
  if (result == BMPF_NOT_MINE && head.size() >= bmpf::kIconDirSize && bmpf::ParseIconDirectory(head.data(), &icon)) {
    // A well-formed icon or cursor whose page the module does not take.
    return WithCode(
        std::string(icon.type == kIconTypeCursor ? "a cursor" : "an icon") + " page of a kind bmpf cannot read",
        result);
  }
  if (result == BMPF_NOT_MINE)
    return WithCode("not a bitmap, icon or cursor file; " + std::string(kReadableInputs), result);
  if (result == BMPF_ERR_BAD_LAYOUT) {
    return WithCode("a bitmap of a kind bmpf cannot read: a header, depth or colour masks the module does not take",
                    result);
  }
  return WithCode(ResultText(result), result);
}

std::string WhyUnreadable(const std::string& path, int32_t result) {
  const std::string notFile = NotAFile(path);
  if (!notFile.empty()) return notFile;
  const FileBytes file(path);
  if (!file.IsOpen()) return std::string("cannot open the file: ") + strerror(errno);
  return WhyRefused(HeadOf(file), result);
}

std::string UnreadableBitmap(const InputDescription& input) {
  const InfoHeader* header = DescribedBitmapHeader(input);
  const std::string kind = header ? UnreadableBitmapKind(*header) : "";
  return kind.empty() ? "" : "a bitmap of a kind bmpf cannot read: " + kind;
}

std::string CheckEditTarget(const std::string& path, bool missingAllowed, int32_t* pages) {
  *pages = 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return missingAllowed ? "" : "cannot open the file: it is missing";
  }
  const std::string notFile = NotAFile(path);
  if (!notFile.empty()) return notFile;
  if (!S_ISREG(st.st_mode)) return "not a regular file (a pipe or a device), so it cannot be edited";
  const FileBytes file(path);
  if (!file.IsOpen()) return std::string("cannot open the file: ") + strerror(errno);
  const std::vector<uint8_t> head = HeadOf(file);
  const IconDirectory dir = ReadIconDirectory(file);
  if (dir.entries.empty()) {
    return (head.empty() ? std::string("an empty file") : KindOfOther(head)) +
           ", not an icon or cursor; left as it was";
  }
  const std::string fault = DirectoryFault(dir, file.Size());
  if (!fault.empty()) {
    return std::string(dir.type == kIconTypeCursor ? "a broken cursor" : "a broken icon") + " (" + fault +
           "); left as it was";
  }
  *pages = static_cast<int32_t>(dir.entries.size());
  return "";
}

}  // namespace bmpf_tool
