#include "split/split.h"

#include <algorithm>
#include <new>

namespace quorle_cut {
namespace {

// How far back from the end of a block copy_piece looks for an LF: a line
// that ends there cannot hold the start of a keyword that the next block
// completes, so that a long keyword holds back no more than a short line.
// A longer look would cost more for a long line than the held-back
// characters do.
constexpr std::size_t kNearEnd = 4096;

// Where the next cut comes in `text`: the first occurrence of the keyword;
// for an empty keyword, the first character that is not part of a line end.
std::size_t find_cut(std::string_view text, const keyword_finder& finder) {
  if (!finder.keyword().empty()) return finder.find(text);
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
  const keyword_finder finder(values.cut_keyword);
  text_reader input(block, line_ends::kAsRead, finder.keyword().size());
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
      copy_piece(input, piece, finder, &in_carry);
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
                const keyword_finder& finder, bool* in_carry) {
  const std::string_view keyword = finder.keyword();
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
    std::size_t cut = find_cut(v, finder);
    if (cut != std::string_view::npos) {
      writer.write_joined(v.substr(0, cut));
      reader.consume(cut);
      *in_carry = true;
      return;
    }
    // Hold back the characters that may begin a keyword which the next
    // block completes, and a CR whose LF may be held back with them: at
    // most the keyword's length, and none before an LF near the end (no
    // keyword holds an LF).
    std::size_t take =
        v.size() -
        (keyword.empty() ? 0 : std::min(v.size(), keyword.size() - 1));
    std::size_t near = std::max(take, v.size() - std::min(v.size(), kNearEnd));
    std::size_t lf = v.substr(near).rfind(kLf);
    if (lf != std::string_view::npos) take = near + lf + 1;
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
