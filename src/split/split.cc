#include "split/split.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "split/search.h"

namespace quorle_cut {
namespace {

// How common a byte is in text, from 0 (rare) up: a guess that steers the
// keyword search to the keyword's least common byte.
int commonness(unsigned char c) {
  if (c == ' ') return 100;
  if (c != 0 && std::strchr("etaoinsrh", c) != nullptr) return 90;
  if (c >= 'a' && c <= 'z') return 70;
  if (c >= 0x80) return 60;  // the bytes of non-ASCII characters
  if (c == '.' || c == ',') return 50;
  if (c >= '0' && c <= '9') return 40;
  if (c >= 'A' && c <= 'Z') return 30;
  if (c >= 0x20 && c < 0x7f) return 20;
  return 10;
}

// Finds a keyword that holds no LF in text read with line_ends::kAsRead.
// memchr runs over the keyword's least common byte, and only where that
// byte stands is the whole keyword compared. Should a long keyword's byte
// turn out common in the text, so that the compares cost far more than the
// scan, the search goes on with the two-way algorithm, whose time stays
// linear in the text whatever the keyword.
class keyword_finder {
 public:
  explicit keyword_finder(std::string_view keyword) : keyword_(keyword) {
    for (std::size_t i = 1; i < keyword.size(); ++i) {
      if (commonness(static_cast<unsigned char>(keyword[i])) <
          commonness(static_cast<unsigned char>(keyword[rare_]))) {
        rare_ = i;
      }
    }
  }

  // Where the first occurrence in `text` begins, or npos. A keyword that
  // ends in CR does not occur where an LF follows that CR: there the CR is
  // part of a line end.
  std::size_t find(std::string_view text) const {
    for (std::size_t from = 0;; ++from) {
      from = find_from(text, from);
      if (from == std::string_view::npos) return from;
      std::size_t end = from + keyword_.size();
      if (keyword_.back() != kCr || end == text.size() || text[end] != kLf) {
        return from;
      }
    }
  }

 private:
  static constexpr std::size_t kLongKeyword = 32;

  std::size_t find_from(std::string_view text, std::size_t from) const {
    const std::size_t size = keyword_.size();
    if (text.size() < from + size) return std::string_view::npos;
    const char* const begin = text.data();
    const char rare = keyword_[rare_];
    const char* at = begin + from + rare_;
    const char* const last = begin + (text.size() - size) + rare_;
    std::size_t compared = 0;  // at most, in the compares that failed
    for (;;) {
      at = static_cast<const char*>(
          std::memchr(at, rare, static_cast<std::size_t>(last - at) + 1));
      if (at == nullptr) return std::string_view::npos;
      if (std::memcmp(at - rare_, keyword_.data(), size) == 0) {
        return static_cast<std::size_t>(at - rare_ - begin);
      }
      if (at == last) return std::string_view::npos;
      ++at;
      compared += size;
      if (size >= kLongKeyword &&
          compared > 4096 + 16 * static_cast<std::size_t>(at - begin)) {
        return find_long(text, static_cast<std::size_t>(at - rare_ - begin));
      }
    }
  }

  std::size_t find_long(std::string_view text, std::size_t from) const {
    if (!long_) long_.emplace(keyword_);
    return long_->find(text, from);
  }

  std::string_view keyword_;
  std::size_t rare_ = 0;
  mutable std::optional<two_way_finder> long_;
};

// Where the next cut comes in `text`: the first occurrence of the keyword;
// for an empty keyword, the first character that is not part of a line end.
std::size_t find_cut(std::string_view text, std::string_view keyword,
                     const keyword_finder& finder) {
  if (!keyword.empty()) return finder.find(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kLf) continue;
    if (text[i] == kCr && i + 1 < text.size() && text[i + 1] == kLf) continue;
    return i;
  }
  return std::string_view::npos;
}

std::string no_input_named(const settings_origin& origin) {
  const std::string ini = quote_name(kSettingsFile);
  return origin.from_file
             ? "no input file named (line 1 of " + ini + " is empty)"
             : "no input file named (" + ini +
                   " is missing and standard input gave no answer)";
}

// Closes a piece and tells its first failure.
void close_piece(text_writer& piece, const report_fn& report) {
  piece.close();
  if (!piece.error().empty()) report(piece.error());
}

// Opens the input file, says "start" and cuts the input into pieces, none
// of which may empty a file of `keep` or the input. Returns how many pieces
// were begun. When memory runs out, the piece being made keeps what it was
// given and the cut ends there.
std::int64_t cut_input(platform& os, console& con, const settings& values,
                       kept_files keep, const report_fn& report,
                       std::size_t block) {
  text_reader input(block, line_ends::kAsRead);
  input.open(os, values.input_file);
  if (input.failed()) {
    report(input.error());
    return 0;
  }
  con.console_out.write_text("start");
  con.console_out.end_line();
  keep.push_back({input.id(), "it is the input file"});
  std::int64_t piece_count = 0;
  text_writer piece(block);
  bool in_carry = false;
  bool making = false;  // a piece is open and not yet closed
  try {
    while (!input.at_end()) {
      piece.open(os, piece_name(values, piece_count), keep);
      making = true;
      ++piece_count;
      piece.write_text(values.header);
      copy_piece(input, piece, values.cut_keyword, &in_carry);
      piece.write_text(values.footer);
      making = false;
      close_piece(piece, report);
    }
  } catch (const std::bad_alloc&) {
    if (making) close_piece(piece, report);
    report(out_of_memory(input.label()));
  }
  if (!input.error().empty()) report(input.error());
  return piece_count;
}

}  // namespace

std::string piece_name(const settings& values, std::int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return values.output_file + digits + "." + values.output_ext;
}

void copy_piece(text_reader& reader, text_writer& writer,
                std::string_view keyword, bool* in_carry) {
  const keyword_finder finder(keyword);
  for (;;) {
    std::string_view v = reader.view();
    if (*in_carry) {
      // The rest of a cut line is not searched again.
      std::size_t lf = v.find(kLf);
      if (lf != std::string_view::npos) {
        writer.write_joined(v.substr(0, lf + 1));
        reader.consume(lf + 1);
        *in_carry = false;
      } else {
        writer.write_joined(v);
        reader.consume(v.size());
        if (!reader.more()) return;
      }
      continue;
    }
    std::size_t cut = find_cut(v, keyword, finder);
    if (cut != std::string_view::npos) {
      writer.write_joined(v.substr(0, cut));
      reader.consume(cut);
      *in_carry = true;
      return;
    }
    // Hold back the characters that may begin a keyword which the next
    // block completes, and a CR whose LF may be held back with them.
    std::size_t take =
        v.size() -
        (keyword.empty() ? 0 : std::min(v.size(), keyword.size() - 1));
    if (take > 0 && take < v.size() && v[take - 1] == kCr) --take;
    writer.write_joined(v.substr(0, take));
    reader.consume(take);
    if (!reader.more()) {
      writer.write_joined(reader.view());
      reader.consume(reader.view().size());
      return;
    }
  }
}

void run(platform& os, const report_fn& report, std::size_t block) {
  console con(os);
  settings_origin origin;
  settings values = load_settings(os, con, report, &origin);
  std::int64_t piece_count = 0;
  // Settings whose read failed may hold a value cut short: with them the
  // input is not opened and no piece is made.
  if (origin.usable) {
    if (values.input_file.empty()) {
      report(no_input_named(origin));
    } else {
      piece_count = cut_input(os, con, values, origin.keep, report, block);
    }
  }
  con.console_out.write_number(piece_count);
  con.console_out.write_text(" files has made.");
  con.finish(report);
}

}  // namespace quorle_cut
