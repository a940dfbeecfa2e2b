// Fuzzes the prompts: no settings file, arbitrary bytes on standard input,
// handed out in pieces of arbitrary size, from a pipe or a console. The first
// four words of the translated input (white space: tab, LF, VT, FF, CR,
// space) must fill the four values in order, header and footer stay empty,
// and the four labels must reach standard output whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "settings/settings.h"
#include "textio/memory_platform.h"

namespace {

using quorle_cut_fuzz::check;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) found.push_back(text.substr(start, i - start));
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  quorle_cut_fuzz::fuzz_bytes in(data, size);
  quorle_cut::memory_platform os;
  os.read_chunk = quorle_cut_fuzz::size_from(in.byte());
  unsigned flags = in.byte();
  os.standard_input_console = flags & 1;
  os.standard_output_console = flags & 2;
  os.standard_input_data = in.rest();

  std::vector<std::string> reports;
  quorle_cut::settings got = quorle_cut_fuzz::load_as_a_run(os, &reports);

  // A missing settings file is no failure; answers that give some values but
  // no input file or no keyword refuse the cut.
  const bool some = !got.input_file.empty() || !got.output_file.empty() ||
                    !got.cut_keyword.empty() || !got.output_ext.empty();
  const bool refused =
      some && (got.input_file.empty() || got.cut_keyword.empty());
  check(reports.size() == (refused ? 1u : 0u) &&
            (!refused ||
             reports[0].rfind("cannot cut: standard input gave ", 0) == 0),
        "only answers without an input file or a keyword fail");
  check(os.standard_output_data == quorle_cut_test::labels(),
        "the four labels and nothing else on standard output");
  check(got.header.empty() && got.footer.empty(),
        "header and footer stay empty");
  check(os.files.empty(), "no file is made");
  const std::string* fields[] = {&got.input_file, &got.output_file,
                                 &got.cut_keyword, &got.output_ext};
  for (const std::string* field : fields) {
    for (char c : *field) check(!is_space(c), "a value is one word");
  }
  // A console can be read again after a Ctrl-Z, so only a pipe, or a console
  // that never sees one, gives exactly the first four words.
  const std::string& typed = os.standard_input_data;
  if (!os.standard_input_console || typed.find('\x1a') == std::string::npos) {
    std::vector<std::string> want = words(quorle_cut_test::text_mode(typed));
    want.resize(4);
    for (int i = 0; i < 4; ++i) {
      check(*fields[i] == want[i], "the values are the first four words");
    }
  }
  return 0;
}
