// quorle_cut: cuts a text file into numbered pieces at every keyword line,
// as set in quorle_cut.ini in the working directory. Takes no arguments.
// Each failure is told on standard error and makes the exit status 1.
#include <cstdio>
#include <string>

#include "split/split.h"
#include "textio/platform.h"

int main() {
  bool failed = false;
  quorle_cut::run(quorle_cut::native_platform(),
                  [&failed](const std::string& message) {
                    failed = true;
                    std::string line = "quorle_cut: " + message + "\n";
                    std::fwrite(line.data(), 1, line.size(), stderr);
                    std::fflush(stderr);
                  });
  return failed ? 1 : 0;
}
