// The six settings of a run, read from quorle_cut.ini in the working
// directory, or asked for on the console when that file cannot be opened.
#ifndef QUORLE_CUT_SETTINGS_SETTINGS_H_
#define QUORLE_CUT_SETTINGS_SETTINGS_H_

#include <string>

#include "textio/console.h"
#include "textio/platform.h"
#include "textio/text_reader.h"
#include "textio/textio.h"

namespace quorle_cut {

// Values are kept whole and exactly as they stand; none has a length limit.
struct settings {
  std::string input_file;
  std::string output_file;
  std::string cut_keyword;
  std::string output_ext;
  std::string header;
  std::string footer;
};

constexpr char kSettingsFile[] = "quorle_cut.ini";

struct settings_origin {
  bool from_file = false;
  bool file_unopened = false;  // there but not opened: asked instead
  // False when reading failed part way (a read error, no memory, UTF-16):
  // a value cut short may name another file, so nothing is made with them.
  bool usable = true;
};

// Opens the settings file when made; when left, says "initializing." if that
// open succeeded, whatever reading met, memory that ran out included.
class settings_loader {
 public:
  settings_loader(platform& os, console& con);
  ~settings_loader();

  const std::string& label() const {
    return opened_ ? file_.label() : con_.standard_input().label();
  }

  // Lines 1 to 4, then the header and the footer, each up to a '%'; without
  // the file, prompt_settings. Failures go to `report`, likely mistakes (too
  // few values, a header without its '%') to `warn`.
  settings load(const report_fn& report, settings_origin* origin,
                const report_fn& warn);

 private:
  platform& os_;
  console& con_;
  text_reader file_;
  bool opened_ = false;
};

// Asks for the first four values, one word each, on the console; returns
// how many were given before standard input ended.
int prompt_settings(console& con, settings* values);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SETTINGS_SETTINGS_H_
