// The special bytes of a DOS text file, and the one rule for text kept as read:
// no block ends between a CR and its LF, for the CR would pass for a character.
#ifndef QUORLE_CUT_TEXTIO_LINE_END_H_
#define QUORLE_CUT_TEXTIO_LINE_END_H_

#include <cstddef>
#include <string_view>

namespace quorle_cut {

constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';
constexpr std::string_view kCrLf = "\r\n";
// How the system's own tools end a line of text.
#ifdef _WIN32
constexpr std::string_view kSystemLineEnd = kCrLf;
#else
constexpr std::string_view kSystemLineEnd = "\n";
#endif

// Whether text[at] belongs to a line end: an LF, or a CR that an LF follows.
constexpr bool in_line_end(std::string_view text, std::size_t at) {
  return text[at] == kLf ||
         (text[at] == kCr && at + 1 < text.size() && text[at + 1] == kLf);
}

// Where the line end whose LF stands at text[lf] begins.
constexpr std::size_t line_end_begin(std::string_view text, std::size_t lf) {
  return lf > 0 && text[lf - 1] == kCr ? lf - 1 : lf;
}

// Where a block that would end at `end` may end. At the end of `text`, `more`
// says that bytes follow unseen, which may begin with an LF.
constexpr std::size_t block_end(std::string_view text, std::size_t end,
                                bool more) {
  if (end == 0 || text[end - 1] != kCr) return end;
  const bool lf_follows = end < text.size() ? text[end] == kLf : more;
  return lf_follows ? end - 1 : end;
}

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_LINE_END_H_
