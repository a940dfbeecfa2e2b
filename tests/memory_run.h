// A whole run of the program on the in-memory platform, for the unit tests of
// the cut and of the pieces: what the run leaves, prints and reports.
#ifndef QUORLE_CUT_TESTS_MEMORY_RUN_H_
#define QUORLE_CUT_TESTS_MEMORY_RUN_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "split/split.h"
#include "textio/memory_platform.h"

namespace quorle_cut_test {

struct outcome {
  std::map<std::string, std::string> after;  // every file, by name
  std::string out;                           // standard output
  std::vector<std::string> reports;          // each failure, in order
};

// Runs in `os` as a test has set it up; `os` keeps the rest of what the run
// did (the names it created) for the test to look at.
inline outcome run_on(quorle_cut::memory_platform& os,
                      std::size_t block = quorle_cut::kFileBlock,
                      quorle_cut::run_mode mode = quorle_cut::run_mode::kCut) {
  outcome r;
  quorle_cut::run(os, {[&r](const std::string& m) { r.reports.push_back(m); }},
                  block, mode);
  r.after = os.files;
  r.out = os.standard_output_data;
  return r;
}

}  // namespace quorle_cut_test

#endif  // QUORLE_CUT_TESTS_MEMORY_RUN_H_
