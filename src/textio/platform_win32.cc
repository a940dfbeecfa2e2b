// The platform on Windows. Every name goes to the wide calls, read as text
// of the ANSI code page or, once names are UTF-8, as UTF-8; the standard
// streams are raw bytes, never the C runtime's text mode.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/platform.h"
#include "textio/windows_names.h"

namespace quorle_cut {
namespace {

// ReadFile and WriteFile count in a DWORD.
constexpr std::size_t kMostPerCall = 1u << 30;

// The volume of a pipe or a device, which no disk has (a volume serial number
// fits 32 bits); the handle stands for the file number.
constexpr std::uint64_t kNotOnDisk = std::uint64_t{1} << 32;

// UTF-16 `text` in code page `page`; with `lost`, a character the page lacks
// is never made a look-alike (no best fit), and *lost tells there was one.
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

HANDLE standard(standard_stream which) {
  return ::GetStdHandle(which == standard_stream::kInput    ? STD_INPUT_HANDLE
                        : which == standard_stream::kOutput ? STD_OUTPUT_HANDLE
                                                            : STD_ERROR_HANDLE);
}

bool has_attribute(const std::wstring& name, DWORD attribute) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

// `name` opened to be looked at: with no access asked for, the data need not
// be readable; backup semantics open a folder too.
HANDLE open_to_look(const std::wstring& name, DWORD flags) {
  return ::CreateFileW(
      name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

file_id id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Whether the name's text alone makes it no plain file's name (NUL, x:y,
// \\.\COM1): what it is then is never opened, nor asked about.
bool no_file_by_name(const std::wstring& name, file_facts* facts) {
  facts->form = windows_name_form(name);
  if (facts->form == name_form::kFile) return false;
  facts->kind = file_kind::kDevice;
  return true;
}

// UTF-16 text as UTF-8; a surrogate without its pair, which no character
// is, keeps its number (as WTF-8 does), so that no call takes it for text.
std::string utf8_of(const wchar_t* text) {
  std::string utf8;
  for (; *text != L'\0'; ++text) {
    std::uint32_t c = static_cast<std::uint16_t>(*text);
    const auto low = static_cast<std::uint16_t>(text[1]);
    if (c >= 0xD800 && c < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++text;
    }
    const int extra = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    static const unsigned char kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    utf8 += static_cast<char>(kLead[extra] | (c >> (6 * extra)));
    for (int k = extra - 1; k >= 0; --k) {
      utf8 += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
  }
  return utf8;
}

class win32_platform : public platform {
 public:
  byte_source& standard_input() override { return streams_[0]; }
  byte_sink& standard_output() override { return streams_[1]; }

  // A console is a character device with a console mode (NUL has none).
  bool standard_stream_facts(standard_stream which,
                             file_facts* facts) override {
    HANDLE h = standard(which);
    os_error error;
    *facts = file_facts();
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !look_at(h, facts, &error)) {
      return false;
    }
    DWORD mode = 0;
    facts->console =
        facts->kind == file_kind::kDevice && ::GetConsoleMode(h, &mode) != 0;
    return true;
  }

  byte_source* console_input() override {
    return console(standard_stream::kInput);
  }
  byte_sink* console_output(standard_stream which) override {
    return console(which);
  }
  // A console mode is read as well as written.
  std::unique_ptr<byte_sink> open_terminal() override {
    HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<console_file>(this, h);
  }

  bool to_code_page(const std::string& utf8, std::string* bytes) override {
    if (utf8.empty() || ::GetACP() == CP_UTF8) {
      return platform::to_code_page(utf8, bytes);
    }
    const std::wstring wide =
        wide_text(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8.size());
    BOOL lost = FALSE;
    *bytes = narrow(CP_ACP, wide.data(), wide.size(), &lost);
    return !bytes->empty() && !lost;
  }

  unsigned code_page() override { return ::GetACP(); }

  // The wide command line, split as CommandLineToArgvW splits it: the C
  // library's argv holds the code page's best fit of what was typed.
  std::vector<std::string> arguments(int argc, char** argv) override {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return platform::arguments(argc, argv);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
      args.push_back(utf8_of(wide[i]));
      for (char c : args.back()) utf8_names_ |= i > 0 && (c & 0x80) != 0;
    }
    ::LocalFree(wide);
    return args;
  }

  void use_utf8_names(bool on) override { utf8_names_ = on; }

 protected:
  std::unique_ptr<input_file> system_open_read(const char* name,
                                               os_error* error) override {
    std::wstring wide, full;
    if (!wide_name(name, &wide, &full, error)) return nullptr;
    HANDLE h = ::CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
        nullptr);
    const DWORD code = ::GetLastError();
    auto opened = std::make_unique<file>(this, h);
    if (h == INVALID_HANDLE_VALUE) {
      if (code != ERROR_ACCESS_DENIED ||
          !has_attribute(wide, FILE_ATTRIBUTE_DIRECTORY)) {
        *error = win32_error(code);
        return nullptr;
      }
    } else if (!look_at(h, &opened->facts_, error)) {
      return nullptr;
    } else if (opened->facts_.kind != file_kind::kFolder) {
      return opened;
    }
    // Windows refuses a folder as access denied, words that would mislead:
    // the reason is left to be worded above.
    *error = os_error();
    error->folder = true;
    return nullptr;
  }

  std::unique_ptr<output_file> system_open_write(const char* name,
                                                 file_facts* facts,
                                                 os_error* error) override {
    std::wstring wide, full;
    if (!wide_name(name, &wide, &full, error) || no_file_by_name(wide, facts)) {
      return nullptr;
    }
    // OPEN_ALWAYS, so that an existing file is looked at before it is
    // emptied; it tells in one step whether it made the file.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD code = ::GetLastError();
    auto opened = std::make_unique<file>(this, h);
    if (h == INVALID_HANDLE_VALUE) {
      *error = win32_error(code);
      return nullptr;
    }
    facts->created = code != ERROR_ALREADY_EXISTS;
    if (!look_at(h, facts, error)) return nullptr;
    // The reparse attribute marks a symbolic link or a junction.
    facts->is_link = has_attribute(wide, FILE_ATTRIBUTE_REPARSE_POINT);
    opened->facts_ = *facts;
    return opened;
  }

  look_up_answer system_look_up(const char* name, file_facts* facts,
                                os_error* error, bool access) override {
    std::wstring wide, full;
    if (!wide_name(name, &wide, &full, error)) return look_up_answer::kFailed;
    if (no_file_by_name(wide, facts)) return look_up_answer::kExists;
    file found(this, open_to_look(wide, 0));
    if (found.h_ == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      // A missing file is created by the open; a missing folder is not.
      if (code == ERROR_FILE_NOT_FOUND) {
        facts->made_at = narrow(names_page(), full.data(), full.size());
        return look_up_answer::kWouldCreate;
      }
      *error = win32_error(code);
      return look_up_answer::kFailed;
    }
    if (!look_at(found.h_, facts, error)) return look_up_answer::kFailed;
    if (facts->kind == file_kind::kFolder) {
      *error = win32_error(ERROR_ACCESS_DENIED);  // what an open meets
      return look_up_answer::kFailed;
    }
    facts->is_link = has_attribute(wide, FILE_ATTRIBUTE_REPARSE_POINT);
    facts->entry = facts->id;
    if (facts->is_link) {  // the link's own identity, where it can be had
      file link(this, open_to_look(wide, FILE_FLAG_OPEN_REPARSE_POINT));
      BY_HANDLE_FILE_INFORMATION info;
      if (link.h_ != INVALID_HANDLE_VALUE &&
          ::GetFileInformationByHandle(link.h_, &info)) {
        facts->entry = id_of(info);
      }
    }
    if (access && has_attribute(wide, FILE_ATTRIBUTE_READONLY)) {
      facts->write_denied = win32_error(ERROR_ACCESS_DENIED).reason;
    }
    return look_up_answer::kExists;
  }

 private:
  // A file by its handle, closed by the destructor too, silently, unless it
  // is a standard stream's, which stays open: a process started without one
  // reads or writes an invalid handle, which fails as any call.
  class file : public input_file, public output_file {
   public:
    file(win32_platform* os, HANDLE h, bool owned = true)
        : os_(os), h_(h), owned_(owned) {}
    ~file() override {
      if (owned_ && h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    bool read(char* data, std::size_t size, std::size_t* got,
              os_error* error) override {
      return os_->read_from(h_, data, size, got, error);
    }
    bool write(const char* data, std::size_t size, os_error* error) override {
      return os_->write_to(h_, data, size, error);
    }
    file_id id() const override { return facts_.id; }
    bool stamp(file_stamp* now) override {
      LARGE_INTEGER size;
      FILE_BASIC_INFO info;
      if (facts_.kind != file_kind::kFile || !::GetFileSizeEx(h_, &size) ||
          !::GetFileInformationByHandleEx(h_, FileBasicInfo, &info,
                                          sizeof info)) {
        return false;
      }
      *now = {static_cast<std::uint64_t>(size.QuadPart),
              info.LastWriteTime.QuadPart, info.ChangeTime.QuadPart};
      return true;
    }
    // The open left the file position at the start.
    bool truncate(os_error* error) override {
      return os_->succeeded(::SetEndOfFile(h_), error);
    }
    bool close(os_error* error) override {
      HANDLE h = h_;
      h_ = INVALID_HANDLE_VALUE;
      return os_->succeeded(::CloseHandle(h), error);
    }

    // Left open to the platform's opens, which fill them in.
    win32_platform* os_;
    HANDLE h_;
    file_facts facts_;  // at the open
    bool owned_;
  };

  // A console's standard stream or its screen opened by name, read and
  // written as characters.
  class console_file : public file {
   public:
    using file::file;
    bool read(char* data, std::size_t size, std::size_t* got,
              os_error* error) override {
      return os_->read_console(h_, data, size, got, error);
    }
    bool write(const char* data, std::size_t size, os_error* error) override {
      return os_->write_console(h_, data, size, error);
    }
  };

  // Names and the system's messages are text of this code page.
  UINT names_page() const { return utf8_names_ ? CP_UTF8 : CP_ACP; }

  // The one place a Win32 error code becomes a reason: the system's message,
  // worded as strerror's, in the form names have, so that a message's line
  // is all one text.
  os_error win32_error(DWORD code) const {
    wchar_t* text = nullptr;
    DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    os_error error;
    error.reason = narrow(names_page(), text, size);
    if (text != nullptr) ::LocalFree(text);
    std::string& reason = error.reason;
    std::replace(reason.begin(), reason.end(), '\r', ' ');
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    reason.erase(reason.find_last_not_of(" .") + 1);
    if (reason.empty()) reason = "system error " + std::to_string(code);
    error.not_found =
        code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return error;
  }

  // Whether a call succeeded; where it did not, the last error tells why.
  bool succeeded(BOOL result, os_error* error) const {
    if (!result) *error = win32_error(::GetLastError());
    return result != FALSE;
  }

  // The name as UTF-16, and its full_path. One that is no text of the names'
  // code page fails as a name the system cannot map; one longer than Windows
  // takes, as too long, before it is asked (a look-up fails as an open does).
  bool wide_name(const char* name, std::wstring* wide, std::wstring* full,
                 os_error* error) const {
    *wide = wide_text(names_page(), MB_ERR_INVALID_CHARS, name,
                      std::strlen(name) + 1);
    if (wide->empty()) {
      *error = win32_error(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
    wide->pop_back();  // the NUL
    *full = full_path(*wide);
    if (windows_takes_length(full->empty() ? *wide : *full)) return true;
    *error = win32_error(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }

  // The full path the system makes of `name` (it drops a final full stop or
  // space); empty where it cannot tell.
  static std::wstring full_path(const std::wstring& name) {
    std::wstring path(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
      DWORD n = ::GetFullPathNameW(
          name.c_str(), static_cast<DWORD>(path.size()), &path[0], nullptr);
      if (n == 0) return L"";
      if (n < path.size()) return path.substr(0, n);
      path.resize(n);
    }
    return L"";
  }

  // What an opened handle is; the kind of handle alone tells a device.
  bool look_at(HANDLE h, file_facts* facts, os_error* error) const {
    DWORD type = ::GetFileType(h);
    if (type != FILE_TYPE_DISK) {
      facts->off_disk = true;
      facts->id = {kNotOnDisk, reinterpret_cast<std::uintptr_t>(h)};
      facts->kind =
          type == FILE_TYPE_PIPE ? file_kind::kFifo : file_kind::kDevice;
      return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!succeeded(::GetFileInformationByHandle(h, &info), error)) return false;
    facts->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? file_kind::kFolder
                      : file_kind::kFile;
    facts->id = id_of(info);
    facts->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return true;
  }

  // A pipe whose writer has gone reads as the end.
  bool read_from(HANDLE h, char* data, std::size_t size, std::size_t* got,
                 os_error* error) const {
    DWORD want = static_cast<DWORD>(std::min(size, kMostPerCall));
    DWORD n = 0;
    const BOOL done = ::ReadFile(h, data, want, &n, nullptr);
    const DWORD code = done ? ERROR_SUCCESS : ::GetLastError();
    *got = done ? n : 0;
    if (done || code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
      return true;
    }
    *error = win32_error(code);
    return false;
  }

  // Over partial transfers; a write that takes nothing ends as a full disk.
  bool write_to(HANDLE h, const char* data, std::size_t size,
                os_error* error) const {
    while (size > 0) {
      DWORD chunk = static_cast<DWORD>(std::min(size, kMostPerCall));
      DWORD n = 0;
      const BOOL written = ::WriteFile(h, data, chunk, &n, nullptr);
      if (!written || n == 0) {
        *error = win32_error(written ? ERROR_DISK_FULL : ::GetLastError());
        return false;
      }
      data += n;
      size -= n;
    }
    return true;
  }

  console_file* console(standard_stream which) {
    DWORD mode = 0;
    return ::GetConsoleMode(standard(which), &mode) != 0
               ? &consoles_[static_cast<int>(which)]
               : nullptr;
  }

  // What is typed, as UTF-8. A pair of surrogates is never split between two
  // reads; a Ctrl-Z comes as it is, and the reader ends the input there, as
  // after ReadFile.
  bool read_console(HANDLE h, char* data, std::size_t size, std::size_t* got,
                    os_error* error) {
    *got = 0;
    if (typed_left_.empty()) {
      wchar_t typed[2048];
      DWORD n = 0;
      if (!succeeded(::ReadConsoleW(h, typed, 2047, &n, nullptr), error)) {
        return false;
      }
      DWORD one = 0;
      if (n > 0 && IS_HIGH_SURROGATE(typed[n - 1]) &&
          ::ReadConsoleW(h, typed + n, 1, &one, nullptr)) {
        n += one;
      }
      typed_left_ = narrow(CP_UTF8, typed, n);
    }
    *got = std::min(size, typed_left_.size());
    std::memcpy(data, typed_left_.data(), *got);
    typed_left_.erase(0, *got);
    return true;
  }

  bool write_console(HANDLE h, const char* data, std::size_t size,
                     os_error* error) const {
    const std::wstring wide = wide_text(names_page(), 0, data, size);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(
          std::min<std::size_t>(wide.size() - done, 1u << 14));
      if (!::WriteConsoleW(h, wide.data() + done, chunk, &written, nullptr) ||
          written == 0) {
        *error = win32_error(::GetLastError());
        return false;
      }
      done += written;
    }
    return true;
  }

  bool utf8_names_ = false;
  std::string typed_left_;  // of a console read that did not fit the caller
  file streams_[2] = {{this, standard(standard_stream::kInput), false},
                      {this, standard(standard_stream::kOutput), false}};
  console_file consoles_[3] = {
      {this, standard(standard_stream::kInput), false},
      {this, standard(standard_stream::kOutput), false},
      {this, standard(standard_stream::kError), false}};
};

}  // namespace

platform& native_platform() {
  static win32_platform the_platform;
  return the_platform;
}

}  // namespace quorle_cut
