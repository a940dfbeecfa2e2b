#include "settings/settings.h"

namespace quorle_cut {

settings load_settings(platform& os, console& con, const report_fn& report) {
  settings values;
  text_reader file;
  file.open(os, kSettingsFile);
  if (file.failed()) {
    if (!file.not_found()) report(file.error());
    prompt_settings(con, &values);
    return values;
  }
  // Every read runs, whatever the ones before met: once the end of the file
  // is reached, each later read stores an empty text.
  std::string* lines[] = {&values.input_file, &values.output_file,
                          &values.cut_keyword, &values.output_ext};
  for (std::string* line : lines) {
    file.read_until(line, kLf);
    file.read_char();
  }
  file.read_until(&values.header, '%');
  file.read_char();
  file.read_until(&values.footer, '%');
  if (!file.error().empty()) report(file.error());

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
