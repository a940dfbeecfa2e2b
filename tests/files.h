// What the tests that run the built program share: reading a file back
// whole, walking the folder a run left behind, and what the prompts write.
#ifndef QUORLE_CUT_TESTS_FILES_H_
#define QUORLE_CUT_TESTS_FILES_H_

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

namespace quorle_cut_test {

// The bytes of a file; empty when it cannot be opened.
inline std::string slurp(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) {
    bytes.append(buffer, n);
  }
  std::fclose(f);
  return bytes;
}

// Calls visit(path, st) for every entry below `root`, a folder before what
// it holds; `path` is relative to `root` ("sub/p0000.txt") and `st` comes
// from lstat, so that a symbolic link is seen as a link.
using visitor =
    std::function<void(const std::string& path, const struct stat& st)>;
inline void walk(const std::string& root, const visitor& visit,
                 const std::string& rel = "") {
  DIR* d = opendir((root + "/" + rel).c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (lstat((root + "/" + path).c_str(), &st) != 0) continue;
    visit(path, st);
    if (S_ISDIR(st.st_mode)) walk(root, visit, path);
  }
  closedir(d);
}

// The four prompts, as they reach standard output when no settings file
// can be opened.
constexpr char kPrompts[] =
    "input file:output file:cut-keyword:output-file\x8A\x67\x92\xA3\x8E\x71:";

}  // namespace quorle_cut_test

#endif  // QUORLE_CUT_TESTS_FILES_H_
