// Writes one benchmark corpus to a file:
//   make_corpus novel|many|longline|bees|keyword BYTES FILE [SEED]
// The same arguments always give the same bytes (see corpus.h).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corpus.h"

namespace {

// Reads errno, so call it straight after the failure, before another call can change it.
[[noreturn]] void die(const char* what, const char* name) {
  std::fprintf(stderr, "make_corpus: cannot %s '%s': %s\n", what, name,
               std::strerror(errno));
  std::exit(1);
}

bool number(const char* text, std::uint64_t* value) {
  char* end = nullptr;
  // strtoull sets errno on overflow but never clears it, so a stale value would reject a good
  // number.
  errno = 0;
  *value = std::strtoull(text, &end, 10);
  // Rejects, in turn, text without digits, trailing characters as in "10k", and overflow.
  return end != text && *end == '\0' && errno == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t size = 0;
  std::uint64_t seed = 1;
  if (argc < 4 || argc > 5 || !number(argv[2], &size) ||
      (argc == 5 && !number(argv[4], &seed))) {
    std::fprintf(stderr,
                 "usage: make_corpus novel|many|longline|bees|keyword BYTES "
                 "FILE [SEED]\n");
    return 2;
  }
  const char* name = argv[3];
  // Binary mode keeps Windows from writing each CR LF as CR CR LF.
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) die("create", name);
  bool known = quorle_cut::bench::make_corpus(
      argv[1], size, seed, [file, name](const char* data, std::size_t n) {
        if (std::fwrite(data, 1, n, file) != n) die("write", name);
      });
  // Buffered bytes may be written only here, so a full disk can first show now.
  if (std::fclose(file) != 0) die("close", name);
  if (!known) {
    // An unknown kind puts no bytes, which leaves an empty file to remove.
    std::remove(name);
    std::fprintf(stderr, "make_corpus: unknown corpus '%s'\n", argv[1]);
    return 2;
  }
  return 0;
}
