// The six settings texts of a run, read from "quorle_cut.ini" in the working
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

// Where the settings of a run came from, and whether they can be used.
struct settings_origin {
  bool from_file = false;  // read from the settings file, not asked for
  // The settings file is there but could not be opened: the questions were
  // asked instead.
  bool file_unopened = false;
  // False when reading them failed part way (a read error, memory that ran
  // out, a file of UTF-16 text): a value may be cut short, or be no text at
  // all, and name another file, so nothing may be made with them.
  bool usable = true;
};

// Reads the settings of a run. Made, it has opened the settings file; left,
// it says "initializing." when that open succeeded, whatever reading met,
// memory that ran out included.
class settings_loader {
 public:
  settings_loader(platform& os, console& con);
  ~settings_loader();
  settings_loader(const settings_loader&) = delete;
  settings_loader& operator=(const settings_loader&) = delete;

  // What load() reads: 'quorle_cut.ini', or standard input when the file
  // could not be opened.
  const std::string& label() const;

  // Reads the settings file: lines 1 to 4 are the first four values, then
  // the header up to the first '%' and the footer up to the next. Missing
  // values stay empty. A UTF-8 byte order mark at its start is skipped; a
  // file of UTF-16 text is refused. When the file could not be opened, asks
  // prompt_settings instead. Names from a UTF-8 file reach the system as
  // UTF-8 text (see platform::use_utf8_names). A file that exists but
  // cannot be opened or read is reported, and so is a read error on
  // standard input; *origin tells the rest.
  settings load(const report_fn& report, settings_origin* origin);

 private:
  platform& os_;
  console& con_;
  text_reader file_;
  bool opened_ = false;
};

// Asks for the first four values, one word each, on the console.
void prompt_settings(console& con, settings* values);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SETTINGS_SETTINGS_H_
