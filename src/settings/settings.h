// The six settings of a run, read from quorle_cut.ini in the working
// directory or a file named, or asked for when quorle_cut.ini cannot be opened.
#ifndef QUORLE_CUT_SETTINGS_SETTINGS_H_
#define QUORLE_CUT_SETTINGS_SETTINGS_H_

#include <optional>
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
  std::string file = kSettingsFile;  // the settings file's name
  bool from_file = false;
  bool file_unopened = false;  // there but not opened: asked instead
  // False when no keyword was given, a file named was not opened, or reading
  // failed part way (a value cut short may name another file).
  bool usable = true;
  // The keyword as typed on a console, where it is matched as other bytes.
  std::string typed_keyword;
};

// Opens the settings file when made: `named`, or quorle_cut.ini.
class settings_loader {
 public:
  settings_loader(platform& os, console& con,
                  const std::optional<std::string>& named);

  const std::string& label() const {
    return opened_ ? file_.label() : con_.standard_input().label();
  }

  // Lines 1 to 4, then the header and the footer, each up to a '%', then
  // "initializing."; without quorle_cut.ini, the four questions. A file named
  // that cannot be opened, or values that end before the keyword, fail;
  // values that are likely a mistake are warned of.
  settings load(const messages& to, settings_origin* origin);

 private:
  platform& os_;
  console& con_;
  std::optional<std::string> named_;
  text_reader file_;
  bool opened_ = false;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SETTINGS_SETTINGS_H_
