// Finding the keyword in a line: a plain byte-by-byte substring search. Fast
// for the usual case (a scan for the first byte, then a compare), and linear
// in the worst case, where it turns to the two-way algorithm.
#ifndef QUORLE_CUT_SPLIT_SEARCH_H_
#define QUORLE_CUT_SPLIT_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quorle_cut {

class keyword_finder {
 public:
  // Keeps a view of `keyword`, which must outlive the finder.
  explicit keyword_finder(std::string_view keyword);

  std::string_view keyword() const { return keyword_; }

  // The position of the first occurrence of the keyword in `text`, or npos.
  // An empty keyword is found at position 0.
  std::size_t find(std::string_view text) const;

  // The same search by the two-way algorithm alone, from position `from`:
  // the path that find() takes on near misses.
  std::size_t two_way(std::string_view text, std::size_t from = 0) const;

 private:

  std::string_view keyword_;
  std::ptrdiff_t critical_ = -1;  // last index of the left half
  std::size_t period_ = 1;
  bool periodic_ = false;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SEARCH_H_
