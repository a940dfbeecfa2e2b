// pipe_launcher QUORLE_CUT_EXE: feeds the Windows program its answers the
// way another Windows program does, through a pipe made with CreatePipe. In
// a fresh temporary folder holding only novel.txt it starts the program with
// the pipe's read end as standard input, writes the four answers with no
// final line end and closes its end; the program then meets ERROR_BROKEN_PIPE,
// which must end the last answer as the end of a file would. Compares the
// exit status, standard output, standard error and every file in the folder
// with the expected run, prints what differs, and exits 1 on a difference
// (2 when it cannot set the run up), 0 when all is as expected.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support.h"

namespace {

using tree = std::map<std::string, std::string>;  // name -> bytes

const char kNovel[] =
    "Title\r\n\r\nChapter 1 One\r\ntext a\r\nChapter 2 Two\r\ntext b\r\n";
const char kAnswers[] = "novel.txt chapter Chapter txt";
// The labels of the prompts come after the report: standard output is a
// file, so they stay in their buffer until the program exits.
const std::string kOut =
    "start\r\n3 files has made." + quorle_cut_test::labels();

bool spill(const std::string& path, const std::string& data) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n,
                        nullptr) &&
            n == data.size();
  return ::CloseHandle(h) && ok;
}

std::string slurp(const std::string& path) {
  std::string bytes;
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(cannot open " + path + ")";
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    bytes.append(buffer, n);
  }
  ::CloseHandle(h);
  return bytes;
}

// Every entry of `folder`, a folder inside it as "name/" with no bytes.
tree list(const std::string& folder) {
  tree files;
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      files[name + "/"] = "";
    } else {
      files[name] = slurp(folder + "\\" + name);
    }
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
  return files;
}

void remove_tree(const std::string& folder) {
  for (const auto& entry : list(folder)) {
    std::string path = folder + "\\" + entry.first;
    if (path.back() == '/') {
      path.pop_back();
      remove_tree(path);
    } else {
      ::DeleteFileA(path.c_str());
    }
  }
  ::RemoveDirectoryA(folder.c_str());
}

// A fresh folder of our own in the temporary folder.
std::string make_folder() {
  char temp[MAX_PATH];
  DWORD size = ::GetTempPathA(MAX_PATH, temp);
  if (size == 0 || size >= MAX_PATH) return "";
  for (int i = 0; i < 1000; ++i) {
    std::string folder = std::string(temp) + "quorle_cut_pipe." +
                         std::to_string(::GetCurrentProcessId()) + "." +
                         std::to_string(i);
    if (::CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

// Bytes as a C string literal would show them.
std::string shown(const std::string& bytes) {
  std::string text = "\"";
  for (unsigned char c : bytes) {
    char hex[8];
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + "\"";
}

bool same(const char* what, const std::string& got, const std::string& want) {
  if (got == want) return true;
  std::printf("%s:\n  got  %s\n  want %s\n", what, shown(got).c_str(),
              shown(want).c_str());
  return false;
}

struct result {
  DWORD status = 0;
  std::string out;
  std::string err;
  tree files;
};

// Starts `exe` in `folder\work` with the answers on a pipe, its standard
// output and standard error in `folder\stdout` and `folder\stderr`.
bool run(const std::string& exe, const std::string& folder, result* r) {
  const std::string work = folder + "\\work";
  if (!::CreateDirectoryA(work.c_str(), nullptr) ||
      !spill(work + "\\novel.txt", kNovel)) {
    std::printf("cannot set up %s\n", work.c_str());
    return false;
  }
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE out = ::CreateFileA((folder + "\\stdout").c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ, &inherited, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = ::CreateFileA((folder + "\\stderr").c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ, &inherited, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE pipe_read = nullptr, pipe_write = nullptr;
  // Only the read end goes to the program: were the write end inherited
  // too, the pipe would never lose its last writer.
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE ||
      !::CreatePipe(&pipe_read, &pipe_write, &inherited, 0) ||
      !::SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0)) {
    std::printf("cannot make the standard handles: error %lu\n",
                ::GetLastError());
    return false;
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipe_read;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + exe + "\"";
  bool started =
      ::CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0,
                       nullptr, work.c_str(), &startup, &process);
  DWORD start_error = ::GetLastError();
  ::CloseHandle(pipe_read);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!started) {
    ::CloseHandle(pipe_write);
    std::printf("cannot start %s: error %lu\n", exe.c_str(), start_error);
    return false;
  }
  ::CloseHandle(process.hThread);

  DWORD written = 0;
  if (!::WriteFile(pipe_write, kAnswers, sizeof kAnswers - 1, &written,
                   nullptr) ||
      written != sizeof kAnswers - 1) {
    std::printf("cannot write the answers: error %lu\n", ::GetLastError());
  }
  ::CloseHandle(pipe_write);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &r->status);
  ::CloseHandle(process.hProcess);

  r->out = slurp(folder + "\\stdout");
  r->err = slurp(folder + "\\stderr");
  r->files = list(work);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: pipe_launcher QUORLE_CUT_EXE\n");
    return 2;
  }
  // A path without a drive is taken on the current drive: under Wine, whose
  // drive Z: is the Linux root, a Linux path names the program as it is.
  char exe[MAX_PATH];
  DWORD size = ::GetFullPathNameA(argv[1], MAX_PATH, exe, nullptr);
  if (size == 0 || size >= MAX_PATH) {
    std::printf("cannot make a full path of %s\n", argv[1]);
    return 2;
  }
  std::string folder = make_folder();
  if (folder.empty()) {
    std::printf("cannot make a temporary folder\n");
    return 2;
  }
  result r;
  bool ran = run(exe, folder, &r);
  remove_tree(folder);
  if (!ran) return 2;

  const tree pieces = {{"novel.txt", kNovel},
                       {"chapter0000.txt", "Title"},
                       {"chapter0001.txt", "Chapter 1 Onetext a"},
                       {"chapter0002.txt", "Chapter 2 Twotext b"}};
  bool ok = same("exit status", std::to_string(r.status), "0");
  ok = same("standard output", r.out, kOut) && ok;
  ok = same("standard error", r.err, "") && ok;
  for (const auto& want : pieces) {
    auto got = r.files.find(want.first);
    ok = same(want.first.c_str(),
              got == r.files.end() ? "(missing)" : got->second, want.second) &&
         ok;
  }
  for (const auto& got : r.files) {
    if (pieces.count(got.first) == 0) {
      std::printf("%s: not expected, holds %s\n", got.first.c_str(),
                  shown(got.second).c_str());
      ok = false;
    }
  }
  if (ok) std::printf("as expected\n");
  return ok ? 0 : 1;
}
