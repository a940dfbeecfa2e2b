// The system calls of native.h on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/native.h"

namespace quorle_cut {
namespace native {
namespace {

os_error posix_error(int error_number) {
  os_error error;
  error.reason = std::strerror(error_number);
  error.not_found = error_number == ENOENT;
  error.folder = error_number == EISDIR;
  return error;
}

handle failed(int error_number, os_error* error, int fd = -1) {
  *error = posix_error(error_number);
  if (fd >= 0) ::close(fd);
  return kNoHandle;
}

file_kind kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return file_kind::kFile;
  if (S_ISDIR(st.st_mode)) return file_kind::kFolder;
  if (S_ISFIFO(st.st_mode)) return file_kind::kFifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return file_kind::kDevice;
  if (S_ISSOCK(st.st_mode)) return file_kind::kSocket;
  return file_kind::kOther;
}

void tell_facts(const struct stat& st, file_facts* facts) {
  facts->id.volume = static_cast<std::uint64_t>(st.st_dev);
  facts->id.index = static_cast<std::uint64_t>(st.st_ino);
  facts->kind = kind_of(st);
  facts->size =
      S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  facts->links = static_cast<std::uint64_t>(st.st_nlink);
}

void tell_link(const char* name, file_facts* facts) {
  char target[4096];
  ssize_t n = ::readlink(name, target, sizeof target);
  facts->is_link = n > 0;  // only a symbolic link reads
  if (n > 0) facts->link_target.assign(target, static_cast<std::size_t>(n));
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the effective user may not do `mode` to `path`, as the system decides;
// Linux refuses to write an append-only file too, which access allows.
std::string denied(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0) {
    return std::strerror(errno);
  }
#ifdef STATX_ATTR_APPEND
  struct statx sx;
  if (mode == W_OK && ::statx(AT_FDCWD, path.c_str(), 0, 0, &sx) == 0 &&
      (sx.stx_attributes & STATX_ATTR_APPEND) != 0) {
    return std::strerror(EPERM);
  }
#endif
  return "";
}

// Where a chain of links that ends in nothing leads: its last target.
std::string link_end(std::string path) {
  char target[4096];
  for (int hops = 0; hops < 64; ++hops) {
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : folder_of(path) + "/" + next;
  }
  return path;
}

// Whether the effective user may make a file in a folder, and its resolved
// path and a '/', kept with the folder they are of.
struct folder_answers {
  std::string name, denied, real;
  struct stat st;
};

// Nothing is at `path`: not_found when its folder is there, for an open
// would create the file; otherwise what keeps the open from it.
bool absent(const std::string& path, file_facts* facts, os_error* error) {
  const std::string folder = folder_of(path);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    *error = posix_error(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    *error = posix_error(ENOTDIR);
  } else {
    static const auto* missing = new os_error(posix_error(ENOENT));
    *error = *missing;  // strerror's text is looked up once, not per piece
    // The folder's answers hold while the name leads to the same folder,
    // unchanged: its device, inode and change time.
    static auto* known = new folder_answers();
    const struct stat& was = known->st;
    if (known->name != folder || was.st_dev != st.st_dev ||
        was.st_ino != st.st_ino || was.st_ctim.tv_sec != st.st_ctim.tv_sec ||
        was.st_ctim.tv_nsec != st.st_ctim.tv_nsec) {
      char* real = ::realpath(folder.c_str(), nullptr);
      *known = {folder, denied(folder, W_OK | X_OK),
                real != nullptr ? std::string(real) + "/" : "", st};
      std::free(real);
    }
    facts->write_denied = known->denied;
    if (!known->real.empty()) {
      facts->made_at = known->real + path.substr(path.rfind('/') + 1);
    }
    return false;
  }
  error->not_found = false;
  return false;
}

}  // namespace

handle open_read(const char* name, file_facts* facts, os_error* error) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno, error);
  struct stat st;
  if (::fstat(fd, &st) != 0) return failed(errno, error, fd);
  if (S_ISDIR(st.st_mode)) return failed(EISDIR, error, fd);
  tell_facts(st, facts);
  return fd;
}

bool stamp_now(handle h, file_stamp* stamp) {
  struct stat st;
  if (::fstat(static_cast<int>(h), &st) != 0) return false;
  constexpr std::int64_t kNano = 1000000000;
  *stamp = {static_cast<std::uint64_t>(st.st_size),
            st.st_mtim.tv_sec * kNano + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * kNano + st.st_ctim.tv_nsec};
  return true;
}

handle open_write(const char* name, file_facts* facts, os_error* error) {
  // O_EXCL first: a file made here is known as made by this run. No O_TRUNC:
  // the file is looked at before it is emptied. O_NONBLOCK: a FIFO nobody
  // reads fails with ENXIO instead of hanging the run. O_NOFOLLOW tells a
  // symbolic link by ELOOP without a call of its own.
  const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
  facts->created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(name, flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    tell_link(name, facts);
    fd = ::open(name, flags | O_CREAT, 0666);
  }
  struct stat st;
  if (fd < 0) {
    const int error_number = errno;
    // A socket, or a FIFO that nothing reads: what it is tells why.
    if (error_number == ENXIO && ::stat(name, &st) == 0) tell_facts(st, facts);
    failed(error_number, error);
    error->no_reader = error_number == ENXIO && facts->kind == file_kind::kFifo;
    return kNoHandle;
  }
  // Clears O_NONBLOCK, the one status flag set, without asking for them.
  if (::fcntl(fd, F_SETFL, 0) != 0 || ::fstat(fd, &st) != 0) {
    return failed(errno, error, fd);
  }
  tell_facts(st, facts);
  return fd;
}

bool look_up(const char* name, file_facts* facts, os_error* error,
             bool access) {
  struct stat st;
  if (::lstat(name, &st) != 0) {
    if (errno == ENOENT) return absent(name, facts, error);
    *error = posix_error(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    tell_link(name, facts);
    if (::stat(name, &st) != 0) {
      if (errno == ENOENT) return absent(link_end(name), facts, error);
      *error = posix_error(errno);
      return false;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    *error = posix_error(EISDIR);  // what an open for writing meets
    return false;
  }
  tell_facts(st, facts);
  if (access) facts->write_denied = denied(name, W_OK);
  return true;
}

bool remove(const char* name, os_error* error) {
  if (::unlink(name) == 0) return true;
  *error = posix_error(errno);
  return false;
}

handle standard(standard_stream which) {
  return which == standard_stream::kInput    ? STDIN_FILENO
         : which == standard_stream::kOutput ? STDOUT_FILENO
                                             : STDERR_FILENO;
}

bool standard_facts(standard_stream which, file_facts* facts) {
  const int fd = static_cast<int>(standard(which));
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  tell_facts(st, facts);
  facts->console = ::isatty(fd) != 0;
  return true;
}

bool read(handle h, char* data, std::size_t size, std::size_t* got,
          os_error* error) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(h), data, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) {
      *got = 0;
      *error = posix_error(errno);
      return false;
    }
  }
}

// A write that takes nothing ends as a full disk.
bool write(handle h, const char* data, std::size_t size, os_error* error) {
  while (size > 0) {
    ssize_t n = ::write(static_cast<int>(h), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = posix_error(n < 0 ? errno : ENOSPC);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool truncate(handle h, os_error* error) {
  if (::ftruncate(static_cast<int>(h), 0) == 0) return true;
  *error = posix_error(errno);
  return false;
}

bool close(handle h, os_error* error) {
  if (::close(static_cast<int>(h)) == 0 || errno == EINTR) return true;
  *error = posix_error(errno);
  return false;
}

// A terminal takes bytes: there is no console of characters to use.
bool is_character_console(standard_stream) { return false; }
bool read_console_utf8(handle h, char* data, std::size_t size, std::size_t* got,
                       os_error* error) {
  return read(h, data, size, got, error);
}
bool write_console(handle h, const char* data, std::size_t size,
                   os_error* error) {
  return write(h, data, size, error);
}
bool to_code_page(const std::string& utf8, std::string* bytes) {
  *bytes = utf8;
  return true;
}

unsigned code_page() { return 0; }
void use_utf8_names(bool) {}

}  // namespace native
}  // namespace quorle_cut
