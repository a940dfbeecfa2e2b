// The console streams of the process: console_out for the messages,
// prompt_out and read_word for the prompts. Both writers go straight to
// standard output, each through its own buffer.
#ifndef QUORLE_CUT_TEXTIO_CONSOLE_H_
#define QUORLE_CUT_TEXTIO_CONSOLE_H_

#include <string>

#include "textio/platform.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

class console {
 public:
  explicit console(platform& os);

  text_writer console_out;
  text_writer prompt_out;

  // Skips white space on standard input and reads the next word into
  // *field; leaves *field alone when the input ends first. On a console an
  // end of input does not stick: the next call reads again. A read error
  // ends the input for good, and the word it cuts short is left empty;
  // standard_input().error() tells it.
  void read_word(std::string* field);
  const text_reader& standard_input() const { return input_; }

  // What the process does at exit: writes out console_out, then prompt_out,
  // and reports if standard output did not take them.
  void finish(const report_fn& report);

 private:
  bool input_is_console_;
  text_reader input_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_CONSOLE_H_
