// What the fuzz targets share: a check that ends the run when a property
// fails, so that libFuzzer keeps the input that shows it; a reader over the
// fuzz bytes; and the settings loaded as a run loads them. The text rules
// that the program's results are held against are the tests' own
// (tests/support.h).
#ifndef QUORLE_CUT_FUZZ_FUZZ_SUPPORT_H_
#define QUORLE_CUT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "tests/support.h"
#include "textio/console.h"
#include "textio/memory_platform.h"

namespace quorle_cut_fuzz {

// Loads the settings on `os` as a run does, with the console written out at
// the end; each failure reported goes to *reports, each warning to
// *warnings where given.
inline quorle_cut::settings load_as_a_run(
    quorle_cut::memory_platform& os, std::vector<std::string>* reports,
    std::vector<std::string>* warnings = nullptr) {
  quorle_cut::report_fn report = [reports](const std::string& m) {
    reports->push_back(m);
  };
  quorle_cut::report_fn warn = [warnings](const std::string& m) {
    if (warnings != nullptr) warnings->push_back(m);
  };
  quorle_cut::console con(os);
  quorle_cut::settings_origin origin;
  quorle_cut::settings_loader loader(os, con, std::nullopt);
  const quorle_cut::settings got = loader.load({report, warn}, &origin);
  con.finish(report);
  return got;
}

inline void check(bool ok, const char* property) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

// Takes the fuzz bytes from the front: a few control bytes, then the rest.
class fuzz_bytes {
 public:
  fuzz_bytes(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}
  // The next byte, 0 when none is left.
  unsigned byte() {
    if (rest_.empty()) return 0;
    unsigned b = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  std::string take(std::size_t count) {
    std::string s(rest_.substr(0, count));
    rest_.remove_prefix(s.size());
    return s;
  }
  std::string rest() { return take(rest_.size()); }

 private:
  std::string_view rest_;
};

// A read size from 1 byte up, or no limit: for memory_platform::read_chunk
// and for the block size of a run.
inline std::size_t size_from(unsigned b) {
  return b >= 0xF0 ? static_cast<std::size_t>(-1) : 1 + b % 64;
}

}  // namespace quorle_cut_fuzz

#endif  // QUORLE_CUT_FUZZ_FUZZ_SUPPORT_H_
