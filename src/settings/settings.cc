// The settings file and its encoding: a UTF-8 byte order mark is skipped,
// UTF-16 text is refused, and names from UTF-8 text reach the system as such.
#include "settings/settings.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorle_cut {
namespace {

constexpr char kValueEnd = '%';

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kUtf16Text[] = "it is UTF-16 text; save it as UTF-8 text";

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
    unsigned char low = 0x80, high = 0xBF;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char b = static_cast<unsigned char>(text[i + k]);
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// Without a byte order mark: lines 1 to 4 are UTF-8, not ASCII alone, and the
// code page is not one of two-byte characters, whose text can look like UTF-8.
bool looks_like_utf8(platform& os, const settings& values) {
  const std::string* lines[] = {&values.input_file, &values.output_file,
                                &values.cut_keyword, &values.output_ext};
  bool ascii = true;
  for (const std::string* line : lines) {
    if (skip_ascii(*line, 0) == line->size()) continue;
    if (!is_utf8(*line)) return false;
    ascii = false;
  }
  const unsigned page = os.code_page();
  return !ascii && page != 932 && page != 936 && page != 949 && page != 950;
}

// By its mark, or by the NUL at every other byte of its first line (the other
// half of its ASCII characters), up to the LF's byte.
bool is_utf16(std::string_view head) {
  const std::string_view mark = head.substr(0, 2);
  if (mark == "\xFF\xFE" || mark == "\xFE\xFF") return true;
  const std::size_t lf = head.find(kLf);
  const std::string_view line = head.substr(0, lf);
  if (line.size() < 2) return false;
  const std::size_t nul = line[0] == '\0' ? 0 : 1;  // 0: big-endian
  if (line.size() % 2 != (lf != std::string_view::npos && nul == 0 ? 1 : 0)) {
    return false;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == '\0') != (i % 2 == nul)) return false;
  }
  return true;
}

// "the keyword and the extension are empty", of the first four values from
// the one at `given` on.
std::string empty_values(int given) {
  static const char* const kNames[] = {"the input file", "the piece prefix",
                                       "the keyword", "the extension"};
  std::string list = kNames[given];
  for (int i = given + 1; i < 4; ++i) {
    list += (i == 3 ? " and " : ", ") + std::string(kNames[i]);
  }
  return list + (given == 3 ? " is empty" : " are empty");
}

struct file_shape {
  int lines = 0;
  bool header_ended = false;
};

// Every read runs: past the end of the file each stores an empty text.
file_shape read_values(text_reader& file, settings* values) {
  std::string* lines[] = {&values->input_file, &values->output_file,
                          &values->cut_keyword, &values->output_ext};
  file_shape shape;
  for (std::string* line : lines) {
    file.read_until(line, kLf);
    if (!file.failed()) ++shape.lines;
    file.read_char();
  }
  file.read_until(&values->header, kValueEnd);
  shape.header_ended = !file.at_end();
  file.read_char();
  file.read_until(&values->footer, kValueEnd);
  return shape;
}

void read_file(platform& os, text_reader& file, const report_fn& report,
               const report_fn& warn, settings* values,
               settings_origin* origin) {
  constexpr std::size_t kFirstLine = 512;  // enough to tell UTF-16 by
  std::string_view head = file.peek(kFirstLine);
  if (is_utf16(head)) {
    origin->usable = false;
    report(failure("read", file.label(), kUtf16Text));
    return;
  }
  const bool marked = head.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  if (marked) file.consume(kUtf8Mark.size());
  const file_shape shape = read_values(file, values);
  if (!file.error().empty()) {
    origin->usable = false;
    report(file.error());
    return;
  }
  if (marked || looks_like_utf8(os, *values)) os.use_utf8_names(true);
  if (shape.lines > 0 && shape.lines < 4) {
    warn(file.label() + " ends at line " + std::to_string(shape.lines) + ": " +
         empty_values(shape.lines));
  }
  if (!shape.header_ended && !values->header.empty()) {
    warn("the header in " + file.label() +
         " has no closing '%': it runs to the end of the file");
  }
}

// Names typed at a console of characters reach the system as UTF-8 text; the
// keyword, matched against the input's bytes, takes the code page's bytes, as
// the system's editors would save it.
void take_typed(platform& os, const report_fn& report, settings* values,
                settings_origin* origin) {
  os.use_utf8_names(true);
  std::string keyword;
  if (os.to_code_page(values->cut_keyword, &keyword)) {
    values->cut_keyword = keyword;
    return;
  }
  origin->usable = false;
  report("the keyword holds a character that code page " +
         std::to_string(os.code_page()) + " cannot hold");
}

}  // namespace

settings_loader::settings_loader(platform& os, console& con)
    : os_(os), con_(con) {
  file_.open(os, kSettingsFile);
  opened_ = !file_.failed();
}

settings_loader::~settings_loader() {
  if (!opened_) return;
  con_.console_out.write_text("initializing.");
  con_.console_out.end_line();
}

settings settings_loader::load(const report_fn& report, settings_origin* origin,
                               const report_fn& warn) {
  *origin = settings_origin();
  settings values;
  if (opened_) {
    origin->from_file = true;
    read_file(os_, file_, report, warn, &values, origin);
    return values;
  }
  if (!file_.not_found()) {
    report(file_.error());
    origin->file_unopened = true;
  }
  const int given = prompt_settings(con_, &values);
  const text_reader& answers = con_.standard_input();
  if (!answers.error().empty()) {
    origin->usable = false;
    report(answers.error());
    return values;
  }
  if (con_.reads_characters()) take_typed(os_, report, &values, origin);
  if (given > 0 && given < 4) {
    warn(answers.label() + " gave " + std::to_string(given) +
         " answers of 4: " + empty_values(given));
  }
  return values;
}

int prompt_settings(console& con, settings* values) {
  struct question {
    const char* label;
    std::string* field;
  } questions[] = {
      {"input file:", &values->input_file},
      {"output file:", &values->output_file},
      {"cut-keyword:", &values->cut_keyword},
      // "output-file" and the Shift-JIS bytes of the word for extension.
      {"output-file\x8A\x67\x92\xA3\x8E\x71:", &values->output_ext},
  };
  int given = 0;
  for (const question& q : questions) {
    con.prompt_out.write_text(q.label);
    con.read_word(q.field);
    if (!q.field->empty()) ++given;
  }
  return given;
}

}  // namespace quorle_cut
