#include "textio/join.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support.h"

namespace quorle_cut {
namespace {

using quorle_cut_test::joined;

std::string run(join_kernel kernel, const std::string& text,
                std::size_t offset) {
  // The source `offset` bytes into its allocation and ending where it ends,
  // so that the sanitizers see a read past its end; guard bytes after the
  // room the output may use.
  std::vector<char> source(offset + text.size());
  std::copy(text.begin(), text.end(), source.begin() + offset);
  std::vector<char> target(text.size() + 16, '#');
  std::size_t size =
      copy_joined(source.data() + offset, text.size(), target.data(), kernel);
  EXPECT_EQ(std::string(target.data() + text.size(), 16), std::string(16, '#'))
      << "wrote past its room";
  return std::string(target.data(), size);
}

const char* name(join_kernel kernel) {
  switch (kernel) {
    case join_kernel::kScalar:
      return "scalar";
    case join_kernel::kSse2:
      return "sse2";
    case join_kernel::kAvx2:
      return "avx2";
  }
  return "?";
}

TEST(Join, LineEndsGoAndEverythingElseStays) {
  static const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"CR LF lines", "first line\r\nsecond\r\n\r\nthird\r\n"},
      {"LF lines", "a\nb\n\n\nc"},
      {"lone CRs stay", "a\rb\r\rc\r"},
      {"CR CR LF", "x\r\r\ny"},
      {"CR at the end stays", "abc\r"},
      {"only line ends", "\r\n\n\r\n\r\n\n"},
      {"NUL and high bytes", std::string("a\0b\xff\r\n\x80", 7)},
  };
  for (join_kernel kernel : available_join_kernels()) {
    for (const auto& c : cases) {
      for (std::size_t offset : {0, 1, 31, 63}) {
        EXPECT_EQ(run(kernel, c.text, offset), joined(c.text))
            << name(kernel) << ", " << c.label << ", offset " << offset;
      }
    }
  }
}

// Line ends at every place of a vector and across vectors, lines of every
// length, runs of line ends and several line ends in one vector.
TEST(Join, EveryKernelMatchesTheDefinitionOnMixedText) {
  const char* const pieces[] = {
      "a", "b", "\r", "\n", "\r\n", "\r\n\r\n", "0123456789abcdefghij", "\r\r"};
  quorle_cut_test::random_numbers random(12345);
  std::vector<std::string> texts;
  for (std::size_t line = 0; line < 140; ++line) {
    std::string text;
    while (text.size() < 300) text += std::string(line, 'x') + "\r\n";
    texts.push_back(text);
    texts.push_back(std::string(line, 'y') + "\n" + text);
  }
  for (int i = 0; i < 300; ++i) {
    std::string text;
    std::size_t size = random.below(400);
    while (text.size() < size) text += pieces[random.below(std::size(pieces))];
    texts.push_back(text);
  }
  for (join_kernel kernel : available_join_kernels()) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(run(kernel, texts[i], i % 64), joined(texts[i]))
          << name(kernel) << ", text " << i;
    }
  }
}

}  // namespace
}  // namespace quorle_cut
