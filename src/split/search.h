// The keyword search of the cut: a scan for the keyword's least common byte,
// giving way to the two-way search (Crochemore and Perrin) where its compares
// keep nearly matching, so that it takes time linear in the text.
#ifndef QUORLE_CUT_SPLIT_SEARCH_H_
#define QUORLE_CUT_SPLIT_SEARCH_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorle_cut {

class two_way_finder {
 public:
  // Keeps a view of `keyword`, not empty, which must outlive the finder.
  explicit two_way_finder(std::string_view keyword);

  // The first occurrence at or after `from`, or npos.
  std::size_t find(std::string_view text, std::size_t from = 0) const;

 private:
  std::string_view keyword_;
  std::ptrdiff_t critical_ = -1;  // last index of the left half
  std::size_t period_ = 1;
  bool periodic_ = false;
};

// Finds a keyword without LF in text read with line_ends::kAsRead, block
// after block; the two-way search is set up at the first need and kept.
class keyword_finder {
 public:
  // Keeps a view of `keyword`, which must outlive the finder; it may be
  // empty (the cut then comes at every line), but find() needs one.
  explicit keyword_finder(std::string_view keyword);

  // The first occurrence in `text`, or npos; a keyword that ends in CR does
  // not occur where an LF follows, for the CR is then part of a line end.
  std::size_t find(std::string_view text) const;

  std::string_view keyword() const { return keyword_; }

  // Tests only: the bytes find() compared after the first look at each place.
  std::size_t compared() const { return compared_; }

 private:
  // Adds the cost of finding out to *cost, and the bytes compared after the
  // first look to *compared.
  bool matches_at(std::string_view text, std::size_t at, std::size_t* cost,
                  std::size_t* compared) const;
  bool ends_in_line_end(std::string_view text, std::size_t at) const;
  std::size_t find_two_way(std::string_view text, std::size_t from) const;

  std::string_view keyword_;
  std::size_t rare_ = 0;  // where the keyword's least common byte stands
  mutable std::optional<two_way_finder> two_way_;
  mutable std::size_t compared_ = 0;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SEARCH_H_
