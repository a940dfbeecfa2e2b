// A run of three pieces on the in-memory platform, for the unit tests of the
// guard and of the pieces: the settings "in.txt", "p", "K", "txt" (no header,
// no footer) over the three lines a, Kb, Kc.
#ifndef QUORLE_CUT_TESTS_THREE_PIECES_H_
#define QUORLE_CUT_TESTS_THREE_PIECES_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "settings/settings.h"
#include "split/split.h"
#include "tests/memory_run.h"
#include "tests/support.h"
#include "textio/memory_platform.h"

namespace quorle_cut_test {

using files = std::map<std::string, std::string>;

constexpr char kIni[] = "in.txt\np\nK\ntxt\n";
constexpr char kInput[] = "a\nKb\nKc\n";
const std::string kThree = "initializing.\r\nstart\r\n3 files has made.";

// The run over a platform that `arrange` sets up.
inline outcome run_with(
    const std::function<void(quorle_cut::memory_platform&)>& arrange,
    quorle_cut::run_mode mode = quorle_cut::run_mode::kCut,
    std::size_t block = 4096) {
  quorle_cut::memory_platform os;
  os.files = {{quorle_cut::kSettingsFile, kIni}, {"in.txt", kInput}};
  arrange(os);
  return run_on(os, block, mode);
}

// What a dry run prints, given with CR LF line ends.
inline std::string dry(const std::string& crlf) {
  return listed(crlf, quorle_cut::kSystemLineEnd);
}

}  // namespace quorle_cut_test

#endif  // QUORLE_CUT_TESTS_THREE_PIECES_H_
