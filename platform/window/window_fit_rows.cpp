/*
 * Scales rows with three interchangeable sets of kernels, plain vectors, SSE2 and AVX2, each
 * gathered in a FitRows table that FitScaler calls through its pointers. Blending by byte,
 * interleaving and gathering build a widened row in ordinary memory; the two window writers then
 * blend or copy widened rows into the window's pixels. The SSE2 and AVX2 window writers stream
 * past the cache, which needs aligned addresses, so they do the unaligned ends apart, and finish()
 * has to follow the last row of a frame. Each set must give the same bytes, whatever the CPU.
 */
#include "platform/window/window_fit_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace pc::window {
namespace {

// These must agree with the constants of the same names in window_fit.cpp: fit_taps makes weights
// in 128ths, and here they are divided out again.
constexpr unsigned kWeightOne = 128;
constexpr int kWeightShift = 7;

// One byte of a blend, used for the heads and tails the vector loops leave over. It must round as
// they do, or a row's ends would differ from its middle. With a = 20, b = 10 and weight 32: (20 *
// 96 + 10 * 32) >> 7 = 2240 >> 7 = 17; the vector form gives 20 + (-320 >> 7) = 20 - 3 = 17.
std::uint8_t mixed(std::uint8_t a, std::uint8_t b, unsigned weight) {
  return static_cast<std::uint8_t>((a * (kWeightOne - weight) + b * weight) >> kWeightShift);
}

// Plain C++: vectors of sixteen bytes, which the compiler makes into what the CPU has.
using Bytes = std::uint8_t __attribute__((vector_size(16)));
using Words = std::int16_t __attribute__((vector_size(32)));

// a + (b - a) * w / 128 is the sum above with one product; the shift of a
// negative difference rounds down as the division of the sum does.
#define MIX_WORDS(a, b, w) ((a) + ((((b) - (a)) * (w)) >> kWeightShift))

// `weights` holds one 16-bit entry for each byte, not for each pixel, so it advances by the same
// `i` as the pixels though it covers twice the memory.
void blend_by_byte_plain(const std::uint8_t* a, const std::uint8_t* b, const std::int16_t* weights,
                         std::uint8_t* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + sizeof(Bytes) <= count; i += sizeof(Bytes)) {
    Bytes first, second;
    Words w;
    // memcpy because the pointers need not be aligned for a vector: the scaler passes its row and
    // the same row one pixel on as `a` and `b`.
    std::memcpy(&first, a + i, sizeof first);
    std::memcpy(&second, b + i, sizeof second);
    std::memcpy(&w, weights + i, sizeof w);
    // Sixteen signed bits are enough: a difference lies within -255 to 255, and times a weight of
    // at most 127 it stays within 32385 either way.
    const Words from = __builtin_convertvector(first, Words);
    // The mix lies between the two inputs, so narrowing back to bytes loses nothing.
    const Bytes result =
        __builtin_convertvector(MIX_WORDS(from, __builtin_convertvector(second, Words), w), Bytes);
    std::memcpy(out + i, &result, sizeof result);
  }
  for (; i < count; ++i) out[i] = mixed(a[i], b[i], static_cast<unsigned>(weights[i]));
}

void blend_to_window_plain(const std::uint8_t* a, const std::uint8_t* b, unsigned weight,
                           std::uint8_t* out, std::size_t count) {
  // Adding a scalar to a zero vector spreads the weight over all sixteen lanes.
  const Words w = Words{} + static_cast<std::int16_t>(weight);
  std::size_t i = 0;
  for (; i + sizeof(Bytes) <= count; i += sizeof(Bytes)) {
    Bytes first, second;
    std::memcpy(&first, a + i, sizeof first);
    std::memcpy(&second, b + i, sizeof second);
    const Words from = __builtin_convertvector(first, Words);
    const Bytes result =
        __builtin_convertvector(MIX_WORDS(from, __builtin_convertvector(second, Words), w), Bytes);
    std::memcpy(out + i, &result, sizeof result);
  }
  for (; i < count; ++i) out[i] = mixed(a[i], b[i], weight);
}

#undef MIX_WORDS

void copy_plain(std::uint8_t* out, const std::uint8_t* from, std::size_t count) {
  std::memcpy(out, from, count);
}

// The plain writers use ordinary stores and have nothing to flush, but draw() calls finish through
// the table without a test, so the entry can't be null.
void finish_plain() {}

// `out` takes 2 * count entries. The vector versions also end with this for the pixels left over.
void interleave_plain(const std::uint32_t* even, const std::uint32_t* odd, std::uint32_t* out,
                      std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = even[i];
    out[2 * i + 1] = odd[i];
  }
}

// A block with base 10 and offsets 0, 1, 1, 3 gives entries 10, 11, 11 and 13. Offsets may repeat,
// as when the picture is enlarged and neighbouring columns share an entry.
void gather_plain(const std::uint32_t* from, const FitBlock* blocks, std::size_t count,
                  std::uint32_t* out) {
  for (std::size_t k = 0; k < count; ++k, out += 4) {
    const std::uint32_t* window = from + blocks[k].base;
    out[0] = window[blocks[k].offsets[0]];
    out[1] = window[blocks[k].offsets[1]];
    out[2] = window[blocks[k].offsets[2]];
    out[3] = window[blocks[k].offsets[3]];
  }
}

constexpr FitRows kPlain{"plain",          blend_by_byte_plain, blend_to_window_plain, copy_plain,
                         interleave_plain, gather_plain,        finish_plain};

#if defined(__SSE2__)

// Bytes before `out` reaches a multiple of `alignment`, at most `count`.
std::size_t before_aligned(const std::uint8_t* out, std::size_t alignment, std::size_t count) {
  // An address 4 past a multiple of 16 gives 12 bytes to go. The minimum with `count` keeps a very
  // short row from being overrun.
  const std::size_t past = reinterpret_cast<std::uintptr_t>(out) % alignment;
  return past == 0 ? 0 : std::min(count, alignment - past);
}

// Every x86-64 has SSE2.
__m128i mixed_sse2(__m128i a, __m128i b, __m128i weights) {
  // Eight lanes at once. The low half of each product holds all of it, as it fits 16 signed bits,
  // and the arithmetic shift keeps the sign so that falling differences round down too.
  return _mm_add_epi16(a,
                       _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), weights), kWeightShift));
}

void blend_by_byte_sse2(const std::uint8_t* a, const std::uint8_t* b, const std::int16_t* weights,
                        std::uint8_t* out, std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // Interleaving with zero widens bytes 0 to 7 to words, which go with the first eight weights;
    // the upper eight bytes take the weights from i + 8.
    const __m128i low = mixed_sse2(_mm_unpacklo_epi8(first, zero), _mm_unpacklo_epi8(second, zero),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i)));
    const __m128i high =
        mixed_sse2(_mm_unpackhi_epi8(first, zero), _mm_unpackhi_epi8(second, zero),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i + 8)));
    // Packing low before high restores the byte order; its saturation changes nothing, the values
    // being 0 to 255 already.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
  for (; i < count; ++i) out[i] = mixed(a[i], b[i], static_cast<unsigned>(weights[i]));
}

void blend_to_window_sse2(const std::uint8_t* a, const std::uint8_t* b, unsigned weight,
                          std::uint8_t* out, std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
  std::size_t i = 0;
  // The streaming store below faults on an address that is not a multiple of 16, so single bytes
  // are written until `out` reaches one. `a` and `b` may then be unaligned, hence their loadu.
  for (const std::size_t head = before_aligned(out, 16, count); i < head; ++i)
    out[i] = mixed(a[i], b[i], weight);
  for (; i + 16 <= count; i += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i low =
        mixed_sse2(_mm_unpacklo_epi8(first, zero), _mm_unpacklo_epi8(second, zero), w);
    const __m128i high =
        mixed_sse2(_mm_unpackhi_epi8(first, zero), _mm_unpackhi_epi8(second, zero), w);
    // Goes to memory without filling the cache, and is ordered against later stores only by the
    // fence in finish.
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
  for (; i < count; ++i) out[i] = mixed(a[i], b[i], weight);
}

void copy_to_window_sse2(std::uint8_t* out, const std::uint8_t* from, std::size_t count) {
  // `i` starts past the unaligned head, which the memcpy covers; for a row shorter than the head
  // it equals `count` and the rest does nothing.
  std::size_t i = before_aligned(out, 16, count);
  std::memcpy(out, from, i);
  for (; i + 16 <= count; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  std::memcpy(out + i, from + i, count - i);
}

void interleave_sse2(const std::uint32_t* even, const std::uint32_t* odd, std::uint32_t* out,
                     std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd + i));
    // From e0 e1 e2 e3 and o0 o1 o2 o3 the low unpack makes e0 o0 e1 o1, the high one e2 o2 e3 o3.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(a, b));
  }
  interleave_plain(even + i, odd + i, out + 2 * i, count - i);
}

// Streaming stores are weakly ordered; the fence makes them visible before any store that follows
// it. Once a frame is enough, after the last row.
void finish_sse2() {
  _mm_sfence();
}

// Gathering stays plain here, as SSE2 has no shuffle that takes its indices from a register.
constexpr FitRows kSse2{
    "sse2",          blend_by_byte_sse2, blend_to_window_sse2, copy_to_window_sse2,
    interleave_sse2, gather_plain,       finish_sse2};

// AVX2: twice the width, and one weight for all in a single multiply-add.
__attribute__((target("avx2"))) __m256i mixed_avx2(const std::uint8_t* a, const std::uint8_t* b,
                                                   const std::int16_t* weights) {
  // This widening keeps the sixteen bytes in order across both halves, unlike an unpack, so the
  // weights can be loaded straight through.
  const __m256i first = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
  const __m256i second = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
  return _mm256_add_epi16(
      first,
      _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(second, first), w), kWeightShift));
}

// The target attribute lets this compile in a build for plain x86-64, so it may run only where
// has_avx2() holds.
__attribute__((target("avx2"))) void blend_by_byte_avx2(const std::uint8_t* a,
                                                        const std::uint8_t* b,
                                                        const std::int16_t* weights,
                                                        std::uint8_t* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    // The pack works within each half: the quarters go back in order after it.
    const __m256i low = mixed_avx2(a + i, b + i, weights + i);
    const __m256i high = mixed_avx2(a + i + 16, b + i + 16, weights + i + 16);
    // The pack leaves the quarters as low 0, high 0, low 1, high 1; 0xD8 takes them in the order
    // 0, 2, 1, 3.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
  }
  for (; i < count; ++i) out[i] = mixed(a[i], b[i], static_cast<unsigned>(weights[i]));
}

__attribute__((target("avx2"))) void blend_to_window_avx2(const std::uint8_t* a,
                                                          const std::uint8_t* b, unsigned weight,
                                                          std::uint8_t* out, std::size_t count) {
  // Each byte of a beside its byte of b, times 128 - w and w, summed: weight
  // 1 to 127 keeps both within a signed byte.
  const __m256i weights =
      _mm256_set1_epi16(static_cast<short>(weight << 8 | (kWeightOne - weight)));
  std::size_t i = 0;
  // A 32-byte streaming store needs an address that is a multiple of 32, hence the longer head
  // than in SSE2.
  for (const std::size_t head = before_aligned(out, 32, count); i < head; ++i)
    out[i] = mixed(a[i], b[i], weight);
  for (; i + 32 <= count; i += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    // With weight 32, a = 10 and b = 20 the pair sums to 10 * 96 + 20 * 32 = 1600, and 1600 >> 7 =
    // 12, as in mixed(). The sum is at most 255 * 128 = 32640, so the signed 16-bit result never
    // saturates.
    const __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(first, second), weights);
    const __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(first, second), weights);
    // No permutation is needed here: unpack and pack both work within each half, so the second
    // undoes the order of the first.
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_packus_epi16(_mm256_srli_epi16(low, kWeightShift),
                                            _mm256_srli_epi16(high, kWeightShift)));
  }
  for (; i < count; ++i) out[i] = mixed(a[i], b[i], weight);
}

__attribute__((target("avx2"))) void copy_to_window_avx2(std::uint8_t* out,
                                                         const std::uint8_t* from,
                                                         std::size_t count) {
  std::size_t i = before_aligned(out, 32, count);
  std::memcpy(out, from, i);
  for (; i + 32 <= count; i += 32) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  }
  std::memcpy(out + i, from + i, count - i);
}

__attribute__((target("avx2"))) void interleave_avx2(const std::uint32_t* even,
                                                     const std::uint32_t* odd, std::uint32_t* out,
                                                     std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(even + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(odd + i));
    // Interleaved within each half, then the halves put in order.
    const __m256i low = _mm256_unpacklo_epi32(a, b), high = _mm256_unpackhi_epi32(a, b);
    // 0x20 joins the lower halves, pixels 0 to 3 of both rows; 0x31 below joins the upper ones,
    // pixels 4 to 7.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                        _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 8),
                        _mm256_permute2x128_si256(low, high, 0x31));
  }
  interleave_plain(even + i, odd + i, out + 2 * i, count - i);
}

// One load of eight entries and one permutation for four pixels.
__attribute__((target("avx2"))) void gather_avx2(const std::uint32_t* from, const FitBlock* blocks,
                                                 std::size_t count, std::uint32_t* out) {
  for (std::size_t k = 0; k < count; ++k, out += 4) {
    int offsets;
    std::memcpy(&offsets, blocks[k].offsets, sizeof offsets);
    // Reads all eight entries whatever the offsets are, so `from` must be readable to base + 7;
    // FitScaler keeps eight spare entries at the end of `mixed_` for this.
    const __m256i window =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + blocks[k].base));
    // The permutation uses just the low three bits of an index, so offsets must be 0 to 7;
    // prepare() drops the blocks altogether when one is not. The upper four indices are zero and
    // their picks are not stored.
    const __m256i picked =
        _mm256_permutevar8x32_epi32(window, _mm256_cvtepu8_epi32(_mm_cvtsi32_si128(offsets)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(picked));
  }
}

// Shares the SSE2 finish, since the same fence orders the 32-byte streaming stores.
constexpr FitRows kAvx2{
    "avx2",          blend_by_byte_avx2, blend_to_window_avx2, copy_to_window_avx2,
    interleave_avx2, gather_avx2,        finish_sse2};

bool has_avx2() {
  return __builtin_cpu_supports("avx2") != 0;
}

#endif

}  // namespace

const FitRows& fit_rows() {
#if defined(__SSE2__)
  // The CPU is asked once, on the first call; later calls, one or more for each source row, just
  // return the reference.
  static const FitRows& best = has_avx2() ? kAvx2 : kSse2;
  return best;
#else
  return kPlain;
#endif
}

// Kinds the CPU lacks are left out, so a caller may run each entry. The pointers are to constant
// tables and stay valid.
std::vector<const FitRows*> all_fit_rows() {
  std::vector<const FitRows*> all{&kPlain};
#if defined(__SSE2__)
  all.push_back(&kSse2);
  if (has_avx2()) all.push_back(&kAvx2);
#endif
  return all;
}

}  // namespace pc::window
