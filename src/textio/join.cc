#include "textio/join.h"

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
// The place of the lowest bit set in `mask`, which is not 0.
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
    std::size_t end = lf < size && lf > in && data[lf - 1] == kCr ? lf - 1 : lf;
    std::memcpy(to + out, data + in, end - in);
    out += end - in;
    in = lf + 1;
  }
  return out;
}

// The vector kernels take `kWidth` bytes at a time. The block is stored
// whole; where it holds a line end (mostly one run of dropped bytes, a CR LF,
// as lines are longer than a block) the bytes after that run are loaded
// again and stored over it. Neither store reaches past to[in + 2 * kWidth],
// as `out` never passes `in`, and the loop stops 2 * kWidth before the end,
// so all stay inside `to`. Several runs in one block take a slower turn.

#if QUORLE_CUT_SSE2
std::size_t join_sse2(const char* data, std::size_t size, char* to) {
  constexpr std::size_t kWidth = 16;
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  std::size_t in = 0;
  std::size_t out = 0;
  while (size - in >= 2 * kWidth) {
    const char* at = data + in;
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    __m128i ends = _mm_or_si128(
        _mm_cmpeq_epi8(here, lf),
        _mm_and_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf)));
    std::uint64_t drop = static_cast<unsigned>(_mm_movemask_epi8(ends));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + out), here);
    unsigned first = lowest_bit(drop | (std::uint64_t{1} << kWidth));
    std::uint64_t rest = drop >> first;  // 0 when nothing is dropped
    unsigned run = lowest_bit(~rest);
    if ((rest >> run) == 0) {
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(to + out + first),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + first + run)));
      out += kWidth - run;
    } else {
      unsigned kept_from = 0;
      while (drop != 0) {
        unsigned place = lowest_bit(drop);
        drop &= drop - 1;
        out += place - kept_from;
        kept_from = place + 1;
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(to + out),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kept_from)));
      }
      out += kWidth - kept_from;
    }
    in += kWidth;
  }
  return join_rest(data, in, size, to, out);
}
#endif

#if QUORLE_CUT_AVX2
__attribute__((target("avx2"))) std::size_t join_avx2(const char* data,
                                                      std::size_t size,
                                                      char* to) {
  constexpr std::size_t kWidth = 32;
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  std::size_t in = 0;
  std::size_t out = 0;
  while (size - in >= 2 * kWidth) {
    const char* at = data + in;
    __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    __m256i ends =
        _mm256_or_si256(_mm256_cmpeq_epi8(here, lf),
                        _mm256_and_si256(_mm256_cmpeq_epi8(here, cr),
                                         _mm256_cmpeq_epi8(next, lf)));
    std::uint64_t drop = static_cast<unsigned>(_mm256_movemask_epi8(ends));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + out), here);
    unsigned first = lowest_bit(drop | (std::uint64_t{1} << kWidth));
    std::uint64_t rest = drop >> first;
    unsigned run = lowest_bit(~rest);
    if ((rest >> run) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + out + first),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                              at + first + run)));
      out += kWidth - run;
    } else {
      unsigned kept_from = 0;
      while (drop != 0) {
        unsigned place = lowest_bit(drop);
        drop &= drop - 1;
        out += place - kept_from;
        kept_from = place + 1;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + out),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                at + kept_from)));
      }
      out += kWidth - kept_from;
    }
    in += kWidth;
  }
  return join_rest(data, in, size, to, out);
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
      return join_sse2(data, size, to);
#endif
    default:
      return join_rest(data, 0, size, to, 0);
  }
}

std::size_t copy_joined(const char* data, std::size_t size, char* to) {
#if QUORLE_CUT_AVX2
  if (has_avx2()) return join_avx2(data, size, to);
#endif
#if QUORLE_CUT_SSE2
  return join_sse2(data, size, to);
#else
  return join_rest(data, 0, size, to, 0);
#endif
}

std::vector<join_kernel> available_join_kernels() {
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
