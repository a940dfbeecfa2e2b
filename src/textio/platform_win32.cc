// The platform on Windows: handles, CreateFile, ReadFile, WriteFile. Names go
// to the ANSI functions as the bytes they are, or, once names are UTF-8 text,
// to the wide functions as that text. Standard input and output are read and
// written as raw bytes: the text-mode translation is the program's own, never
// the C runtime's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "textio/platform.h"

namespace quorle_cut {
namespace {

// Most bytes handed to one ReadFile or WriteFile, which count in a DWORD.
constexpr std::size_t kMostPerCall = 1u << 30;

// The volume of anything that is not a disk file (a pipe, a device such as
// NUL): no disk file has it, since a volume serial number fits 32 bits. The
// handle stands for the file number, so that no two of them are the same.
constexpr std::uint64_t kNotOnDisk = std::uint64_t{1} << 32;

// The system's message for `code`, on one line and without the full stop,
// in the manner of strerror: "The system cannot find the path specified".
std::string system_reason(DWORD code) {
  char* text = nullptr;
  DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason;
  if (size > 0 && text != nullptr) reason.assign(text, size);
  if (text != nullptr) ::LocalFree(text);
  for (char& c : reason) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "system error " + std::to_string(code);
  return reason;
}

os_error win32_error(DWORD code) {
  os_error error;
  error.reason = system_reason(code);
  error.not_found =
      code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  return error;
}

os_error folder_error() {
  os_error error;
  error.reason = "it is a folder";
  return error;
}

// The end of a pipe whose writer has gone comes as ERROR_BROKEN_PIPE; like
// the end of a file it is the end of the input, not an error.
bool read_handle(HANDLE handle, char* data, std::size_t size, std::size_t* got,
                 os_error* error) {
  DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
  DWORD n = 0;
  if (::ReadFile(handle, data, want, &n, nullptr)) {
    *got = n;
    return true;
  }
  *got = 0;
  DWORD code = ::GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return true;
  *error = win32_error(code);
  return false;
}

// Loops over partial writes; a write that takes nothing ends as a full disk.
bool write_handle(HANDLE handle, const char* data, std::size_t size,
                  os_error* error) {
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
    DWORD n = 0;
    if (!::WriteFile(handle, data, chunk, &n, nullptr)) {
      *error = win32_error(::GetLastError());
      return false;
    }
    if (n == 0) {
      *error = win32_error(ERROR_DISK_FULL);
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// What an opened handle is. A device is told apart from a file by the kind
// of handle alone: a name that opens a device is one that Windows keeps for
// it (NUL, AUX, COM1), as no folder holds device files.
bool look_at(HANDLE handle, file_facts* facts, os_error* error) {
  DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    facts->id.volume = kNotOnDisk;
    facts->id.index = reinterpret_cast<std::uintptr_t>(handle);
    facts->kind =
        type == FILE_TYPE_PIPE ? file_kind::kFifo : file_kind::kDevice;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) {
    *error = win32_error(::GetLastError());
    return false;
  }
  facts->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? file_kind::kFolder
                    : file_kind::kFile;
  facts->id.volume = info.dwVolumeSerialNumber;
  facts->id.index =
      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  facts->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  facts->links = info.nNumberOfLinks;
  return true;
}

class win32_input_file : public input_file {
 public:
  win32_input_file(HANDLE handle, file_id id) : handle_(handle), id_(id) {}
  ~win32_input_file() override { ::CloseHandle(handle_); }
  win32_input_file(const win32_input_file&) = delete;
  win32_input_file& operator=(const win32_input_file&) = delete;

  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return read_handle(handle_, data, size, got, error);
  }
  file_id id() const override { return id_; }

 private:
  HANDLE handle_;
  file_id id_;
};

class win32_output_file : public output_file {
 public:
  explicit win32_output_file(HANDLE handle) : handle_(handle) {}
  ~win32_output_file() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  win32_output_file(const win32_output_file&) = delete;
  win32_output_file& operator=(const win32_output_file&) = delete;

  bool write(const char* data, std::size_t size, os_error* error) override {
    return write_handle(handle_, data, size, error);
  }
  bool empty(os_error* error) override {
    // The open left the file position at the start.
    if (::SetEndOfFile(handle_)) return true;
    *error = win32_error(::GetLastError());
    return false;
  }
  bool close(os_error* error) override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) {
      *error = win32_error(::GetLastError());
      return false;
    }
    return true;
  }

 private:
  HANDLE handle_;
};

// The standard handles are looked up at each use, as the C runtime does;
// a process started without one reads or writes an invalid handle, which
// fails like any other read or write.
class win32_stdin : public byte_source {
 public:
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return read_handle(::GetStdHandle(STD_INPUT_HANDLE), data, size, got,
                       error);
  }
};

class win32_stdout : public byte_sink {
 public:
  bool write(const char* data, std::size_t size, os_error* error) override {
    return write_handle(::GetStdHandle(STD_OUTPUT_HANDLE), data, size, error);
  }
};

// A console, not a file, a pipe or a device such as NUL (which is a
// character device too, but has no console mode).
bool is_console(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return ::GetFileType(handle) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(handle, &mode) != 0;
}

HANDLE standard_handle(standard_stream which) {
  return ::GetStdHandle(which == standard_stream::kInput    ? STD_INPUT_HANDLE
                        : which == standard_stream::kOutput ? STD_OUTPUT_HANDLE
                                                            : STD_ERROR_HANDLE);
}

class win32_platform : public platform {
 public:
  byte_source& standard_input() override { return stdin_; }
  byte_sink& standard_output() override { return stdout_; }
  bool standard_input_is_console() override {
    return is_console(STD_INPUT_HANDLE);
  }
  bool standard_output_is_console() override {
    return is_console(STD_OUTPUT_HANDLE);
  }
  bool standard_stream_facts(standard_stream which,
                             file_facts* facts) override {
    HANDLE handle = standard_handle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    *facts = file_facts();
    os_error error;
    return look_at(handle, facts, &error);
  }

  void use_utf8_names(bool on) override { utf8_names_ = on; }
  bool code_page_looks_like_utf8() override {
    UINT page = ::GetACP();
    return page == 932 || page == 936 || page == 949 || page == 950;
  }

 protected:
  std::unique_ptr<input_file> system_open_read(const char* name,
                                               os_error* error) override {
    HANDLE handle = create_file(
        name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = ::GetLastError();
      // A folder is refused with "access denied"; say what it is instead.
      *error = code == ERROR_ACCESS_DENIED && names_folder(name)
                   ? folder_error()
                   : win32_error(code);
      return nullptr;
    }
    file_facts facts;
    if (!look_at(handle, &facts, error)) {
      ::CloseHandle(handle);
      return nullptr;
    }
    if (facts.kind == file_kind::kFolder) {
      *error = folder_error();
      ::CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<win32_input_file>(handle, facts.id);
  }

  std::unique_ptr<output_file> system_open_write(const char* name,
                                                 file_facts* facts,
                                                 os_error* error) override {
    // OPEN_ALWAYS, not CREATE_ALWAYS: an existing file is opened as it is,
    // so that it can be looked at before it is emptied.
    HANDLE handle =
        create_file(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = win32_error(::GetLastError());
      return nullptr;
    }
    if (!look_at(handle, facts, error)) {
      ::CloseHandle(handle);
      return nullptr;
    }
    tell_name(name, facts);
    return std::make_unique<win32_output_file>(handle);
  }

  bool system_look_up(const char* name, file_facts* facts,
                      os_error* error) override {
    // No access asked for: the attributes can be read even where the data
    // cannot. Backup semantics let a folder be opened too.
    HANDLE handle = create_file(
        name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = ::GetLastError();
      *error = win32_error(code);
      // A missing file is created by the open; a missing folder is not.
      error->not_found = code == ERROR_FILE_NOT_FOUND;
      return false;
    }
    bool known = look_at(handle, facts, error);
    ::CloseHandle(handle);
    if (!known) return false;
    if (facts->kind == file_kind::kFolder) {
      *error = win32_error(ERROR_ACCESS_DENIED);  // what an open meets
      return false;
    }
    tell_name(name, facts);
    return true;
  }

 private:
  // CreateFileA on the name's bytes, or CreateFileW on its text once names
  // are UTF-8. A name that is not UTF-8 text fails as the system fails a
  // name it cannot map.
  HANDLE create_file(const char* name, DWORD access, DWORD share,
                     DWORD disposition, DWORD flags) {
    if (!utf8_names_) {
      return ::CreateFileA(name, access, share, nullptr, disposition, flags,
                           nullptr);
    }
    std::wstring wide;
    if (!widen(name, &wide)) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                         flags, nullptr);
  }

  DWORD attributes_of(const char* name) {
    if (!utf8_names_) return ::GetFileAttributesA(name);
    std::wstring wide;
    if (!widen(name, &wide)) return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesW(wide.c_str());
  }

  bool names_folder(const char* name) {
    DWORD attributes = attributes_of(name);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // What the name tells: one that opens a device is one Windows keeps for
  // it; one with the reparse attribute is a symbolic link (or a junction).
  void tell_name(const char* name, file_facts* facts) {
    if (facts->kind == file_kind::kDevice) facts->kind = file_kind::kDosDevice;
    DWORD attributes = attributes_of(name);
    facts->is_link = attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

  static bool widen(const char* name, std::wstring* wide) {
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1,
                                  nullptr, 0);
    if (n <= 0) {
      ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
    wide->resize(static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &(*wide)[0],
                          n);
    return true;
  }

  bool utf8_names_ = false;
  win32_stdin stdin_;
  win32_stdout stdout_;
};

}  // namespace

platform& native_platform() {
  static win32_platform the_platform;
  return the_platform;
}

}  // namespace quorle_cut
