#include "settings/settings.h"

#include <new>
#include <utility>

namespace quorle_cut {
namespace {

constexpr char kKeepSettings[] = "it is the settings file";

// Every read runs, whatever the ones before met: once the end of the file
// is reached, each later read stores an empty text.
void read_values(text_reader& file, settings* values) {
  std::string* lines[] = {&values->input_file, &values->output_file,
                          &values->cut_keyword, &values->output_ext};
  for (std::string* line : lines) {
    file.read_until(line, kLf);
    file.read_char();
  }
  file.read_until(&values->header, '%');
  file.read_char();
  file.read_until(&values->footer, '%');
}

// Settings that cannot be used: their memory is given back, so that the
// message about them can be made.
void discard(settings* values, settings_origin* origin) {
  settings none;
  std::swap(*values, none);
  origin->usable = false;
}

}  // namespace

settings load_settings(platform& os, console& con, const report_fn& report,
                       settings_origin* origin) {
  *origin = settings_origin();
  settings values;
  text_reader file;
  file.open(os, kSettingsFile);
  if (file.failed()) {
    if (!file.not_found()) {
      report(file.error());
      // A settings file that cannot be read is still no piece to empty.
      file_id id;
      if (os.identify(kSettingsFile, &id))
        origin->keep.push_back({id, kKeepSettings});
    }
    const text_reader& answers = con.standard_input();
    try {
      prompt_settings(con, &values);
    } catch (const std::bad_alloc&) {
      discard(&values, origin);
      report(out_of_memory(answers.label()));
      return values;
    }
    // The answers before a read error stand, as at an end of the input.
    if (!answers.error().empty()) report(answers.error());
    return values;
  }
  origin->from_file = true;
  origin->keep.push_back({file.id(), kKeepSettings});
  try {
    read_values(file, &values);
  } catch (const std::bad_alloc&) {
    discard(&values, origin);
    report(out_of_memory(file.label()));
  }
  if (!file.error().empty()) {
    origin->usable = false;
    report(file.error());
  }

  con.console_out.write_text("initializing.");
  con.console_out.end_line();
  file.close();
  return values;
}

void prompt_settings(console& con, settings* values) {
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
  for (const question& q : questions) {
    con.prompt_out.write_text(q.label);
    con.read_word(q.field);
  }
}

}  // namespace quorle_cut
