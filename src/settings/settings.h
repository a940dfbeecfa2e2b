// The six settings texts of a run, read from "quorle_cut.ini" in the working
// directory, or asked for on the console when that file cannot be opened.
#ifndef QUORLE_CUT_SETTINGS_SETTINGS_H_
#define QUORLE_CUT_SETTINGS_SETTINGS_H_

#include <string>

#include "textio/platform.h"
#include "textio/console.h"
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
  // False when reading them failed part way (a read error, or memory ran
  // out): a value may be cut short and name another file, so nothing may
  // be made with them.
  bool usable = true;
  kept_files keep;  // the settings file, which no piece may empty
};

// Reads the settings file: lines 1 to 4 are the first four values, then the
// header up to the first '%' and the footer up to the next. Missing values
// stay empty. Writes "initializing." when the file could be opened;
// otherwise calls prompt_settings. A file that exists but cannot be opened
// or read is reported, and so are a read error on standard input and
// memory that runs out; *origin tells the rest.
settings load_settings(platform& os, console& con, const report_fn& report,
                       settings_origin* origin);

// Asks for the first four values, one word each, on the console.
void prompt_settings(console& con, settings* values);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SETTINGS_SETTINGS_H_
