// Micro-benchmarks of the hot loops, over text held in memory: the reader's
// text-mode translation, the line and keyword scan of copy_piece, the
// keyword search alone, and the writer. Each reports the bytes of text it went
// through per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "split/search.h"
#include "split/split.h"
#include "textio/join.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace quorle_cut {
namespace {

constexpr std::size_t kCorpusSize = 16 << 20;

// Serves a text held in memory, as a file would.
class memory_source : public byte_source {
 public:
  explicit memory_source(std::string_view data) : data_(data) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error*) override {
    std::size_t n = std::min(size, data_.size() - position_);
    std::memcpy(data, data_.data() + position_, n);
    position_ += n;
    *got = n;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t position_ = 0;
};

// Takes every byte and keeps none, as a fast disk would.
class null_sink : public byte_sink {
 public:
  bool write(const char* data, std::size_t size, os_error*) override {
    benchmark::DoNotOptimize(data);
    taken_ += size;
    return true;
  }
  std::size_t taken() const { return taken_; }

 private:
  std::size_t taken_ = 0;
};

const std::string& corpus(const std::string& kind) {
  static const std::string novel = bench::corpus_text("novel", kCorpusSize);
  static const std::string many = bench::corpus_text("many", kCorpusSize);
  static const std::string longline =
      bench::corpus_text("longline", kCorpusSize);
  static const std::string bees = bench::corpus_text("bees", kCorpusSize);
  if (kind == "many") return many;
  if (kind == "longline") return longline;
  static const std::string ab = [] {
    std::string s;
    for (std::size_t i = 0; i < kCorpusSize / 2; ++i) s += "ab";
    return s;
  }();
  if (kind == "bees") return bees;
  if (kind == "ab") return ab;
  return novel;
}

// The reader alone: blocks read, translated (or not) and taken whole.
void BM_Reader(benchmark::State& state, std::string raw, line_ends mode) {
  for (auto _ : state) {
    memory_source source(raw);
    text_reader reader(kFileBlock, mode);
    reader.attach(source, "corpus");
    std::size_t total = 0;
    while (reader.more()) {
      total += reader.view().size();
      reader.consume(reader.view().size());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(raw.size()));
}

std::string without_cr(const std::string& text) {
  std::string out = text;
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

std::string with_lone_crs(const std::string& text) {
  std::string out = without_cr(text);
  std::replace(out.begin(), out.end(), '\n', '\r');
  return out;
}

BENCHMARK_CAPTURE(BM_Reader, translate_crlf, corpus("novel"),
                  line_ends::kTranslate);
BENCHMARK_CAPTURE(BM_Reader, translate_lf_only, without_cr(corpus("novel")),
                  line_ends::kTranslate);
BENCHMARK_CAPTURE(BM_Reader, translate_lone_cr, with_lone_crs(corpus("novel")),
                  line_ends::kTranslate);
BENCHMARK_CAPTURE(BM_Reader, as_read_crlf, corpus("novel"), line_ends::kAsRead);

// The whole cut: copy_piece piece after piece, the writer going nowhere.
void BM_CopyPiece(benchmark::State& state, std::string kind,
                  std::string keyword) {
  const std::string& text = corpus(kind);
  std::size_t pieces = 0;
  for (auto _ : state) {
    memory_source source(text);
    cutter input(keyword);
    input.attach(source, "corpus");
    null_sink sink;
    text_writer writer;
    while (!input.at_end()) {
      writer.attach(sink, "piece");
      input.copy_piece(writer);
      writer.close();
      ++pieces;
    }
    benchmark::DoNotOptimize(sink.taken());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["pieces"] = benchmark::Counter(
      static_cast<double>(pieces), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_CopyPiece, novel, "novel", "Chapter");
BENCHMARK_CAPTURE(BM_CopyPiece, many, "many", "Chapter");
BENCHMARK_CAPTURE(BM_CopyPiece, longline, "longline", "Chapter");
// 't' starts many words but "thex" never comes: every candidate fails.
BENCHMARK_CAPTURE(BM_CopyPiece, common_first_byte, "novel", "thex");
// A long keyword whose first half is common prose.
BENCHMARK_CAPTURE(BM_CopyPiece, long_keyword, "novel",
                  "the house before the window of the river Chapter 9999999");

// Near misses everywhere: lines of 'b' and a keyword of 'b's that ends in
// another byte.
BENCHMARK_CAPTURE(BM_CopyPiece, near_misses_31, "bees",
                  std::string(30, 'b') + "a");

// The keyword search alone, block after block as the cut searches, every
// occurrence found; with `standard`, std::string_view::find instead, for a
// reference.
void BM_Finder(benchmark::State& state, std::string kind, std::string keyword,
               bool standard) {
  const std::string& text = corpus(kind);
  const keyword_finder finder(keyword);
  const std::size_t overlap = keyword.size() - 1;
  std::size_t found = 0;
  for (auto _ : state) {
    std::string_view rest = text;
    while (rest.size() > overlap) {
      std::string_view block = rest.substr(0, kFileBlock + overlap);
      std::size_t at = standard ? block.find(keyword) : finder.find(block);
      if (at != std::string_view::npos) ++found;
      rest.remove_prefix(at != std::string_view::npos ? at + 1
                                                      : block.size() - overlap);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// Each as the finder and as the standard search.
#define FINDER_BENCHMARK(name, kind, keyword)               \
  BENCHMARK_CAPTURE(BM_Finder, name, kind, keyword, false); \
  BENCHMARK_CAPTURE(BM_Finder, name##_standard, kind, keyword, true)

FINDER_BENCHMARK(novel, "novel", "Chapter");
FINDER_BENCHMARK(near_misses, "bees", "Chapter");
// Near misses at every byte: a keyword of 'b's that ends in another byte.
FINDER_BENCHMARK(near_misses_4, "bees", "bbba");
FINDER_BENCHMARK(near_misses_31, "bees", std::string(30, 'b') + "a");
FINDER_BENCHMARK(near_misses_32, "bees", std::string(31, 'b') + "a");
// Near misses that no scan for one byte can skip: "ab" again and again, and
// a keyword of "ab"s that ends in another "b".
FINDER_BENCHMARK(periodic_31, "ab", "abababababababababababababababb");
// A keyword longer than any line, of the same prose as the text.
FINDER_BENCHMARK(prose_1k, "novel", bench::corpus_text("keyword", 1024, 2));

// The writer: piece bodies as spans without line ends, and texts whose
// LFs become CR LF.
void BM_WriterSpans(benchmark::State& state) {
  std::string span(static_cast<std::size_t>(state.range(0)), 'x');
  const std::size_t spans = kCorpusSize / span.size();
  for (auto _ : state) {
    null_sink sink;
    text_writer writer;
    writer.attach(sink, "piece");
    for (std::size_t i = 0; i < spans; ++i) writer.write_joined(span);
    writer.close();
    benchmark::DoNotOptimize(sink.taken());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(spans * span.size()));
}
BENCHMARK(BM_WriterSpans)->Arg(16)->Arg(110)->Arg(4096)->Arg(1 << 20);

// Piece bodies as read, joined by the writer with the fastest kernel.
void BM_WriterJoined(benchmark::State& state) {
  const std::string& text = corpus("novel");
  for (auto _ : state) {
    null_sink sink;
    text_writer writer;
    writer.attach(sink, "piece");
    writer.write_joined(text);
    writer.close();
    benchmark::DoNotOptimize(sink.taken());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WriterJoined);

// Each kernel alone, from one buffer into another.
void BM_Join(benchmark::State& state, join_kernel kernel) {
  bool available = false;
  for (join_kernel k : available_join_kernels()) available |= k == kernel;
  if (!available) {
    state.SkipWithError("this processor cannot run it");
    return;
  }
  // Block after block of the whole corpus, so that the branch predictor
  // cannot learn one block by heart.
  const std::string_view text = corpus("novel");
  std::vector<char> to(kFileBlock);
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += kFileBlock) {
      std::string_view block = text.substr(at, kFileBlock);
      benchmark::DoNotOptimize(
          copy_joined(block.data(), block.size(), to.data(), kernel));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_Join, scalar, join_kernel::kScalar);
BENCHMARK_CAPTURE(BM_Join, sse2, join_kernel::kSse2);
BENCHMARK_CAPTURE(BM_Join, avx2, join_kernel::kAvx2);

void BM_WriterText(benchmark::State& state) {
  std::string text = without_cr(corpus("novel"));
  for (auto _ : state) {
    null_sink sink;
    text_writer writer;
    writer.attach(sink, "piece");
    writer.write_text(text);
    writer.close();
    benchmark::DoNotOptimize(sink.taken());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WriterText);

}  // namespace
}  // namespace quorle_cut

BENCHMARK_MAIN();
