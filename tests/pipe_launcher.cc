// pipe_launcher QUORLE_CUT_EXE: gives the Windows program its answers as
// another Windows program does, through a pipe made by CreatePipe, with no
// line end after the last one; the pipe's end (ERROR_BROKEN_PIPE) must end
// that answer as the end of a file would. The program runs in a fresh folder
// holding novel.txt and the files of its standard output and error; the exit
// status and every entry of the folder must be the expected bytes. Exits 0
// when they are, 1 showing both when not, 2 or 3 when it cannot run.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support.h"

namespace fs = std::filesystem;
using tree = std::map<std::string, std::string>;  // name -> bytes

int main(int argc, char** argv) {
  const char novel[] =
      "Title\r\n\r\nChapter 1 One\r\ntext a\r\nChapter 2 Two\r\ntext b\r\n";
  const char said[] = "novel.txt chapter Chapter txt";  // no line end
  // Standard output is a file: the labels stay in their buffer until exit.
  tree want = {
      {"(exit status)", "0"},
      {"out", "start\r\n3 files has made." + quorle_cut_test::labels()},
      {"err", ""},
      {"novel.txt", novel},
      {"chapter0000.txt", "Title"},
      {"chapter0001.txt", "Chapter 1 Onetext a"},
      {"chapter0002.txt", "Chapter 2 Twotext b"}};
  auto dir = fs::temp_directory_path() / std::to_string(GetCurrentProcessId());
  if (argc != 2 || !fs::create_directory(dir) ||
      !(std::ofstream(dir / "novel.txt", std::ios::binary) << novel)) {
    return 2;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  auto create = [&](const char* name) {
    return CreateFileW((dir / name).c_str(), GENERIC_WRITE, 0, &inherit,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  HANDLE answers = nullptr;
  PROCESS_INFORMATION p = {};
  std::string command = '"' + fs::absolute(argv[1]).string() + '"';
  // Only the pipe's read end goes to the program, so that the pipe can end.
  if (!CreatePipe(&start.hStdInput, &answers, &inherit, 0) ||
      !SetHandleInformation(answers, HANDLE_FLAG_INHERIT, 0) ||
      (start.hStdOutput = create("out")) == INVALID_HANDLE_VALUE ||
      (start.hStdError = create("err")) == INVALID_HANDLE_VALUE ||
      !CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      dir.string().c_str(), &start, &p)) {
    return 2;
  }
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
    CloseHandle(h);
  DWORD n = 0, status = 0;
  WriteFile(answers, said, sizeof said - 1, &n, nullptr);
  CloseHandle(answers);  // the program's next read meets the broken pipe
  WaitForSingleObject(p.hProcess, INFINITE);
  GetExitCodeProcess(p.hProcess, &status);
  tree got = {{"(exit status)", std::to_string(status)}};
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::ifstream f(e.path(), std::ios::binary);
    got[e.path().filename().string() + (e.is_directory() ? "/" : "")] =
        std::string(std::istreambuf_iterator<char>(f), {});
  }
  fs::remove_all(dir);
  if (got == want) return 0;
  for (const auto* side : {&got, &want})
    for (const auto& entry : *side)
      std::printf("%s %s: '%s'\n", side == &got ? "got " : "want",
                  entry.first.c_str(), entry.second.c_str());
  return 1;
}
