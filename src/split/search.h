// The keyword search of the cut: a scan for the keyword's least common byte
// with a compare wherever it stands, and the two-way search (Crochemore and
// Perrin) for text on which those compares keep nearly matching. Both take
// time linear in the text whatever the keyword.
#ifndef QUORLE_CUT_SPLIT_SEARCH_H_
#define QUORLE_CUT_SPLIT_SEARCH_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorle_cut {

// Linear time in the text and the keyword whatever their bytes, with no
// tables.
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

// Finds a keyword that holds no LF in text read with line_ends::kAsRead, one
// block after another. Built once for a run: the two-way search it turns to
// is set up at the first need and kept.
class keyword_finder {
 public:
  // Keeps a view of `keyword`, which must outlive the finder. An empty
  // keyword is the caller's to handle: find() is not for it.
  explicit keyword_finder(std::string_view keyword);

  // Where the first occurrence in `text` begins, or npos. A keyword that
  // ends in CR does not occur where an LF follows that CR: there the CR is
  // part of a line end.
  std::size_t find(std::string_view text) const;

  std::string_view keyword() const { return keyword_; }

  // How many bytes of text find() has compared with the keyword's since the
  // finder was built, the first look at a place (its first and last byte)
  // aside: the measure of its work, which tests hold to a bound linear in
  // the text. The two-way search's share is counted as the most it may
  // compare, two for each byte it goes over.
  std::size_t compared() const { return compared_; }

 private:
  // Whether the keyword's bytes stand at `at` in `text`; adds the cost of
  // finding out to *cost, and the bytes compared after the first look to
  // *compared.
  bool matches_at(std::string_view text, std::size_t at, std::size_t* cost,
                  std::size_t* compared) const;
  // Whether the keyword at `at` ends in the CR of a line end.
  bool ends_in_line_end(std::string_view text, std::size_t at) const;
  std::size_t find_two_way(std::string_view text, std::size_t from) const;

  std::string_view keyword_;
  std::size_t rare_ = 0;  // where the keyword's least common byte stands
  mutable std::optional<two_way_finder> two_way_;
  mutable std::size_t compared_ = 0;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SEARCH_H_
