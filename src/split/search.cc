#include "split/search.h"

#include <algorithm>
#include <cstring>

#include "textio/textio.h"

namespace quorle_cut {
namespace {

// The scan gives way to the two-way search once its compares cost more, in
// bytes, than kHeadStart and kCostPerByte for each byte scanned: a compare at
// every fourth byte costs what the two-way search does a byte.
constexpr std::size_t kHeadStart = 4096;
constexpr std::size_t kCostPerByte = 4;
// A place looked at costs about a compare of this many bytes; compares start
// with so many and double, so a near miss costs at most twice its match.
constexpr std::size_t kFirstSpan = 16;
// Places looked at one by one before memchr: a frequent byte costs no call.
constexpr std::ptrdiff_t kLooksBeforeCall = 8;

// A guess at how common a byte is in text, from 10 (rare) up.
int commonness(unsigned char c) {
  if (c == ' ') return 100;
  if (c != 0 && std::strchr("etaoinsrh", c) != nullptr) return 90;
  // The rarest letters of English, rarer than its full stops and commas.
  if (c != 0 && std::strchr("jqxz", c) != nullptr) return 45;
  if (c >= 'a' && c <= 'z') return 70;
  if (c >= 0x80) return 60;  // the bytes of non-ASCII characters
  if (c == '.' || c == ',') return 50;
  if (c >= '0' && c <= '9') return 40;
  if (c >= 'A' && c <= 'Z') return 30;
  if (c >= 0x20 && c < 0x7f) return 20;
  return 10;
}

const char* find_byte(const char* at, const char* end, char c) {
  const char* const looked =
      at + std::min<std::ptrdiff_t>(end - at, kLooksBeforeCall);
  for (; at < looked; ++at) {
    if (*at == c) return at;
  }
  const void* hit = std::memchr(at, c, static_cast<std::size_t>(end - at));
  return hit == nullptr ? end : static_cast<const char*>(hit);
}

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
  periodic_ =
      period_ + left <= keyword_.size() &&
      std::memcmp(keyword_.data(), keyword_.data() + period_, left) == 0;
  if (!periodic_) period_ = std::max(left, keyword_.size() - left) + 1;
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
    if (memory < 0) {
      // A mismatch on the right half's first byte shifts by one: go straight
      // to where it matches.
      const char* const first = text.data() + ell + 1;
      const char* at = find_byte(first + j, first + (n - m) + 1, x[ell + 1]);
      j = at - first;
      if (j > n - m) break;
    }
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

keyword_finder::keyword_finder(std::string_view keyword) : keyword_(keyword) {
  if (keyword.empty()) return;
  int rank[256];
  for (int c = 0; c < 256; ++c) rank[c] = commonness(c);
  // In locals, which a char loop's stores cannot alias: a long keyword is
  // gone through at the speed of memory.
  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(keyword.data());
  const std::size_t size = keyword.size();
  std::size_t rare = 0;
  int least = rank[bytes[0]];
  for (std::size_t i = 1; i < size; ++i) {
    if (rank[bytes[i]] < least) {
      least = rank[bytes[i]];
      rare = i;
    }
  }
  rare_ = rare;
}

std::size_t keyword_finder::find(std::string_view text) const {
  const std::size_t size = keyword_.size();
  if (text.size() < size) return std::string_view::npos;
  const char* const begin = text.data();
  const char rare = keyword_[rare_];
  const char* at = begin + rare_;
  const char* const last = begin + (text.size() - size) + rare_;
  std::size_t cost = 0;
  std::size_t compared = 0;  // added to compared_ on the way out
  std::size_t found = std::string_view::npos;
  for (;;) {
    at = static_cast<const char*>(
        std::memchr(at, rare, static_cast<std::size_t>(last - at) + 1));
    if (at == nullptr) break;
    std::size_t start = static_cast<std::size_t>(at - begin) - rare_;
    if (matches_at(text, start, &cost, &compared) &&
        !ends_in_line_end(text, start)) {
      found = start;
      break;
    }
    if (at == last) break;
    ++at;
    if (cost > kHeadStart + kCostPerByte * (start + 1)) {
      found = find_two_way(text, start + 1);
      break;
    }
  }
  compared_ += compared;
  return found;
}

bool keyword_finder::matches_at(std::string_view text, std::size_t at,
                                std::size_t* cost,
                                std::size_t* compared) const {
  const char* const t = text.data() + at;
  const std::size_t size = keyword_.size();
  *cost += kFirstSpan;
  // The first and the last byte mostly rule a chance place out without a
  // call; not counted, to keep it cheap.
  if (t[0] != keyword_[0] || t[size - 1] != keyword_[size - 1]) return false;
  for (std::size_t done = 0, span = kFirstSpan; done < size;
       done += span, span *= 2) {
    if (done > 0) *cost += span;
    const std::size_t length = std::min(span, size - done);
    *compared += length;
    if (std::memcmp(t + done, keyword_.data() + done, length) != 0) {
      return false;
    }
  }
  return true;
}

bool keyword_finder::ends_in_line_end(std::string_view text,
                                      std::size_t at) const {
  std::size_t end = at + keyword_.size();
  return block_end(text, end, false) != end;
}

std::size_t keyword_finder::find_two_way(std::string_view text,
                                         std::size_t from) const {
  if (!two_way_) two_way_.emplace(keyword_);
  for (;; ++from) {
    const std::size_t begin = from;
    from = two_way_->find(text, from);
    // Counted as the bound, two a byte, so that counting does not slow it.
    const std::size_t end =
        from == std::string_view::npos ? text.size() : from + keyword_.size();
    compared_ += 2 * (end - begin);
    if (from == std::string_view::npos || !ends_in_line_end(text, from)) {
      return from;
    }
  }
}

}  // namespace quorle_cut
