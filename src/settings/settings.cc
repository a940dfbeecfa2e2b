// The settings file and its encoding: a UTF-8 byte order mark is skipped,
// UTF-16 and UTF-32 text refused, and UTF-8 names reach the system as such.
#include "settings/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace quorle_cut {
namespace {

constexpr char kValueEnd = '%';
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The first four values in the order of the file's lines and of the
// questions, with the question and the value's name in a message.
struct first_value {
  const char* question;
  const char* name;
  std::string settings::*field;
};
const first_value kFirstFour[] = {
    {"input file:", "the input file", &settings::input_file},
    {"output file:", "the piece prefix", &settings::output_file},
    {"cut-keyword:", "the keyword", &settings::cut_keyword},
    // "output-file" and the Shift-JIS bytes of the word for extension.
    {"output-file\x8A\x67\x92\xA3\x8E\x71:", "the extension",
     &settings::output_ext},
};

// The first byte at or after `at` that is not ASCII, or the end: eight bytes
// at a time, so that a keyword of many MiB goes at the speed of memory.
std::size_t skip_ascii(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

// Well-formed: no stray or missing continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool is_utf8(std::string_view text) {
  for (std::size_t i = skip_ascii(text, 0); i < text.size();
       i = skip_ascii(text, i)) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0xC2   ? 0
                         : c < 0xE0 ? 2
                         : c < 0xF0 ? 3
                         : c < 0xF5 ? 4
                                    : 0;
    if (length == 0 || text.size() - i < length) return false;
    // Overlong forms, surrogates and what is above U+10FFFF show in byte 2.
    const unsigned char b = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && b < 0xA0) || (c == 0xED && b > 0x9F) ||
        (c == 0xF0 && b < 0x90) || (c == 0xF4 && b > 0x8F)) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += length;
  }
  return true;
}

// What lines 1 to 4 are as text: ASCII alone, which is the same in every
// form of names, UTF-8 with a byte beyond ASCII, or neither.
enum class names_text { kAscii, kUtf8, kOther };
names_text text_of_names(const settings& values) {
  names_text text = names_text::kAscii;
  for (const first_value& value : kFirstFour) {
    const std::string& line = values.*value.field;
    if (skip_ascii(line, 0) == line.size()) continue;
    if (!is_utf8(line)) return names_text::kOther;
    text = names_text::kUtf8;
  }
  return text;
}

// The bytes of a code unit of the text, 4 for UTF-32 and 2 for UTF-16, 0 for
// other: by its mark, or by the NULs that fill out each ASCII character of
// its first line, up to the LF's.
std::size_t wide_unit_size(std::string_view head) {
  const std::size_t lf = head.find(kLf);
  const std::string_view line = head.substr(0, lf);
  const bool big_endian = !line.empty() && line[0] == '\0';
  for (std::size_t width : {4, 2}) {
    const std::size_t ascii = big_endian ? width - 1 : 0;  // its place
    std::size_t i = 0;
    while (i < line.size() && (line[i] == '\0') != (i % width == ascii)) ++i;
    const std::string_view mark = head.substr(0, width);
    if (mark == std::string_view("\xFF\xFE\0\0", width) ||
        mark == std::string_view("\0\0\xFE\xFF", 4).substr(4 - width) ||
        (i == line.size() && line.size() >= width &&
         line.size() % width == (lf != std::string_view::npos ? ascii : 0))) {
      return width;
    }
  }
  return 0;
}

// "the piece prefix and the extension": the first four values that are empty.
std::string empty_values(const settings& values) {
  std::string list, last;
  for (const first_value& value : kFirstFour) {
    if (!(values.*value.field).empty()) continue;
    if (!last.empty()) list += (list.empty() ? "" : ", ") + last;
    last = value.name;
  }
  return list.empty() ? last : list + " and " + last;
}

// Where the reads of a settings file ended, for its messages.
struct values_read {
  int lines = 0;  // how many of lines 1 to 4 the file holds
  // The line at which the reads ended: the footer's '%', or the end.
  std::uint64_t line = 1;
  bool header_ended = false;     // at its '%'
  std::uint64_t header_end = 0;  // the line of that '%', or of the end
  bool footer_ended = false;     // at its '%'
  // The line of the first text after the footer's '%'; 0 where none.
  std::uint64_t text_after = 0;
};

// The line ends in `text`, counted on from `line`.
std::uint64_t line_after(std::string_view text, std::uint64_t line) {
  return line +
         static_cast<std::uint64_t>(std::count(text.begin(), text.end(), kLf));
}

// Where text other than line ends follows the footer's '%': its line,
// counted on from `line`, or 0. Reads on in blocks, keeping none.
std::uint64_t text_after(text_reader& file, std::uint64_t line) {
  do {
    const std::string_view rest = file.view();
    const std::size_t text = rest.find_first_not_of(kLf);
    line = line_after(rest.substr(0, text), line);
    if (text != std::string_view::npos) return line;
    file.consume(rest.size());
  } while (file.more());
  return 0;
}

// Every read runs: past the end of the file each stores an empty text.
values_read read_values(text_reader& file, settings* values) {
  values_read r;
  for (const first_value& value : kFirstFour) {
    file.read_until(&(values->*value.field), kLf);
    if (!file.failed()) ++r.lines;
    file.read_char();
    if (!file.at_end()) ++r.line;
  }
  file.read_until(&values->header, kValueEnd);
  r.header_ended = !file.at_end();
  r.line = r.header_end = line_after(values->header, r.line);
  file.read_char();
  file.read_until(&values->footer, kValueEnd);
  r.footer_ended = !file.at_end();
  r.line = line_after(values->footer, r.line);
  if (r.footer_ended) {
    file.read_char();
    r.text_after = text_after(file, r.line);
  }
  return r;
}

// A '.' already comes before the extension: one of its own makes two.
void warn_of_extension(const settings& values, const messages& to) {
  const std::string& ext = values.output_ext;
  if (ext.empty() || ext[0] != '.') return;
  to.warn("the extension " + quote_name(ext) +
          " begins with a '.', and the pieces' names end in " +
          quote_name("." + ext) + ": write it without its '.'");
}

// The likely mistakes in values read from a settings file, warned of, each
// with what to do about it. After the footer's '%' nothing is used, so a
// Ctrl-Z there has no remedy.
void warn_of_mistakes(const text_reader& file, const values_read& r,
                      const settings& values, const messages& to) {
  const std::string ctrl_z = file.ctrl_z_note("read");
  if (!ctrl_z.empty()) {
    to.warn(ctrl_z + (r.footer_ended ? " (nothing after the footer's '%' is "
                                       "used)"
                                     : ": take the Ctrl-Z out of line " +
                                           std::to_string(r.line) +
                                           " to have the rest read"));
  }
  if (r.lines == 3) {
    to.warn(file.label() + " ends at line 3: the extension is empty");
  }
  warn_of_extension(values, to);
  if (!r.header_ended && !values.header.empty()) {
    to.warn("the header in " + file.label() +
            " has no closing '%': it runs to the end of the file");
  }
  if (r.text_after > 0) {
    to.warn("the header in " + file.label() + " ends at the '%' on line " +
            std::to_string(r.header_end) + " and the footer at the '%' on " +
            "line " + std::to_string(r.line) + ", so the text after it, from " +
            "line " + std::to_string(r.text_after) + ", is not used: a '%' " +
            "ends the header and the footer, and neither can hold one");
  }
}

// The settings file decides the names' form: UTF-8 where it starts with the
// byte order mark or its names are UTF-8 (but in a code page whose text can
// look like UTF-8), the code page's where its names are other text, as it
// was where they are ASCII. Its own name, which the command line gave as
// UTF-8 text where it was not ASCII, goes with them: *name and *label are
// it in the names' form. False, told, where the code page cannot hold it.
bool take_names_form(platform& os, const messages& to, bool marked,
                     const settings& values, std::string* name,
                     std::string* label) {
  const names_text text = text_of_names(values);
  const unsigned page = os.code_page();
  const bool page_like_utf8 =
      page == 932 || page == 936 || page == 949 || page == 950;
  if (marked || (text == names_text::kUtf8 && !page_like_utf8)) {
    os.use_utf8_names(true);
    return true;
  }
  if (text == names_text::kAscii) return true;
  std::string in_page;
  if (!os.to_code_page(*name, &in_page)) {
    to.fail(failure("read", *label,
                    "its names are code page " + std::to_string(page) +
                        " text, which lacks a character of its own name; "
                        "save it as UTF-8 with a byte order mark"));
    return false;
  }
  os.use_utf8_names(false);
  *name = in_page;
  *label = quote_name(in_page);
  if (text == names_text::kUtf8) {
    to.warn(*label + " is read as code page " + std::to_string(page) +
            " text, though it looks like UTF-8; save it as UTF-8 with a byte "
            "order mark to have it read as UTF-8");
  }
  return true;
}

// False when a failure it told leaves the values unfit to cut with. *name,
// the file's, is as the names' form the file decides has it.
bool read_file(platform& os, text_reader& file, const messages& to,
               settings* values, std::string* name) {
  constexpr std::size_t kFirstLine = 512;  // enough to tell UTF-16 by
  std::string_view head = file.peek(kFirstLine);
  if (const std::size_t width = wide_unit_size(head)) {
    to.fail(failure("read", file.label(),
                    "it is UTF-" + std::to_string(8 * width) +
                        " text; save it as UTF-8 text"));
    return false;
  }
  const bool marked = head.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  if (marked) file.consume(kUtf8Mark.size());
  const values_read r = read_values(file, values);
  if (!file.error().empty()) {
    to.fail(file.error().message());
    return false;
  }
  std::string label = file.label();
  if (!take_names_form(os, to, marked, *values, name, &label)) return false;
  file.relabel(label);
  warn_of_mistakes(file, r, *values, to);
  // An empty file names no input, which the cut tells.
  if (r.lines > 0 && r.lines < 3) {
    to.fail("cannot cut: " + file.label() + " ends at line " +
            std::to_string(r.lines) + ", before the keyword");
    return false;
  }
  return true;
}

// Names typed at a console of characters reach the system as UTF-8 text; the
// keyword, matched against the input's bytes, takes the code page's bytes, as
// the system's editors would save it, and is shown as typed.
void take_typed_answers(platform& os, const messages& to, settings* values,
                        settings_origin* origin) {
  os.use_utf8_names(true);
  std::string keyword;
  if (os.to_code_page(values->cut_keyword, &keyword)) {
    origin->typed_keyword = std::exchange(values->cut_keyword, keyword);
    return;
  }
  origin->usable = false;
  to.fail("the keyword holds a character that code page " +
          std::to_string(os.code_page()) + " cannot hold");
}

// Asks for the first four values, one word each, on the console; returns
// how many were given before standard input ended.
int prompt_settings(console& con, settings* values) {
  int given = 0;
  for (const first_value& value : kFirstFour) {
    std::string& answer = values->*value.field;
    con.ask(value.question);
    con.read_word(&answer);
    if (!answer.empty()) ++given;
  }
  return given;
}

void say_initialized(console& con) {
  con.console_out.write_text("initializing.");
  con.console_out.end_line();
}

}  // namespace

settings_loader::settings_loader(platform& os, console& con,
                                 const std::optional<std::string>& named)
    : os_(os), con_(con), named_(named) {
  file_.open(os, named.value_or(kSettingsFile));
  opened_ = !file_.failed();
}

settings settings_loader::load(const messages& to, settings_origin* origin) {
  *origin = settings_origin();
  origin->file = named_.value_or(kSettingsFile);
  settings values;
  if (opened_) {
    origin->from_file = true;
    try {
      origin->usable = read_file(os_, file_, to, &values, &origin->file);
    } catch (const std::bad_alloc&) {
      say_initialized(con_);
      throw;
    }
    say_initialized(con_);
    return values;
  }
  if (named_ || !file_.not_found()) {
    to.fail(file_.error().message());
    origin->file_unopened = true;
    origin->usable = !named_;
    if (named_) return values;
  }
  const int given = prompt_settings(con_, &values);
  const text_reader& answers = con_.standard_input();
  if (!answers.error().empty()) {
    origin->usable = false;
    to.fail(answers.error().message());
    return values;
  }
  if (con_.reads_characters()) take_typed_answers(os_, to, &values, origin);
  if (origin->usable) warn_of_extension(values, to);
  if (given == 0 || given == 4) return values;  // none: told by the cut
  const std::string gave = answers.label() + " gave " + std::to_string(given) +
                           (given == 1 ? " answer" : " answers") +
                           " of 4, none for " + empty_values(values);
  if (values.cut_keyword.empty() || values.input_file.empty()) {
    origin->usable = false;
    to.fail("cannot cut: " + gave);
  } else {
    to.warn(gave);
  }
  return values;
}

}  // namespace quorle_cut
