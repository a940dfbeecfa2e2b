// Deterministic test corpora for the benchmarks: DOS text (CR LF) made of
// lowercase prose, with "Chapter N ..." lines where a cut should be. The
// prose never holds the keyword, so every cut comes from a chapter line.
#ifndef QUORLE_CUT_BENCH_CORPUS_H_
#define QUORLE_CUT_BENCH_CORPUS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorle_cut {
namespace bench {

// Takes the next bytes of a corpus.
using put_fn = std::function<void(const char* data, std::size_t size)>;

// Writes `size` bytes of corpus `kind` to `put`; false for an unknown kind.
// The same kind, size and seed always give the same bytes.
//   novel:    lines of 20 to 200 bytes, about one in ten empty, a chapter
//             line every size/1024 bytes (about 1,000 pieces)
//   many:     the same prose with a chapter line about every 2 KiB
//   longline: one line, the keyword four times, CR LF only at the very end
//   bees:     like novel, but the lines hold only 'b's (the chapter lines
//             "Chapter N " and 'b's): text that nearly matches a keyword
//             of 'b's ending in another byte everywhere
//   keyword:  one line of prose without a line end, for a keyword longer
//             than any line of the other corpora
bool make_corpus(const std::string& kind, std::uint64_t size,
                 std::uint64_t seed, const put_fn& put);

// The same, kept in memory.
std::string corpus_text(const std::string& kind, std::uint64_t size,
                        std::uint64_t seed = 1);

}  // namespace bench
}  // namespace quorle_cut

#endif  // QUORLE_CUT_BENCH_CORPUS_H_
