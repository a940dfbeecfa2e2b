#include "split/split.h"

#include <algorithm>
#include <new>

namespace quorle_cut {
namespace {

// How far back from the end of a block the cut looks for an LF: a line
// that ends there cannot hold the start of a keyword that the next block
// completes, so that a long keyword holds back no more than a short line.
// Looking further, byte by byte, would cost more over a long line than
// holding its characters back does.
constexpr std::size_t kNearEnd = 4096;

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
  cutter input(values.cut_keyword, block);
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
  bool making = false;  // a piece is open and not yet closed
  try {
    while (!input.at_end()) {
      piece.open(os, piece_name(values, piece_count), keep);
      making = true;
      ++piece_count;
      piece.write_text(values.header);
      input.copy_piece(piece);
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

cutter::cutter(std::string_view keyword, std::size_t block)
    : finder_(keyword), input_(block, line_ends::kAsRead, keyword.size()) {}

void cutter::open(platform& os, const std::string& name) {
  input_.open(os, name);
}

void cutter::attach(byte_source& source, const std::string& label) {
  input_.attach(source, label);
}

void cutter::copy_piece(text_writer& writer) {
  for (;;) {
    std::string_view v = input_.view();
    if (carry_) {
      // The rest of a cut line is not searched again.
      std::size_t lf = v.find(kLf);
      if (lf != std::string_view::npos) {
        writer.write_joined(v.substr(0, lf + 1));
        input_.consume(lf + 1);
        carry_ = false;
      } else {
        writer.write_joined(v);
        input_.consume(v.size());
        if (!input_.more()) return;
      }
      continue;
    }
    std::size_t cut = find_cut(v);
    if (cut != std::string_view::npos) {
      writer.write_joined(v.substr(0, cut));
      input_.consume(cut);
      carry_ = true;
      return;
    }
    std::size_t take = without_held_back(v);
    writer.write_joined(v.substr(0, take));
    input_.consume(take);
    if (!input_.more()) {
      writer.write_joined(input_.view());
      input_.consume(input_.view().size());
      return;
    }
  }
}

// The first occurrence of the keyword; for an empty keyword, the first
// character that is not part of a line end.
std::size_t cutter::find_cut(std::string_view text) const {
  if (!finder_.keyword().empty()) return finder_.find(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kLf) continue;
    if (text[i] == kCr && i + 1 < text.size() && text[i + 1] == kLf) continue;
    return i;
  }
  return std::string_view::npos;
}

// Held back are the characters that may begin a keyword which the next
// block completes, and a CR whose LF may be held back with them: at most the
// keyword's length (which the reader was told), and none before an LF near
// the end (no keyword holds an LF).
std::size_t cutter::without_held_back(std::string_view text) const {
  const std::size_t size = finder_.keyword().size();
  std::size_t take =
      text.size() - (size == 0 ? 0 : std::min(text.size(), size - 1));
  std::size_t near =
      std::max(take, text.size() - std::min(text.size(), kNearEnd));
  std::size_t lf = text.substr(near).rfind(kLf);
  if (lf != std::string_view::npos) take = near + lf + 1;
  if (take > 0 && take < text.size() && text[take - 1] == kCr) --take;
  return take;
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
