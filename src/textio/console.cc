#include "textio/console.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace quorle_cut {
namespace {

constexpr std::size_t kConsoleOutBuffer = 512;
constexpr std::size_t kPromptOutBuffer = 4096;
constexpr std::size_t kStandardInputBlock = 4096;
constexpr std::string_view kSpaces = " \t\n\v\f\r";

// Reads past the spaces before a word, or with `word` past the word, adding
// what it passes to *taken where that is given; false at the end of input.
bool pass(text_reader* in, bool word, std::string* taken) {
  for (;;) {
    const std::string_view v = in->view();
    const std::size_t len =
        std::min(word ? v.find_first_of(kSpaces) : v.find_first_not_of(kSpaces),
                 v.size());
    if (taken != nullptr) taken->append(v.data(), len);
    in->consume(len);
    if (len < v.size()) return true;
    if (!in->more()) return false;
  }
}

}  // namespace

bool is_console(platform& os, standard_stream which) {
  file_facts facts;
  return os.standard_stream_facts(which, &facts) && facts.console;
}

console::console(platform& os)
    : console_out(kConsoleOutBuffer),
      prompt_out(kPromptOutBuffer),
      os_(os),
      input_is_console_(is_console(os, standard_stream::kInput)),
      output_is_console_(is_console(os, standard_stream::kOutput)),
      reads_characters_(os.console_input() != nullptr),
      input_(kStandardInputBlock) {
  console_out.attach(os.standard_output(), "standard output");
  console_out.set_names_sink(os.console_output(standard_stream::kOutput));
  prompt_out.attach(os.standard_output(), "standard output");
  prompt_out.set_flush_each_write(output_is_console_);
  input_.attach(reads_characters_ ? *os.console_input() : os.standard_input(),
                "standard input");
}

void console::ask(std::string_view label) {
  prompt_out.write_text(label);
  if (!input_is_console_ || output_is_console_) return;
  if (terminal_ == nullptr) terminal_ = os_.open_terminal();
  os_error ignored;  // the label is on standard output all the same
  if (terminal_ != nullptr) {
    terminal_->write(label.data(), label.size(), &ignored);
  }
}

void console::read_word(std::string* field) {
  if (input_is_console_ && input_.error().empty()) input_.forget_end();
  if (!pass(&input_, false, nullptr)) return;
  field->clear();
  // A word cut short might name another file.
  if (!pass(&input_, true, field) && !input_.error().empty()) field->clear();
}

void console::finish(const report_fn& report) {
  console_out.flush();
  prompt_out.flush();
  // At most one report: a failure of the messages hides one of the prompts.
  const stream_failure& failed =
      console_out.error().empty() ? prompt_out.error() : console_out.error();
  if (!failed.empty()) report(failed.message());
}

}  // namespace quorle_cut
