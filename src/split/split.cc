#include "split/split.h"

#include <algorithm>

namespace quorle_cut {
namespace {

// Where the next cut comes in `text`, which starts at a line start or just
// after text already searched: the first occurrence of the keyword; for an
// empty keyword, the start of the first non-empty line.
std::size_t find_cut(std::string_view text, std::string_view keyword) {
  if (keyword.empty()) return text.find_first_not_of(kLf);
  return text.find(keyword);
}

// Writes the characters of the lines in `text` without their line ends.
void write_joined(text_writer& writer, std::string_view text) {
  for (;;) {
    std::size_t lf = text.find(kLf);
    if (lf == std::string_view::npos) break;
    if (lf > 0) writer.write_plain(text.substr(0, lf));
    text.remove_prefix(lf + 1);
  }
  if (!text.empty()) writer.write_plain(text);
}

}  // namespace

std::string piece_name(const settings& values, std::int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return values.output_file + digits + "." + values.output_ext;
}

void copy_piece(text_reader& reader, text_writer& writer,
                std::string_view keyword, bool* in_carry) {
  for (;;) {
    std::string_view v = reader.view();
    if (*in_carry) {
      // The rest of a cut line is not searched again.
      std::size_t lf = v.find(kLf);
      writer.write_plain(v.substr(0, lf));
      if (lf != std::string_view::npos) {
        reader.consume(lf + 1);
        *in_carry = false;
      } else {
        reader.consume(v.size());
        if (!reader.more()) return;
      }
      continue;
    }
    std::size_t cut = find_cut(v, keyword);
    if (cut != std::string_view::npos) {
      write_joined(writer, v.substr(0, cut));
      reader.consume(cut);
      *in_carry = true;
      return;
    }
    // Hold back the characters that may begin a keyword which the next
    // block completes; they are searched again with it.
    std::size_t keep =
        keyword.empty() ? 0 : std::min(v.size(), keyword.size() - 1);
    write_joined(writer, v.substr(0, v.size() - keep));
    reader.consume(v.size() - keep);
    if (!reader.more()) {
      write_joined(writer, reader.view());
      reader.consume(reader.view().size());
      return;
    }
  }
}

void run(platform& os, const report_fn& report, std::size_t block) {
  console con(os);
  settings values = load_settings(os, con, report);
  std::int64_t piece_count = 0;
  text_reader input(block);
  input.open(os, values.input_file);
  if (input.failed()) {
    report(input.error());
  } else {
    con.console_out.write_text("start");
    con.console_out.end_line();
    text_writer piece(block);
    bool in_carry = false;
    while (!input.at_end()) {
      std::string name = piece_name(values, piece_count);
      piece.open(os, name, &input.id());
      piece.write_text(values.header);
      copy_piece(input, piece, values.cut_keyword, &in_carry);
      piece.write_text(values.footer);
      ++piece_count;
      piece.close();
      if (!piece.error().empty()) report(piece.error());
    }
    if (!input.error().empty()) report(input.error());
  }
  con.console_out.write_number(piece_count);
  con.console_out.write_text(" files has made.");
  input.close();
  con.finish(report);
}

}  // namespace quorle_cut
