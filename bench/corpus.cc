#include "corpus.h"

#include <algorithm>
#include <string>

namespace quorle_cut {
namespace bench {
namespace {

// splitmix64: small, fast and the same on every platform.
class random_numbers {
 public:
  explicit random_numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  std::size_t between(std::size_t low, std::size_t high) {
    return low + static_cast<std::size_t>(next() % (high - low + 1));
  }

 private:
  std::uint64_t state_;
};

const char* const kWords[] = {
    "the",     "of",      "and",    "a",        "to",      "in",      "he",
    "was",     "that",    "it",     "his",      "her",     "with",    "as",
    "had",     "for",     "she",    "not",      "at",      "but",     "be",
    "on",      "him",     "they",   "said",     "all",     "by",      "from",
    "were",    "there",   "would",  "one",      "been",    "which",   "what",
    "could",   "when",    "into",   "some",     "them",    "little",  "upon",
    "house",   "before",  "window", "morning",  "letter",  "river",   "garden",
    "evening", "silence", "road",   "stranger", "lantern", "winter",  "harbour",
    "quietly", "across",  "never",  "again",    "through", "beneath", "small",
    "old",     "light",   "door",   "hand",     "eyes",    "voice",   "night",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Counts what goes out and hands it on in blocks.
class output {
 public:
  explicit output(const put_fn& put) : put_(put) { buffer_.reserve(kBlock); }
  ~output() { flush(); }
  void put(const std::string& text) {
    buffer_ += text;
    written_ += text.size();
    if (buffer_.size() >= kBlock) flush();
  }
  std::uint64_t written() const { return written_; }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  void flush() {
    if (!buffer_.empty()) put_(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  const put_fn& put_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

// Appends words (and a full stop now and then) to *text until it is
// `length` bytes longer; the last word may be cut short.
void add_prose(random_numbers& random, std::size_t length, std::string* text) {
  std::size_t goal = text->size() + length;
  while (text->size() < goal) {
    text->append(kWords[random.next() % kWordCount]);
    if (random.next() % 9 == 0) text->push_back('.');
    text->push_back(' ');
  }
  text->resize(goal);
}

// Appends `length` bytes of 'b' to *text: a text in which a keyword made of
// 'b's with one other byte at its end nearly matches everywhere.
void add_bees(random_numbers&, std::size_t length, std::string* text) {
  text->append(length, 'b');
}

using fill_fn = void (*)(random_numbers& random, std::size_t length,
                         std::string* text);

std::string chapter_line(random_numbers& random, std::uint64_t number,
                         fill_fn fill = add_prose) {
  std::string line = "Chapter " + std::to_string(number) + " ";
  fill(random, random.between(8, 40), &line);
  return line;
}

// Lines of `fill` up to `size` bytes (the last line may be cut short), with
// a chapter line whenever `spacing` bytes have passed since the last one.
void write_lines(output& out, random_numbers& random, std::uint64_t size,
                 std::uint64_t spacing, fill_fn fill = add_prose) {
  std::string line;
  std::uint64_t chapter = 0;
  std::uint64_t since = 0;
  while (out.written() < size) {
    line.clear();
    if (since >= spacing) {
      line = chapter_line(random, ++chapter, fill);
      since = 0;
    } else if (random.next() % 10 != 0) {
      fill(random, random.between(20, 200), &line);
    }
    line += "\r\n";
    // The last line is cut short, but still ends with CR LF.
    std::uint64_t left = size - out.written();
    if (line.size() > left) {
      line.resize(static_cast<std::size_t>(left));
      if (left >= 2) line.replace(line.size() - 2, 2, "\r\n");
      if (left == 1) line = " ";
    }
    out.put(line);
    since += line.size();
  }
}

// One line of `size` bytes, CR LF included, with a chapter heading near
// 1/8, 3/8, 5/8 and 7/8 of it.
void write_long_line(output& out, random_numbers& random, std::uint64_t size) {
  std::string chunk;
  std::uint64_t chapter = 0;
  std::uint64_t body = size < 2 ? 0 : size - 2;
  while (out.written() < body) {
    chunk.clear();
    if (chapter < 4 && out.written() >= body / 8 * (2 * chapter + 1)) {
      chunk = chapter_line(random, ++chapter);
      chunk.push_back(' ');
    }
    add_prose(random, 4096, &chunk);
    std::uint64_t left = body - out.written();
    if (chunk.size() > left) chunk.resize(static_cast<std::size_t>(left));
    out.put(chunk);
  }
  out.put(std::string("\r\n").substr(0, size < 2 ? size : 2));
}

}  // namespace

bool make_corpus(const std::string& kind, std::uint64_t size,
                 std::uint64_t seed, const put_fn& put) {
  random_numbers random(seed * 0x100000001b3ULL + kind.size());
  output out(put);
  if (kind == "novel") {
    write_lines(out, random, size, size / 1024 < 256 ? 256 : size / 1024);
  } else if (kind == "many") {
    write_lines(out, random, size, 2048);
  } else if (kind == "longline") {
    write_long_line(out, random, size);
  } else if (kind == "bees") {
    write_lines(out, random, size, size / 1024 < 256 ? 256 : size / 1024,
                add_bees);
  } else if (kind == "keyword") {
    std::string prose;
    while (out.written() < size) {
      prose.clear();
      add_prose(random,
                static_cast<std::size_t>(
                    std::min<std::uint64_t>(size - out.written(), 4096)),
                &prose);
      out.put(prose);
    }
  } else {
    return false;
  }
  return true;
}

std::string corpus_text(const std::string& kind, std::uint64_t size,
                        std::uint64_t seed) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  make_corpus(kind, size, seed, [&text](const char* data, std::size_t n) {
    text.append(data, n);
  });
  return text;
}

}  // namespace bench
}  // namespace quorle_cut
