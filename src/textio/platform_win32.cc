// The system calls of native.h on Windows. Names go to the ANSI functions as
// bytes, or to the wide functions once names are UTF-8 text; the standard
// streams are raw bytes, never the C runtime's text mode.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "textio/native.h"

namespace quorle_cut {
namespace native {
namespace {

// ReadFile and WriteFile count in a DWORD.
constexpr std::size_t kMostPerCall = 1u << 30;

// The volume of a pipe or a device, which no disk has (a volume serial number
// fits 32 bits); the handle stands for the file number.
constexpr std::uint64_t kNotOnDisk = std::uint64_t{1} << 32;

bool utf8_names = false;
// The text of a console read that did not fit the caller's bytes.
std::string typed_left;

HANDLE win32_handle(handle h) { return reinterpret_cast<HANDLE>(h); }

// `text` in code page `page`; with `lost`, a character the page lacks is not
// made a look-alike, and *lost tells that there was one.
std::string narrow(UINT page, const wchar_t* text, std::size_t size,
                   BOOL* lost = nullptr) {
  const DWORD flags = lost != nullptr ? WC_NO_BEST_FIT_CHARS : 0;
  const int length = static_cast<int>(size);
  int n = ::WideCharToMultiByte(page, flags, text, length, nullptr, 0, nullptr,
                                lost);
  std::string narrowed(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(page, flags, text, length, &narrowed[0], n, nullptr,
                          nullptr);
  }
  return narrowed;
}

// Text in code page `page` as UTF-16; empty where `flags` refuse it.
std::wstring wide_text(UINT page, DWORD flags, const char* text,
                       std::size_t size) {
  const int length = static_cast<int>(size);
  int n = ::MultiByteToWideChar(page, flags, text, length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(page, flags, text, length, &wide[0], n);
  return wide;
}

// The system's message for `code`, worded as strerror's, in the form names
// have, so that a message's line is all one text.
std::string system_reason(DWORD code) {
  wchar_t* text = nullptr;
  DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = narrow(utf8_names ? CP_UTF8 : CP_ACP, text, size);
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

// Windows refuses a folder as access denied, words that would mislead.
os_error folder_error() {
  os_error error;
  error.folder = true;
  return error;
}

// A name that is not UTF-8 fails as a name the system cannot map.
bool widen(const char* name, std::wstring* wide) {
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

// The ANSI call on the name's bytes, or, once names are UTF-8, the wide one
// on its text; `none` where the name is no UTF-8 text.
template <class Result, class Ansi, class Wide>
Result by_name(const char* name, Result none, Ansi ansi, Wide wide) {
  if (!utf8_names) return ansi(name);
  std::wstring text;
  return widen(name, &text) ? wide(text.c_str()) : none;
}

HANDLE create_file(const char* name, DWORD access, DWORD share,
                   DWORD disposition, DWORD flags) {
  return by_name(
      name, INVALID_HANDLE_VALUE,
      [&](const char* a) {
        return ::CreateFileA(a, access, share, nullptr, disposition, flags,
                             nullptr);
      },
      [&](const wchar_t* w) {
        return ::CreateFileW(w, access, share, nullptr, disposition, flags,
                             nullptr);
      });
}

bool has_attribute(const char* name, DWORD attribute) {
  const DWORD attributes = by_name(name, INVALID_FILE_ATTRIBUTES,
                                   ::GetFileAttributesA, ::GetFileAttributesW);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

// The full path the system makes of `name` (it drops a final full stop or
// space); empty where it cannot tell.
std::string full_path(const char* name) {
  if (!utf8_names) {
    char path[MAX_PATH * 4];
    DWORD n = ::GetFullPathNameA(name, sizeof path, path, nullptr);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
  }
  std::wstring wide;
  wchar_t path[MAX_PATH * 4];
  DWORD n = 0;
  if (widen(name, &wide)) {
    n = ::GetFullPathNameW(wide.c_str(), MAX_PATH * 4, path, nullptr);
  }
  if (n == 0 || n >= MAX_PATH * 4) return "";
  std::string utf8(n * 3, '\0');
  int size =
      ::WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), &utf8[0],
                            static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return utf8;
}

// What an opened handle is; the kind of handle alone tells a device.
bool look_at(HANDLE h, file_facts* facts, os_error* error) {
  DWORD type = ::GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    facts->id.volume = kNotOnDisk;
    facts->id.index = reinterpret_cast<std::uintptr_t>(h);
    facts->kind =
        type == FILE_TYPE_PIPE ? file_kind::kFifo : file_kind::kDevice;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) {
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

// Whether Windows keeps the last part of `name` for a device in every folder,
// whether one answers or not (CON, COM1, ..., in any case, before a full stop
// and trailing spaces): a device then, never opened.
bool reserved(const char* name, file_facts* facts) {
  std::string base = name;
  base.erase(0, base.find_last_of("/\\") + 1);
  base.erase(std::min(base.size(), base.find('.')));
  base.erase(base.find_last_not_of(' ') + 1);
  for (char& c : base) c = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') base[3] = 'n';
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "COMn", "LPTn"}) {
    if (base == device) facts->reserved_name = true;
  }
  if (facts->reserved_name) facts->kind = file_kind::kDevice;
  return facts->reserved_name;
}

// The reparse attribute marks a symbolic link or a junction.
void tell_link(const char* name, file_facts* facts) {
  facts->is_link = has_attribute(name, FILE_ATTRIBUTE_REPARSE_POINT);
}

handle opened(HANDLE h) { return reinterpret_cast<handle>(h); }

}  // namespace

handle open_read(const char* name, file_facts* facts, os_error* error) {
  HANDLE h = create_file(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    *error = code == ERROR_ACCESS_DENIED &&
                     has_attribute(name, FILE_ATTRIBUTE_DIRECTORY)
                 ? folder_error()
                 : win32_error(code);
    return kNoHandle;
  }
  if (!look_at(h, facts, error) || facts->kind == file_kind::kFolder) {
    if (facts->kind == file_kind::kFolder) *error = folder_error();
    ::CloseHandle(h);
    return kNoHandle;
  }
  return opened(h);
}

bool stamp_now(handle h, file_stamp* stamp) {
  LARGE_INTEGER size;
  FILE_BASIC_INFO info;
  if (!::GetFileSizeEx(win32_handle(h), &size) ||
      !::GetFileInformationByHandleEx(win32_handle(h), FileBasicInfo, &info,
                                      sizeof info)) {
    return false;
  }
  *stamp = {static_cast<std::uint64_t>(size.QuadPart),
            info.LastWriteTime.QuadPart, info.ChangeTime.QuadPart};
  return true;
}

handle open_write(const char* name, file_facts* facts, os_error* error) {
  if (reserved(name, facts)) return kNoHandle;
  // OPEN_ALWAYS, so that an existing file is looked at before it is emptied;
  // it tells in one step whether it made the file.
  HANDLE h =
      create_file(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) {
    *error = win32_error(::GetLastError());
    return kNoHandle;
  }
  facts->created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  if (!look_at(h, facts, error)) {
    ::CloseHandle(h);
    return kNoHandle;
  }
  tell_link(name, facts);
  return opened(h);
}

bool look_up(const char* name, file_facts* facts, os_error* error,
             bool access) {
  if (reserved(name, facts)) return true;
  // No access asked for, so the data need not be readable; backup semantics
  // open a folder too.
  HANDLE h = create_file(name, 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    *error = win32_error(code);
    // A missing file is created by the open; a missing folder is not.
    error->not_found = code == ERROR_FILE_NOT_FOUND;
    if (error->not_found) facts->made_at = full_path(name);
    return false;
  }
  bool known = look_at(h, facts, error);
  ::CloseHandle(h);
  if (!known) return false;
  if (facts->kind == file_kind::kFolder) {
    *error = win32_error(ERROR_ACCESS_DENIED);  // what an open meets
    return false;
  }
  tell_link(name, facts);
  if (access && has_attribute(name, FILE_ATTRIBUTE_READONLY)) {
    facts->write_denied = system_reason(ERROR_ACCESS_DENIED);
  }
  return true;
}

bool remove(const char* name, os_error* error) {
  if (by_name(name, FALSE, ::DeleteFileA, ::DeleteFileW)) return true;
  *error = win32_error(::GetLastError());
  return false;
}

handle standard(standard_stream which) {
  return opened(
      ::GetStdHandle(which == standard_stream::kInput    ? STD_INPUT_HANDLE
                     : which == standard_stream::kOutput ? STD_OUTPUT_HANDLE
                                                         : STD_ERROR_HANDLE));
}

// A console is a character device with a console mode (NUL has none).
bool standard_facts(standard_stream which, file_facts* facts) {
  HANDLE h = win32_handle(standard(which));
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  os_error error;
  if (!look_at(h, facts, &error)) return false;
  DWORD mode = 0;
  facts->console =
      facts->kind == file_kind::kDevice && ::GetConsoleMode(h, &mode) != 0;
  return true;
}

bool read(handle h, char* data, std::size_t size, std::size_t* got,
          os_error* error) {
  DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
  DWORD n = 0;
  if (::ReadFile(win32_handle(h), data, want, &n, nullptr)) {
    *got = n;
    return true;
  }
  *got = 0;
  DWORD code = ::GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return true;
  *error = win32_error(code);
  return false;
}

// A write that takes nothing ends as a full disk.
bool write(handle h, const char* data, std::size_t size, os_error* error) {
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
    DWORD n = 0;
    const BOOL written = ::WriteFile(win32_handle(h), data, chunk, &n, nullptr);
    if (!written || n == 0) {
      *error = win32_error(written ? ERROR_DISK_FULL : ::GetLastError());
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// The open left the file position at the start.
bool truncate(handle h, os_error* error) {
  if (::SetEndOfFile(win32_handle(h))) return true;
  *error = win32_error(::GetLastError());
  return false;
}

bool close(handle h, os_error* error) {
  if (::CloseHandle(win32_handle(h))) return true;
  *error = win32_error(::GetLastError());
  return false;
}

bool is_character_console(standard_stream which) {
  DWORD mode = 0;
  return ::GetConsoleMode(win32_handle(standard(which)), &mode) != 0;
}

// A pair of surrogates is never split between two reads; a Ctrl-Z comes as
// it is, and the reader ends the input there, as after ReadFile.
bool read_console_utf8(handle h, char* data, std::size_t size, std::size_t* got,
                       os_error* error) {
  *got = 0;
  if (typed_left.empty()) {
    wchar_t typed[2048];
    DWORD n = 0;
    if (!::ReadConsoleW(win32_handle(h), typed, 2047, &n, nullptr)) {
      *error = win32_error(::GetLastError());
      return false;
    }
    DWORD one = 0;
    if (n > 0 && IS_HIGH_SURROGATE(typed[n - 1]) &&
        ::ReadConsoleW(win32_handle(h), typed + n, 1, &one, nullptr)) {
      n += one;
    }
    typed_left = narrow(CP_UTF8, typed, n);
  }
  *got = std::min(size, typed_left.size());
  std::memcpy(data, typed_left.data(), *got);
  typed_left.erase(0, *got);
  return true;
}

bool write_console(handle h, const char* data, std::size_t size,
                   os_error* error) {
  const std::wstring wide =
      wide_text(utf8_names ? CP_UTF8 : CP_ACP, 0, data, size);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1u << 14));
    if (!::WriteConsoleW(win32_handle(h), wide.data() + done, chunk, &written,
                         nullptr) ||
        written == 0) {
      *error = win32_error(::GetLastError());
      return false;
    }
    done += written;
  }
  return true;
}

bool to_code_page(const std::string& utf8, std::string* bytes) {
  if (utf8.empty() || ::GetACP() == CP_UTF8) {
    *bytes = utf8;
    return true;
  }
  const std::wstring wide =
      wide_text(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8.size());
  BOOL lost = FALSE;
  *bytes = narrow(CP_ACP, wide.data(), wide.size(), &lost);
  return !bytes->empty() && !lost;
}

unsigned code_page() { return ::GetACP(); }
void use_utf8_names(bool on) { utf8_names = on; }

}  // namespace native
}  // namespace quorle_cut
