// The two-way substring search (Crochemore and Perrin): linear time in the
// text and the keyword whatever their bytes, with no tables; the cut turns to
// it when a plain scan-and-compare keeps nearly matching.
#ifndef QUORLE_CUT_SPLIT_SEARCH_H_
#define QUORLE_CUT_SPLIT_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quorle_cut {

class two_way_finder {
 public:
  // Keeps a view of `keyword`, which must not be empty and must outlive the
  // finder.
  explicit two_way_finder(std::string_view keyword);

  // The position of the first occurrence of the keyword in `text` at or
  // after `from`, or npos.
  std::size_t find(std::string_view text, std::size_t from = 0) const;

 private:

  std::string_view keyword_;
  std::ptrdiff_t critical_ = -1;  // last index of the left half
  std::size_t period_ = 1;
  bool periodic_ = false;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SEARCH_H_
