// Fuzzes the cut: arbitrary input bytes, an arbitrary keyword (empty
// included, and only what line 3 of a settings file can hold), an arbitrary
// block size and read size, and optionally a read error at an arbitrary
// point. Every run must give pieces that
//   - concatenated, are the translated input without its line ends (nothing
//     lost, nothing added; empty lines vanish with their line ends);
//   - after the first, each begin with the keyword, where it first occurs in
//     its line, and no line is cut twice; the keyword occurs in a piece only
//     in the text from its first line (every line that holds it is cut);
//   - are those of the plain line-by-line cut;
//   - are the same with one-byte blocks and one-byte reads;
//   - with a read error, are those of the input cut short at the error;
//   - are each of the size that a dry run lists for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "split/split.h"
#include "textio/memory_platform.h"

namespace {

using quorle_cut_fuzz::check;

// The settings: header "[" and footer "]", each with a line end on the
// inner side, so that a piece file is "[\r\n" body "\r\n]".
std::string settings_file(const std::string& keyword) {
  return "in.txt\np\n" + keyword + "\ntxt\n[\n%\n]%";
}
const std::string_view kHeader = "[\r\n";
const std::string_view kFooter = "\r\n]";

struct outcome {
  std::vector<std::string> bodies;
  std::vector<std::string> reports;
};

outcome cut(const std::string& input, const std::string& keyword,
            std::size_t block, std::size_t chunk, std::size_t fail_at) {
  quorle_cut::memory_platform os;
  os.files[quorle_cut::kSettingsFile] = settings_file(keyword);
  os.files["in.txt"] = input;
  os.read_chunk = chunk;
  if (fail_at < input.size()) os.fault["in.txt"].read_fails_after = fail_at;
  outcome r;
  quorle_cut::run(os, {[&](const std::string& m) { r.reports.push_back(m); }},
                  block);

  check(os.files[quorle_cut::kSettingsFile] == settings_file(keyword) &&
            os.files["in.txt"] == input,
        "the settings file and the input are left as they were");
  std::size_t count = os.files.size() - 2;
  quorle_cut::settings names;
  names.output_file = "p";
  names.output_ext = "txt";
  for (std::size_t i = 0; i < count; ++i) {
    auto piece = os.files.find(quorle_cut::piece_name(names, i));
    check(piece != os.files.end(), "pieces are numbered from 0 without gaps");
    std::string_view f = piece->second;
    check(f.size() >= kHeader.size() + kFooter.size() &&
              f.substr(0, kHeader.size()) == kHeader &&
              f.substr(f.size() - kFooter.size()) == kFooter,
          "every piece is wrapped in the header and the footer");
    f.remove_prefix(kHeader.size());
    f.remove_suffix(kFooter.size());
    check(f.find('\n') == std::string_view::npos,
          "no line end of the input reaches a piece");
    r.bodies.emplace_back(f);
  }
  check(os.standard_output_data == "initializing.\r\nstart\r\n" +
                                       std::to_string(count) +
                                       " files has made.",
        "standard output reports the pieces made");
  return r;
}

// The size of each piece as a dry run of the same cut lists it, in order.
std::vector<std::size_t> listed_sizes(const std::string& input,
                                      const std::string& keyword,
                                      std::size_t block, std::size_t chunk) {
  quorle_cut::memory_platform os;
  os.files[quorle_cut::kSettingsFile] = settings_file(keyword);
  os.files["in.txt"] = input;
  os.read_chunk = chunk;
  quorle_cut::run(os, {[](const std::string&) {}}, block,
                  quorle_cut::run_mode::kDryRun);
  check(os.files.size() == 2, "a dry run makes no file");
  // 'p0000.txt': 35 bytes, new
  std::vector<std::size_t> sizes;
  const std::string& out = os.standard_output_data;
  for (std::size_t at = out.find("': "); at != std::string::npos;
       at = out.find("': ", at + 1)) {
    sizes.push_back(std::strtoull(out.c_str() + at + 3, nullptr, 10));
  }
  return sizes;
}

// The properties that tie the pieces to the input.
void check_cut(const std::string& input, const std::string& keyword,
               const std::vector<std::string>& bodies) {
  check(!bodies.empty(), "an input that opens gives at least one piece");
  // The lines of the translated input; a last line without a line end
  // counts like any other.
  const std::string text = quorle_cut_test::text_mode(input);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  std::string joined;
  for (const std::string& line : lines) joined += line;
  std::string all;
  for (const std::string& body : bodies) all += body;
  check(all == joined,
        "the pieces together are the input without its line ends");
  check(bodies == quorle_cut_test::cut_by_lines(input, keyword),
        "the pieces are those of the plain line-by-line cut");

  // Where each piece after the first begins: a line and a place in it.
  std::vector<std::size_t> cut_line, cut_at;
  std::size_t piece = 1, offset = bodies[0].size(), line_start = 0;
  for (std::size_t l = 0; l < lines.size() && piece < bodies.size(); ++l) {
    while (piece < bodies.size() && offset < line_start + lines[l].size()) {
      cut_line.push_back(l);
      cut_at.push_back(offset - line_start);
      offset += bodies[piece].size();
      ++piece;
    }
    line_start += lines[l].size();
  }
  check(piece == bodies.size(), "no piece after the first is empty");
  for (std::size_t k = 1; k < bodies.size(); ++k) {
    check(bodies[k].compare(0, keyword.size(), keyword) == 0,
          "every piece after the first begins with the keyword");
  }
  for (std::size_t k = 1; k < cut_line.size(); ++k) {
    check(cut_line[k] > cut_line[k - 1], "no line is cut twice");
  }
  std::size_t k = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::size_t first = keyword.empty()
                            ? (lines[l].empty() ? std::string::npos : 0)
                            : lines[l].find(keyword);
    bool is_cut = k < cut_line.size() && cut_line[k] == l;
    check(is_cut == (first != std::string::npos),
          "a line is cut exactly when it holds the keyword");
    if (is_cut) {
      check(cut_at[k] == first,
            "the cut comes at the first occurrence in the line");
      ++k;
    }
  }
}

// What line 3 of a settings file can hold: no LF, no Ctrl-Z, and no CR
// at its end (it would be part of the line end).
std::string possible_keyword(const std::string& bytes) {
  std::string keyword;
  for (char c : bytes) {
    if (c != '\n' && c != '\x1a') keyword += c;
  }
  while (!keyword.empty() && keyword.back() == '\r') keyword.pop_back();
  return keyword;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  quorle_cut_fuzz::fuzz_bytes in(data, size);
  unsigned block_byte = in.byte();
  std::size_t block =
      block_byte >= 0xF0 ? quorle_cut::kFileBlock : 1 + block_byte % 64;
  std::size_t chunk = quorle_cut_fuzz::size_from(in.byte());
  unsigned fault = in.byte();
  unsigned fault_low = in.byte();
  std::string keyword = possible_keyword(in.take(in.byte() % 32));
  const std::string input = in.rest();
  const std::size_t no_fault = static_cast<std::size_t>(-1);

  outcome got = cut(input, keyword, block, chunk, no_fault);
  check(got.reports.empty(), "a clean run reports nothing");
  check_cut(input, keyword, got.bodies);
  std::vector<std::size_t> sizes;
  for (const std::string& body : got.bodies) {
    sizes.push_back(kHeader.size() + body.size() + kFooter.size());
  }
  check(listed_sizes(input, keyword, block, chunk) == sizes,
        "a dry run lists each piece at the size the run writes it");
  outcome small = cut(input, keyword, 1, 1, no_fault);
  check(small.bodies == got.bodies,
        "the pieces are the same with one-byte blocks and reads");

  if (fault & 1) {
    std::size_t fail_at = ((fault >> 1) << 8 | fault_low) % (input.size() + 1);
    outcome failed = cut(input, keyword, block, chunk, fail_at);
    outcome short_input =
        cut(input.substr(0, fail_at), keyword, block, chunk, no_fault);
    check(failed.bodies == short_input.bodies,
          "a read error keeps every piece and byte read before it");
    bool met = fail_at < input.size() && input.find('\x1a') >= fail_at;
    check(failed.reports ==
              (met ? std::vector<std::string>{"cannot read 'in.txt': "
                                              "Input/output error"}
                   : std::vector<std::string>{}),
          "a read error is reported once, when the cut meets it");
  }
  return 0;
}
