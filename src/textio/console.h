// The console streams of the process: console_out for the messages,
// prompt_out and read_word for the prompts; each writer has its own buffer.
#ifndef QUORLE_CUT_TEXTIO_CONSOLE_H_
#define QUORLE_CUT_TEXTIO_CONSOLE_H_

#include <memory>
#include <string>
#include <string_view>

#include "textio/platform.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

// Whether a standard stream is an interactive terminal; false where unknown.
bool is_console(platform& os, standard_stream which);

class console {
 public:
  explicit console(platform& os);

  text_writer console_out;
  text_writer prompt_out;

  // Writes a question's label to prompt_out. Where standard input is a
  // terminal and standard output is not, the label is shown on the terminal
  // at once as well, so that the question is seen before its answer.
  void ask(std::string_view label);

  // Reads the next word of standard input, or leaves *field alone at the
  // end, which on a console does not stick. A read error ends the input for
  // good and empties the word it cut short; standard_input().error() tells.
  void read_word(std::string* field);
  const text_reader& standard_input() const { return input_; }
  // Whether the words are read from a console as characters, in UTF-8.
  bool reads_characters() const { return reads_characters_; }

  // At exit: writes out console_out, then prompt_out, and reports a failure.
  void finish(const report_fn& report);

 private:
  platform& os_;
  bool input_is_console_;
  bool output_is_console_;
  bool reads_characters_;
  text_reader input_;
  std::unique_ptr<byte_sink> terminal_;  // opened for the first label shown
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_CONSOLE_H_
