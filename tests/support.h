// What every test shares, written out here once and never taken from the
// program, so that a wrong byte in the program still fails a test: the
// prompt labels, the read sizes that put buffer boundaries everywhere, a
// small random generator, and the text rules of a run done the plain way
// (text mode, the lines joined, the cut line by line). Standard C++ only:
// the unit tests, the tests that run the program and the fuzzers include it.
#ifndef QUORLE_CUT_TESTS_SUPPORT_H_
#define QUORLE_CUT_TESTS_SUPPORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorle_cut_test {

// The four prompt labels, as the program must print them: the last one is
// "output-file" and the Shift-JIS bytes of the word for extension.
constexpr const char* kLabels[] = {
    "input file:", "output file:", "cut-keyword:",
    "output-file\x8A\x67\x92\xA3\x8E\x71:"};

// The first `count` labels one after another, as the prompts leave them on
// standard output when nothing is typed in between.
inline std::string labels(std::size_t count = 4) {
  std::string out;
  for (std::size_t i = 0; i < count && i < 4; ++i) out += kLabels[i];
  return out;
}

// Read and write sizes that put a buffer boundary at every place of a short
// text; `real`, the program's own block size, comes last.
inline std::vector<std::size_t> block_sizes(std::size_t real) {
  return {1, 2, 3, 4, 5, 7, 8, 16, 64, 100, real};
}

// The same numbers on every system and every run, so that a failure shows
// again: a 64-bit linear congruential generator (Knuth's MMIX constants).
class random_numbers {
 public:
  explicit random_numbers(std::uint64_t seed) : state_(seed) {}
  // A number in [0, bound); bound > 0.
  std::size_t below(std::size_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_;
};

// A dry run's list, written here with CR LF line ends, as the program ends
// its lines: each CR LF as `line_end`, and the last line ended too.
inline std::string listed(std::string_view crlf, std::string_view line_end) {
  std::string out;
  for (std::size_t at = 0; at < crlf.size();) {
    const std::size_t end = std::min(crlf.find("\r\n", at), crlf.size());
    out.append(crlf.substr(at, end - at)).append(line_end);
    at = end + 2;
  }
  return out;
}

// CR LF becomes LF; every other byte, a lone CR included, stays.
inline std::string crlf_to_lf(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

// The text a file's bytes give in text mode: the input ends at the first
// Ctrl-Z, and CR LF becomes LF.
inline std::string text_mode(std::string_view raw) {
  return crlf_to_lf(raw.substr(0, raw.find('\x1a')));
}

// The lines of a text without their line ends (LF, or CR LF), one after
// another.
inline std::string joined(std::string_view raw) {
  std::string out;
  for (char c : crlf_to_lf(raw)) {
    if (c != '\n') out += c;
  }
  return out;
}

// The bodies of the pieces that a file's bytes give, cut the plain way:
// text mode, line by line, empty lines dropped, the text of a line before
// the first occurrence of `keyword` closing a piece and the rest opening
// the next. An empty keyword cuts at the start of every line; a last line
// without a line end counts like any other.
inline std::vector<std::string> cut_by_lines(std::string_view raw,
                                             std::string_view keyword) {
  const std::string text = text_mode(raw);
  std::vector<std::string> bodies(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::size_t at = line.find(keyword);
    if (at == std::string_view::npos) {
      bodies.back() += line;
    } else {
      bodies.back() += line.substr(0, at);
      bodies.emplace_back(line.substr(at));
    }
  }
  return bodies;
}

}  // namespace quorle_cut_test

#endif  // QUORLE_CUT_TESTS_SUPPORT_H_
