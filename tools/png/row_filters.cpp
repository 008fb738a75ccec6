#include "png/row_filters.h"

#include <emmintrin.h>
#include <string.h>

#include <utility>

namespace png_codec {
namespace {

// PNG's filter types: what each byte is predicted from (a: the byte one
// pixel to the left, b: the byte above, c: the byte above a).
enum FilterType : int { kNoneType = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr int kFilterTypes = 5;

// The Paeth prediction of one byte: whichever of a, b, c is closest to
// a + b - c, ties going to a, then b.
inline int PaethByte(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b, pb = a > c ? a - c : c - a;
  const int sum = (b - c) + (a - c), pc = sum < 0 ? -sum : sum;
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The prediction of one byte by filter kType.
template <int kType>
inline int PredictByte(int a, int b, int c) {
  if (kType == kSub) return a;
  if (kType == kUp) return b;
  if (kType == kAverage) return (a + b) >> 1;
  if (kType == kPaeth) return PaethByte(a, b, c);
  return 0;
}

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth prediction of eight bytes widened to 16 bits, as PaethByte.
inline __m128i PaethHalf(__m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
  const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  return Select(notA, Select(_mm_cmpgt_epi16(pb, pc), c, b), a);
}

// The prediction of sixteen bytes by filter kType.
template <int kType>
inline __m128i Predict(__m128i a, __m128i b, __m128i c) {
  if (kType == kSub) return a;
  if (kType == kUp) return b;
  if (kType == kAverage) {
    // The rounding-up average less the bit it rounded.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  }
  if (kType == kPaeth) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = PaethHalf(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = PaethHalf(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    return _mm_packus_epi16(lo, hi);
  }
  return _mm_setzero_si128();
}

// The four neighbourhoods' bytes at offset i of a row.
struct Bytes {
  __m128i x, a, b, c;
};

inline Bytes LoadBytes(const uint8_t* prior, const uint8_t* row, size_t i, size_t bpp) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bpp)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i - bpp))};
}

template <int kType>
inline __m128i Filtered(const Bytes& v) {
  return _mm_sub_epi8(v.x, Predict<kType>(v.a, v.b, v.c));
}

// Adds the sixteen bytes' magnitudes as signed values, min(u, 256 - u), to
// the two 64-bit lanes of *sum.
inline void AddMagnitudes(__m128i bytes, __m128i* sum) {
  const __m128i magnitude = _mm_min_epu8(bytes, _mm_sub_epi8(_mm_setzero_si128(), bytes));
  *sum = _mm_add_epi64(*sum, _mm_sad_epu8(magnitude, _mm_setzero_si128()));
}

inline uint64_t LaneTotal(__m128i sum) {
  uint64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sum);
  return lanes[0] + lanes[1];
}

inline uint32_t Magnitude(int filtered) {
  const uint8_t u = static_cast<uint8_t>(filtered);
  return u < 128 ? u : 256u - u;
}

// The filter whose bytes sum least as signed values: a cheap stand-in for
// what compresses best, lower types winning ties.
int ChooseFilter(const uint8_t* prior, const uint8_t* row, size_t rowBytes, size_t bpp) {
  __m128i sums[kFilterTypes] = {};
  size_t i = 0;
  for (; i + 16 <= rowBytes; i += 16) {
    const Bytes v = LoadBytes(prior, row, i, bpp);
    AddMagnitudes(v.x, &sums[kNoneType]);
    AddMagnitudes(Filtered<kSub>(v), &sums[kSub]);
    AddMagnitudes(Filtered<kUp>(v), &sums[kUp]);
    AddMagnitudes(Filtered<kAverage>(v), &sums[kAverage]);
    AddMagnitudes(Filtered<kPaeth>(v), &sums[kPaeth]);
  }
  uint64_t total[kFilterTypes];
  for (int t = 0; t < kFilterTypes; ++t) total[t] = LaneTotal(sums[t]);
  for (; i < rowBytes; ++i) {
    const int x = row[i], a = row[i - bpp], b = prior[i], c = prior[i - bpp];
    total[kNoneType] += Magnitude(x);
    total[kSub] += Magnitude(x - PredictByte<kSub>(a, b, c));
    total[kUp] += Magnitude(x - PredictByte<kUp>(a, b, c));
    total[kAverage] += Magnitude(x - PredictByte<kAverage>(a, b, c));
    total[kPaeth] += Magnitude(x - PredictByte<kPaeth>(a, b, c));
  }
  int best = kNoneType;
  for (int t = 1; t < kFilterTypes; ++t) {
    if (total[t] < total[best]) best = t;
  }
  return best;
}

// Writes the row's bytes less filter kType's predictions.
template <int kType>
void WriteFiltered(const uint8_t* prior, const uint8_t* row, size_t rowBytes, size_t bpp, uint8_t* out) {
  size_t i = 0;
  for (; i + 16 <= rowBytes; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Filtered<kType>(LoadBytes(prior, row, i, bpp)));
  }
  for (; i < rowBytes; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - PredictByte<kType>(row[i - bpp], prior[i], prior[i - bpp]));
  }
}

void WriteFilteredAs(int type, const uint8_t* prior, const uint8_t* row, size_t rowBytes, size_t bpp, uint8_t* out) {
  switch (type) {
    case kSub: return WriteFiltered<kSub>(prior, row, rowBytes, bpp, out);
    case kUp: return WriteFiltered<kUp>(prior, row, rowBytes, bpp, out);
    case kAverage: return WriteFiltered<kAverage>(prior, row, rowBytes, bpp, out);
    case kPaeth: return WriteFiltered<kPaeth>(prior, row, rowBytes, bpp, out);
    default: memcpy(out, row, rowBytes);
  }
}

void SwapRedBlue(uint8_t* bytes, size_t rowBytes, size_t bpp) {
  for (size_t i = 0; i + 2 < rowBytes; i += bpp) std::swap(bytes[i], bytes[i + 2]);
}

}  // namespace

void FilterPngRow(const uint8_t* prior, const uint8_t* row, size_t rowBytes, size_t bpp, PngFilterChoice choice,
                  bool swapRedBlue, uint8_t* out) {
  const int type = choice == PngFilterChoice::kAdaptive ? ChooseFilter(prior, row, rowBytes, bpp) : kNoneType;
  out[0] = static_cast<uint8_t>(type);
  WriteFilteredAs(type, prior, row, rowBytes, bpp, out + 1);
  if (swapRedBlue) SwapRedBlue(out + 1, rowBytes, bpp);
}

}  // namespace png_codec
