#include "split/search.h"

#include <algorithm>
#include <cstring>

namespace quorle_cut {
namespace {

unsigned char byte_at(std::string_view s, std::ptrdiff_t i) {
  return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

// The start (less one) of the maximal suffix of `x` under the byte order, or
// under the reversed order; *period is the period of that suffix.
std::ptrdiff_t maximal_suffix(std::string_view x, bool reversed,
                              std::size_t* period) {
  const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(x.size());
  std::ptrdiff_t ms = -1, j = 0, k = 1, p = 1;
  while (j + k < m) {
    unsigned char a = byte_at(x, j + k), b = byte_at(x, ms + k);
    if (reversed ? a > b : a < b) {
      j += k;
      k = 1;
      p = j - ms;
    } else if (a == b) {
      if (k != p) {
        ++k;
      } else {
        j += p;
        k = 1;
      }
    } else {
      ms = j;
      j = ms + 1;
      k = p = 1;
    }
  }
  *period = static_cast<std::size_t>(p);
  return ms;
}

}  // namespace

two_way_finder::two_way_finder(std::string_view keyword) : keyword_(keyword) {
  std::size_t p = 1, q = 1;
  std::ptrdiff_t i = maximal_suffix(keyword_, false, &p);
  std::ptrdiff_t j = maximal_suffix(keyword_, true, &q);
  critical_ = std::max(i, j);
  period_ = i > j ? p : q;
  std::size_t left = static_cast<std::size_t>(critical_ + 1);
  periodic_ = period_ + left <= keyword_.size() &&
              std::memcmp(keyword_.data(), keyword_.data() + period_, left) == 0;
  if (!periodic_) {
    period_ = std::max(left, keyword_.size() - left) + 1;
  }
}

std::size_t two_way_finder::find(std::string_view text,
                                 std::size_t from) const {
  const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(keyword_.size());
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
  const std::ptrdiff_t per = static_cast<std::ptrdiff_t>(period_);
  const std::ptrdiff_t ell = critical_;
  const std::string_view& x = keyword_;
  std::ptrdiff_t j = static_cast<std::ptrdiff_t>(from);
  // How much of the left half is known to match after a shift by the period.
  std::ptrdiff_t memory = -1;
  while (j <= n - m) {
    std::ptrdiff_t i = std::max(ell, memory) + 1;
    while (i < m && x[i] == text[i + j]) ++i;
    if (i < m) {
      j += i - ell;
      memory = -1;
      continue;
    }
    i = ell;
    while (i > memory && x[i] == text[i + j]) --i;
    if (i <= memory) return static_cast<std::size_t>(j);
    j += per;
    memory = periodic_ ? m - per - 1 : -1;
  }
  return std::string_view::npos;
}

}  // namespace quorle_cut
