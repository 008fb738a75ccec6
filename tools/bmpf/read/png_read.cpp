#include "read/png_read.h"

#include <spng.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "pixels/memory_budget.h"
#include "pixels/pixel_limit.h"
#include "read/png_whole_rows.h"

namespace bmpf_tool {
namespace {

// What one PNG may make libspng hold: a sanity bound on each side (the pixel
// limit bounds their product), and on the ancillary chunks it keeps (text,
// ICC profiles, ...), one and all together.
constexpr uint32_t kMaxSide = uint32_t{1} << 24;
constexpr size_t kMaxChunkBytes = size_t{4} << 20, kMaxChunkCache = size_t{8} << 20;

// The first of libspng's errors in words a user understands.
std::string PngWords(int rc) {
  std::string why;
  switch (rc) {
    case SPNG_EMEM: return "out of memory";
    case SPNG_ECHUNK_CRC: why = "a chunk's checksum (CRC) is wrong: the file is damaged"; break;
    case SPNG_IO_EOF:
    case SPNG_EIO:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT: why = "the file is cut short"; break;
    case SPNG_EIDAT_STREAM:
    case SPNG_EZLIB:
    case SPNG_EFILTER: why = "its compressed image data is damaged"; break;
    case SPNG_ESIGNATURE: why = "its signature is damaged"; break;
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT: why = "its header claims an image larger than bmpf reads"; break;
    case SPNG_ECHUNK_LIMITS:
    case SPNG_ECHUNK_STDLEN: why = "a chunk is larger than bmpf reads"; break;
    case SPNG_ECHUNK_SIZE:
    case SPNG_ECHUNK_POS:
    case SPNG_ECHUNK_TYPE:
    case SPNG_ECHUNK_UNKNOWN_CRITICAL: why = "its chunks are damaged or out of order"; break;
    default:
      why = rc >= SPNG_EWIDTH && rc <= SPNG_ENOIHDR ? "its header (IHDR) is damaged"
                                                    : std::string("it is damaged (") + spng_strerror(rc) + ")";
  }
  return "not a readable PNG: " + why;
}

// Sets the limits and the checksum rule on a context about to read.
void LimitContext(spng_ctx* ctx) {
  spng_set_image_limits(ctx, kMaxSide, kMaxSide);
  spng_set_chunk_limits(ctx, kMaxChunkBytes, kMaxChunkCache);
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
}

// Reads the chunks after the image data, up to IEND: the last image data
// chunk's checksum is checked only once the chunk after it is reached. A
// stream that ends there without IEND still holds its whole image.
int ReadToEnd(spng_ctx* ctx) {
  const int rc = spng_decode_chunks(ctx);
  return rc == SPNG_EOI || rc == SPNG_IO_EOF || rc == SPNG_EIO || rc == SPNG_EOF ? 0 : rc;
}

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The fewest bytes of filtered rows an image of this header can inflate
// to: each row's filter byte and packed samples, or of an interlaced
// image at least its packed samples.
uint64_t LeastRowBytes(const spng_ihdr& ihdr) {
  const uint64_t channels = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                            : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                            : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                                                                 : 1;
  const uint64_t rowBits = uint64_t{ihdr.width} * ihdr.bit_depth * channels;
  if (ihdr.interlace_method != 0) return rowBits * ihdr.height / 8;
  return (1 + (rowBits + 7) / 8) * ihdr.height;
}

// Walks the chunks after the signature by their lengths alone, adding up
// the image data, until it can hold the image the header asks for; "" when
// it can, else why not. Nothing is given an image buffer before this.
std::string CheckImageData(const StreamReader& read, const spng_ihdr& ihdr) {
  const uint64_t needed = LeastRowBytes(ihdr);
  uint64_t compressed = 0;
  uint8_t head[8];
  for (uint64_t at = 8; read(at, head, sizeof head); at += 12 + uint64_t{Be32(head)}) {
    if (memcmp(head + 4, "IDAT", 4) == 0) compressed += Be32(head);
    if (MostInflatedBytes(compressed) >= needed) return "";
    if (memcmp(head + 4, "IEND", 4) == 0) break;
  }
  const std::string why = CheckCompressedData(compressed, needed);
  return why.empty() ? "" : "not a readable PNG: " + why;
}

// Reads the header and checks its size against the pixel limit, and its
// image data against the size.
std::string ReadHeader(spng_ctx* ctx, const StreamReader& read, spng_ihdr* ihdr) {
  const int rc = spng_get_ihdr(ctx, ihdr);
  if (rc != 0) return PngWords(rc);
  const std::string overLimit = CheckPixels(ihdr->width, ihdr->height);
  return overLimit.empty() ? CheckImageData(read, *ihdr) : overLimit;
}

// Sets the resolution in dots per inch, rounded, when the PNG gives it in
// pixels per metre; leaves it alone otherwise.
void ReadDpi(spng_ctx* ctx, int32_t* xDpi, int32_t* yDpi) {
  spng_phys phys = {};
  if (spng_get_phys(ctx, &phys) != 0 || phys.unit_specifier != 1) return;
  *xDpi = static_cast<int32_t>((static_cast<uint64_t>(phys.ppu_x) * 254 + 5000) / 10000);
  *yDpi = static_cast<int32_t>((static_cast<uint64_t>(phys.ppu_y) * 254 + 5000) / 10000);
}

// Decodes what the context was given (the stream `read` reads) as 8-bit RGBA.
std::string Decode(spng_ctx* ctx, const StreamReader& read, RgbaImage* image) {
  LimitContext(ctx);
  spng_ihdr ihdr = {};
  const std::string refused = ReadHeader(ctx, read, &ihdr);
  if (!refused.empty()) return refused;
  size_t bytes = 0;
  int rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes);
  if (rc == 0) {
    image->width = ihdr.width;
    image->height = ihdr.height;
    image->pixels.assign(bytes, 0);
    rc = spng_decode_image(ctx, image->pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  if (rc == 0) rc = ReadToEnd(ctx);
  if (rc == 0) ReadDpi(ctx, &image->xDpi, &image->yDpi);
  if (rc != 0) *image = RgbaImage();
  return rc == 0 ? "" : PngWords(rc);
}

// An opaque PNG of 8-bit samples, not interlaced, decodes row by row as
// red, green, blue straight into a 24-bit bitmap, turned to blue, green, red:
// the form every conversion of it reads without a copy.
bool DecodesToBitmap(spng_ctx* ctx, const spng_ihdr& ihdr) {
  spng_trns trns;
  const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                     ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || spng_get_trns(ctx, &trns) == 0;
  return !alpha && ihdr.bit_depth <= 8 && ihdr.interlace_method == 0;
}

std::string DecodeBitmap(spng_ctx* ctx, const StreamReader& read, const spng_ihdr& ihdr, SourceImage* image) {
  // RGB rows need no conversion but the order of red and blue: inflated in
  // one call, at less cost than libspng's inflate row by row, before the
  // bitmap is made.
  WholeRgbRows whole;
  if (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR && ihdr.bit_depth == 8) {
    const std::string why = InflateWholeRgbRows(read, ihdr.width, ihdr.height, &whole);
    if (!why.empty()) return "not a readable PNG: " + why;
  }
  BitmapRecord bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  if (KernelBitmapCreate(&bitmap, 1, static_cast<int32_t>(ihdr.width), static_cast<int32_t>(ihdr.height), 24, 0,
                         nullptr, BMPF_ROWS_TOP_FIRST, 0, 0) != 1) {
    return "out of memory";
  }
  ReadDpi(ctx, &bitmap.xResolution, &bitmap.yResolution);
  image->AdoptBitmap(bitmap);
  uint8_t* pixels = HostBitmapPixels(&bitmap);
  const size_t stride = static_cast<uint32_t>(bitmap.bytesPerRow);
  if (whole.bytes) {
    for (uint32_t y = 0; y < ihdr.height; ++y) whole.CopyBgr(y, pixels + size_t{y} * stride);
    return "";
  }
  const size_t rowBytes = size_t{ihdr.width} * 3;
  int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
  for (uint32_t y = 0; rc == 0 && y < ihdr.height; ++y) {
    uint8_t* row = pixels + size_t{y} * stride;
    rc = spng_decode_row(ctx, row, rowBytes);
    for (size_t i = 0; (rc == 0 || rc == SPNG_EOI) && i < rowBytes; i += 3) {
      const uint8_t red = row[i];
      row[i] = row[i + 2];
      row[i + 2] = red;
    }
  }
  if (rc == SPNG_EOI) rc = ReadToEnd(ctx);
  return rc == 0 ? "" : PngWords(rc);
}

// Decodes a PNG file's context in the form conversions read best.
std::string DecodeSource(spng_ctx* ctx, const StreamReader& read, SourceImage* image) {
  LimitContext(ctx);
  spng_ihdr ihdr = {};
  const std::string refused = ReadHeader(ctx, read, &ihdr);
  if (!refused.empty()) return refused;
  return DecodesToBitmap(ctx, ihdr) ? DecodeBitmap(ctx, read, ihdr, image) : Decode(ctx, read, &image->Rgba());
}

}  // namespace

std::string ReadPng(int descriptor, SourceImage* image) {
  FILE* in = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
  if (!in) {
    if (descriptor >= 0) close(descriptor);
    return "cannot open the file";
  }
  if (fseek(in, 0, SEEK_SET) != 0) {
    fclose(in);
    return "cannot read the file";
  }
  spng_ctx* ctx = spng_ctx_new(0);
  std::string error = "out of memory";
  if (ctx) {
    // Read beside libspng's stream, leaving its position alone.
    const StreamReader read = [in](uint64_t offset, uint8_t* out, size_t n) {
      return pread(fileno(in), out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
    };
    error = spng_set_png_file(ctx, in) == 0 ? DecodeSource(ctx, read, image) : PngWords(SPNG_EIO);
    spng_ctx_free(ctx);
  }
  fclose(in);
  return error;
}

std::string ReadPngPalette(const std::string& path, std::vector<uint8_t>* entries) {
  entries->clear();
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return "cannot open the file";
  spng_ctx* ctx = spng_ctx_new(0);
  std::string error = "out of memory";
  if (ctx) {
    LimitContext(ctx);
    spng_plte plte = {};
    spng_ihdr ihdr = {};
    int rc = spng_set_png_file(ctx, in);
    if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
    if (rc == 0 && ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) rc = spng_get_plte(ctx, &plte);
    for (uint32_t i = 0; rc == 0 && i < plte.n_entries; ++i)
      entries->insert(entries->end(), {plte.entries[i].blue, plte.entries[i].green, plte.entries[i].red, 0});
    error = rc == 0 ? "" : PngWords(rc);
    spng_ctx_free(ctx);
  }
  fclose(in);
  return error;
}

void ReadPngResolution(const std::string& path, int32_t* xDpi, int32_t* yDpi) {
  *xDpi = *yDpi = 0;
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return;
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx && spng_set_png_file(ctx, in) == 0) {
    LimitContext(ctx);
    // The chunks before the image data, where pHYs is, are read for the header.
    spng_ihdr ihdr = {};
    if (spng_get_ihdr(ctx, &ihdr) == 0) ReadDpi(ctx, xDpi, yDpi);
  }
  spng_ctx_free(ctx);
  fclose(in);
}

std::string DecodePngRgba(const uint8_t* bytes, size_t size, RgbaImage* image) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) return "out of memory";
  const int rc = spng_set_png_buffer(ctx, bytes, size);
  const StreamReader read = [bytes, size](uint64_t offset, uint8_t* out, size_t n) {
    if (offset > size || n > size - offset) return false;
    memcpy(out, bytes + offset, n);
    return true;
  };
  const std::string error = rc == 0 ? Decode(ctx, read, image) : PngWords(rc);
  spng_ctx_free(ctx);
  return error;
}

std::string ReadPngPage(const ByteSource& file, const IconEntry& entry, RgbaImage* image) {
  if (PngPageCutShort(entry, file.Size())) {
    return "the PNG-stored page is cut short: its entry claims " + std::to_string(entry.bytes) + " bytes at " +
           std::to_string(entry.offset) + ", the file holds " + std::to_string(file.Size());
  }
  // The stream's header is checked before its bytes are read.
  const std::string refused = CheckPixels(entry.pngWidth, entry.pngHeight);
  if (!refused.empty()) return refused;
  // The stream to its end, whatever the entry's byte count says.
  std::vector<uint8_t> bytes(static_cast<size_t>(entry.end - entry.offset));
  if (!file.ReadAt(entry.offset, bytes.data(), bytes.size())) return "the PNG-stored page cannot be read";
  return DecodePngRgba(bytes.data(), bytes.size(), image);
}

}  // namespace bmpf_tool
