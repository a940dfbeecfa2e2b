// Fuzzes the settings file reader: arbitrary bytes as quorle_cut.ini, read in
// pieces of arbitrary size, with a read error at an arbitrary point or none.
// The six values must be those that the file's text gives when it is cut by
// hand (lines 1 to 4, then the header up to the first '%' and the footer up
// to the next, after a UTF-8 byte order mark), "initializing." must be
// written, a file of UTF-16 or UTF-32 text (a byte order mark, or NUL bytes
// that fill out the ASCII characters of the first line) must be refused with
// no value read, a file that ends before the keyword's line must refuse the
// cut, a read error must be reported exactly when the values needed the
// bytes that it withheld, and the warnings must be those the file's text
// gives: a fourth line of three, an extension that begins with '.', a header
// without its '%', text other than line ends after the footer's '%', and a
// Ctrl-Z with bytes after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "settings/settings.h"
#include "textio/memory_platform.h"

namespace {

using quorle_cut_fuzz::check;

// Reads a text as load_settings does: once a read has met the end, every
// later value is empty.
class model_reader {
 public:
  explicit model_reader(std::string text) : text_(std::move(text)) {}
  std::string until(char delimiter) {
    if (ended_) return "";
    std::size_t stop = text_.find(delimiter, pos_);
    if (stop == std::string::npos) {
      ended_ = true;
      stop = text_.size();
    }
    std::string value = text_.substr(pos_, stop - pos_);
    pos_ = stop;
    return value;
  }
  void skip() {
    if (ended_) return;
    if (pos_ == text_.size()) {
      ended_ = true;
    } else {
      ++pos_;
    }
  }
  bool ended() const { return ended_; }
  // What follows the delimiter the last read stopped at.
  std::string after() const {
    return ended_ ? std::string() : text_.substr(pos_ + 1);
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// Where the reads of the model ended.
struct model_ends {
  int lines = 0;  // of 1 to 4 that the file holds, an empty one too
  bool header_ended = false, footer_ended = false;  // at a '%'
  std::string after;  // what follows the footer's '%'
};

quorle_cut::settings model_settings(model_reader& file, model_ends* ends) {
  quorle_cut::settings s;
  std::string* values[] = {&s.input_file, &s.output_file, &s.cut_keyword,
                           &s.output_ext};
  for (std::string* line : values) {
    const bool ended = file.ended();
    *line = file.until('\n');
    if (!ended && !(file.ended() && line->empty())) ++ends->lines;
    file.skip();
  }
  s.header = file.until('%');
  ends->header_ended = !file.ended();
  file.skip();
  s.footer = file.until('%');
  ends->footer_ended = !file.ended();
  ends->after = file.after();
  return s;
}

int line_ends(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The warnings of a settings file whose text is `text` (after its mark, up
// to a Ctrl-Z) and whose bytes are `raw`, in the order they are given.
std::vector<std::string> model_warnings(const std::string& raw,
                                        const std::string& text,
                                        const quorle_cut::settings& s,
                                        const model_ends& ends) {
  const std::string file = "'quorle_cut.ini'";
  std::vector<std::string> warnings;
  const std::size_t ctrl_z = raw.find('\x1a');
  if (ctrl_z != std::string::npos && ctrl_z + 1 < raw.size()) {
    const std::size_t after = raw.size() - ctrl_z - 1;
    warnings.push_back(
        file + " ends at a Ctrl-Z at byte " + std::to_string(ctrl_z) + "; " +
        (after == 1 ? std::string("the byte after it is")
                    : "the " + std::to_string(after) + " bytes after it are") +
        " not read" +
        (ends.footer_ended
             ? std::string(" (nothing after the footer's '%' is used)")
             : ": take the Ctrl-Z out of line " +
                   std::to_string(1 + line_ends(text)) +
                   " to have the rest read"));
  }
  if (ends.lines == 3) {
    warnings.push_back(file + " ends at line 3: the extension is empty");
  }
  if (!s.output_ext.empty() && s.output_ext[0] == '.') {
    warnings.push_back("the extension " + quorle_cut::quote_name(s.output_ext) +
                       " begins with a '.', and the pieces' names end in " +
                       quorle_cut::quote_name("." + s.output_ext) +
                       ": write it without its '.'");
  }
  if (!ends.header_ended && !s.header.empty()) {
    warnings.push_back("the header in " + file +
                       " has no closing '%': it runs to the end of the file");
  }
  const std::size_t text_at = ends.after.find_first_not_of('\n');
  if (ends.footer_ended && text_at != std::string::npos) {
    const int header_end = 5 + line_ends(s.header);
    const int footer_end = header_end + line_ends(s.footer);
    warnings.push_back(
        "the header in " + file + " ends at the '%' on line " +
        std::to_string(header_end) + " and the footer at the '%' on line " +
        std::to_string(footer_end) + ", so the text after it, from line " +
        std::to_string(footer_end + line_ends(ends.after.substr(0, text_at))) +
        ", is not used: a '%' ends the header and the footer, and neither "
        "can hold one");
  }
  return warnings;
}

// Text of characters `width` bytes wide (2: UTF-16, 4: UTF-32) by its NUL
// bytes, as the reader tells it from the first 512 characters: every byte
// of the first line NUL but the ASCII one of each character (the first, or
// the last where it is big-endian), the line a whole number of characters,
// or one byte short of it where it is big-endian and the LF's NULs come
// before it.
bool looks_wide(const std::string& text, std::size_t width) {
  const std::string head = text.substr(0, 512);
  const std::size_t lf = head.find('\n');
  const std::string line = head.substr(0, lf);
  if (line.size() < width) return false;
  const std::size_t ascii = line[0] == '\0' ? width - 1 : 0;
  if (line.size() % width != (lf != std::string::npos ? ascii : 0)) {
    return false;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == '\0') != (i % width != ascii)) return false;
  }
  return true;
}

// 4 for UTF-32 text, 2 for UTF-16, 0 for other, by the mark or the NULs.
std::size_t wide_width(const std::string& text) {
  if (text.rfind(std::string("\xFF\xFE\0\0", 4), 0) == 0 ||
      text.rfind(std::string("\0\0\xFE\xFF", 4), 0) == 0 ||
      looks_wide(text, 4)) {
    return 4;
  }
  return text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0 ||
                 looks_wide(text, 2)
             ? 2
             : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  quorle_cut_fuzz::fuzz_bytes in(data, size);
  quorle_cut::memory_platform os;
  os.read_chunk = quorle_cut_fuzz::size_from(in.byte());
  unsigned fault = in.byte();
  unsigned fault_low = in.byte();
  const std::string raw = in.rest();
  os.files[quorle_cut::kSettingsFile] = raw;
  // With the low bit of `fault` set, reads fail once this many bytes are in.
  std::size_t fail_at = raw.size();
  if (fault & 1) {
    fail_at = ((fault >> 1) << 8 | fault_low) % (raw.size() + 1);
    os.fault[quorle_cut::kSettingsFile].read_fails_after = fail_at;
  }

  std::vector<std::string> reports, warnings;
  quorle_cut::settings got =
      quorle_cut_fuzz::load_as_a_run(os, &reports, &warnings);

  // The bytes before the error are all that the reader can see.
  const std::string seen = raw.substr(0, fail_at);
  std::string text = quorle_cut_test::text_mode(seen);
  const std::size_t width = wide_width(text);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  model_reader file(width != 0 ? std::string() : text);
  model_ends ends;
  quorle_cut::settings want = model_settings(file, &ends);
  const int lines = ends.lines;
  check(got.input_file == want.input_file, "input_file as in the file");
  check(got.output_file == want.output_file, "output_file as in the file");
  check(got.cut_keyword == want.cut_keyword, "cut_keyword as in the file");
  check(got.output_ext == want.output_ext, "output_ext as in the file");
  check(got.header == want.header, "header as in the file");
  check(got.footer == want.footer, "footer as in the file");
  check(os.standard_output_data == "initializing.\r\n",
        "\"initializing.\" and nothing else on standard output");
  check(os.files.size() == 1 && os.files[quorle_cut::kSettingsFile] == raw,
        "the settings file is left as it was and nothing is made");

  // The error is met when the values needed more than the bytes before it;
  // it may be met anyway when the reader reads ahead. A Ctrl-Z before it
  // ends the input first.
  check(reports.size() <= 1, "at most one failure reported");
  if (width != 0) {
    check(reports.size() == 1 &&
              reports[0] == "cannot read 'quorle_cut.ini': it is UTF-" +
                                std::to_string(8 * width) +
                                " text; save it as UTF-8 text" &&
              warnings.empty(),
          "a UTF-16 or UTF-32 file is refused, and nothing else told");
    return 0;
  }
  bool reachable =
      fail_at < raw.size() && seen.find('\x1a') == std::string::npos;
  bool needed = reachable && file.ended();
  // Unless a read error is told first, a file that ends before the keyword
  // refuses the cut.
  const bool short_file = lines == 1 || lines == 2;
  const std::string refusal = "cannot cut: 'quorle_cut.ini' ends at line " +
                              std::to_string(lines) + ", before the keyword";
  check(!reports.empty() || !short_file,
        "a file that ends before the keyword refuses the cut");
  // Warnings come before a refusal, and with a read error none at all.
  const bool read_failed = !reports.empty() && reports[0] != refusal;
  check(warnings == (read_failed ? std::vector<std::string>()
                                 : model_warnings(raw, text, want, ends)),
        "the warnings are those of the file's text");
  if (!reports.empty() && reports[0] == refusal) {
    check(short_file && !needed, "a refusal only of a file cut short");
    return 0;
  }
  if (!reports.empty()) {
    check(reachable, "a read error reported only when there was one");
    check(reports[0] == "cannot read 'quorle_cut.ini': Input/output error",
          "the read error names the file and the reason");
  }
  check(!needed || reports.size() == 1,
        "a read error that withheld bytes is reported");
  return 0;
}
