/*
 * Copies text without its line ends, a block at a time where vector instructions are built in,
 * otherwise line by line. copy_joined() picks a kernel; a vector kernel runs join_vector() over
 * the blocks and leaves the tail to join_rest(), which alone is the scalar kernel. The kernel
 * passed must be one that available_join_kernels() lists, for copy_joined() does not ask the
 * processor.
 */
#include "textio/join.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/textio.h"

#if defined(__SSE2__) || defined(_M_X64)
#define QUORLE_CUT_SSE2 1
#include <emmintrin.h>
#else
#define QUORLE_CUT_SSE2 0
#endif

#if QUORLE_CUT_SSE2 && (defined(__GNUC__) || defined(__clang__)) && \
    defined(__x86_64__)
#define QUORLE_CUT_AVX2 1
#include <immintrin.h>
#else
#define QUORLE_CUT_AVX2 0
#endif

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace quorle_cut {
namespace {

#if QUORLE_CUT_SSE2
// `mask` is not 0.
inline unsigned lowest_bit(std::uint64_t mask) {
#if defined(_MSC_VER)
  unsigned long place;
  _BitScanForward64(&place, mask);
  return static_cast<unsigned>(place);
#else
  return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
}
#endif

// Copies data[in, size) line by line, from where the vector loops stop.
std::size_t join_rest(const char* data, std::size_t in, std::size_t size,
                      char* to, std::size_t out) {
  while (in < size) {
    const void* found = std::memchr(data + in, kLf, size - in);
    std::size_t lf =
        found == nullptr
            ? size
            : static_cast<std::size_t>(static_cast<const char*>(found) - data);
    // The vector loop may stop between a CR it dropped and its LF. With data[15] a CR, data[16] an
    // LF and in = 16, line_end_begin() gives 15, and without std::max end - in would wrap.
    std::size_t end =
        lf < size ? std::max(in, line_end_begin({data, size}, lf)) : size;
    std::memcpy(to + out, data + in, end - in);
    out += end - in;
    in = lf + 1;
  }
  return out;
}

#if QUORLE_CUT_SSE2
// ops::copy moves kWidth bytes; ops::line_ends(at) marks those that go (bit i
// for at[i]), reading at[kWidth] too. A block is copied whole, then the bytes
// after its one run of dropped bytes again over it; several runs go slower.
// `out` never passes `in`, and the loop stops 2 * kWidth before the end.
template <class ops>
std::size_t join_vector(const char* data, std::size_t size, char* to) {
  constexpr unsigned kWidth = ops::kWidth;
  std::size_t in = 0;
  std::size_t out = 0;
  // The second copy may start as far on as at + kWidth, so it needs all 2 * kWidth bytes, to read
  // and, as out <= in, to write.
  while (size - in >= 2 * kWidth) {
    const char* at = data + in;
    std::uint64_t drop = ops::line_ends(at);
    ops::copy(at, to + out);
    // The extra bit keeps the mask from being 0 and makes first = kWidth for a block without line
    // ends.
    unsigned first = lowest_bit(drop | (std::uint64_t{1} << kWidth));
    std::uint64_t rest = drop >> first;  // 0 when nothing is dropped
    unsigned run = lowest_bit(~rest);
    // For the 16 bytes "ab\r\ncdefghijklmn" drop is 0b1100, so first = 2 and run = 2: the bytes
    // from at + 4 land at out + 2, and out grows by 14.
    if ((rest >> run) == 0) {
      ops::copy(at + first + run, to + out + first);
      out += kWidth - run;
    } else {
      unsigned kept_from = 0;
      // Each pass counts the bytes kept before a dropped one, then copies what follows it. With
      // LFs at 1 and 3 of 16, out grows by 1, 1 and, after the loop, 12.
      while (drop != 0) {
        unsigned place = lowest_bit(drop);
        drop &= drop - 1;
        out += place - kept_from;
        kept_from = place + 1;
        ops::copy(at + kept_from, to + out);
      }
      out += kWidth - kept_from;
    }
    in += kWidth;
  }
  return join_rest(data, in, size, to, out);
}

struct sse2_ops {
  static constexpr unsigned kWidth = 16;
  static __m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static void copy(const char* from, char* to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), load(from));
  }
  static std::uint64_t line_ends(const char* at) {
    const __m128i here = load(at);
    const __m128i lf = _mm_set1_epi8(kLf);
    // Comparing the bytes one place on with LF also finds a CR in the last place, whose LF heads
    // the next block.
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(here, lf),
                     _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(kCr)),
                                   _mm_cmpeq_epi8(load(at + 1), lf)));
    return static_cast<unsigned>(_mm_movemask_epi8(ends));
  }
};

#endif

#if QUORLE_CUT_AVX2
#define QUORLE_CUT_AVX2_CODE __attribute__((target("avx2")))

struct avx2_ops {
  static constexpr unsigned kWidth = 32;
  QUORLE_CUT_AVX2_CODE static __m256i load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  QUORLE_CUT_AVX2_CODE static void copy(const char* from, char* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), load(from));
  }
  QUORLE_CUT_AVX2_CODE static std::uint64_t line_ends(const char* at) {
    const __m256i here = load(at);
    const __m256i lf = _mm256_set1_epi8(kLf);
    const __m256i ends = _mm256_or_si256(
        _mm256_cmpeq_epi8(here, lf),
        _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8(kCr)),
                         _mm256_cmpeq_epi8(load(at + 1), lf)));
    // The mask may have bit 31 set; without the cast to unsigned, widening the int would set bits
    // 32 to 63 as well.
    return static_cast<unsigned>(_mm256_movemask_epi8(ends));
  }
};

// flatten inlines the operations, each a few instructions inside the loop.
QUORLE_CUT_AVX2_CODE __attribute__((flatten)) std::size_t join_avx2(
    const char* data, std::size_t size, char* to) {
  return join_vector<avx2_ops>(data, size, to);
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

std::size_t copy_joined(const char* data, std::size_t size, char* to,
                        join_kernel kernel) {
  switch (kernel) {
#if QUORLE_CUT_AVX2
    case join_kernel::kAvx2:
      return join_avx2(data, size, to);
#endif
#if QUORLE_CUT_SSE2
    case join_kernel::kSse2:
      return join_vector<sse2_ops>(data, size, to);
#endif
    // Takes kScalar, and also a kernel that this build leaves out.
    default:
      return join_rest(data, 0, size, to, 0);
  }
}

std::size_t copy_joined(const char* data, std::size_t size, char* to) {
  static const join_kernel fastest = available_join_kernels().back();
  return copy_joined(data, size, to, fastest);
}

std::vector<join_kernel> available_join_kernels() {
  // The scalar kernel is in every list, so back() in copy_joined() has an element to return.
  std::vector<join_kernel> kernels{join_kernel::kScalar};
#if QUORLE_CUT_SSE2
  kernels.push_back(join_kernel::kSse2);
#endif
#if QUORLE_CUT_AVX2
  if (has_avx2()) kernels.push_back(join_kernel::kAvx2);
#endif
  return kernels;
}

}  // namespace quorle_cut
