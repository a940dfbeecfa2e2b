// The platform on POSIX systems: file descriptors, open(2), read(2), write(2).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "textio/platform.h"

namespace quorle_cut {
namespace {

os_error posix_error(int error_number) {
  os_error error;
  error.reason = std::strerror(error_number);
  error.not_found = error_number == ENOENT;
  return error;
}

bool read_fd(int fd, char* data, std::size_t size, std::size_t* got,
             os_error* error) {
  for (;;) {
    ssize_t n = ::read(fd, data, size);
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

// Loops over partial writes and interruptions; a write that takes nothing
// (a full disk, a file size limit) ends with the system's reason.
bool write_fd(int fd, const char* data, std::size_t size, os_error* error) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = posix_error(errno);
      return false;
    }
    if (n == 0) {
      *error = posix_error(ENOSPC);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

file_id id_of(const struct stat& st) {
  file_id id;
  id.volume = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

file_kind kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return file_kind::kFile;
  if (S_ISDIR(st.st_mode)) return file_kind::kFolder;
  if (S_ISFIFO(st.st_mode)) return file_kind::kFifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return file_kind::kDevice;
  return file_kind::kOther;
}

void tell_facts(const struct stat& st, file_facts* facts) {
  facts->id = id_of(st);
  facts->kind = kind_of(st);
  facts->size =
      S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  facts->links = static_cast<std::uint64_t>(st.st_nlink);
}

// Whether `name` is a symbolic link, and what it holds.
void tell_link(const char* name, file_facts* facts) {
  struct stat st;
  if (::lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return;
  facts->is_link = true;
  char target[4096];
  ssize_t n = ::readlink(name, target, sizeof target);
  if (n > 0) facts->link_target.assign(target, static_cast<std::size_t>(n));
}

// The folder that holds `path`.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Nothing is at `path`. Fails with not_found when its folder is there, for
// an open would create the file; otherwise with what keeps the open from it.
bool absent(const std::string& path, os_error* error) {
  struct stat st;
  if (::stat(folder_of(path).c_str(), &st) != 0) {
    *error = posix_error(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    *error = posix_error(ENOTDIR);
  } else {
    *error = posix_error(ENOENT);
    return false;
  }
  error->not_found = false;
  return false;
}

class posix_input_file : public input_file {
 public:
  posix_input_file(int fd, file_id id) : fd_(fd), id_(id) {}
  ~posix_input_file() override { ::close(fd_); }
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return read_fd(fd_, data, size, got, error);
  }
  file_id id() const override { return id_; }

 private:
  int fd_;
  file_id id_;
};

class posix_output_file : public output_file {
 public:
  explicit posix_output_file(int fd) : fd_(fd) {}
  ~posix_output_file() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const char* data, std::size_t size, os_error* error) override {
    return write_fd(fd_, data, size, error);
  }
  bool empty(os_error* error) override {
    if (::ftruncate(fd_, 0) == 0) return true;
    *error = posix_error(errno);
    return false;
  }
  bool close(os_error* error) override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      *error = posix_error(errno);
      return false;
    }
    return true;
  }

 private:
  int fd_;
};

class posix_stdin : public byte_source {
 public:
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return read_fd(STDIN_FILENO, data, size, got, error);
  }
};

class posix_stdout : public byte_sink {
 public:
  bool write(const char* data, std::size_t size, os_error* error) override {
    return write_fd(STDOUT_FILENO, data, size, error);
  }
};

class posix_platform : public platform {
 public:
  posix_platform() {
    // A reader of standard output that has gone away must not kill the run:
    // the write fails with EPIPE instead and the pieces are still made.
    ::signal(SIGPIPE, SIG_IGN);
    // Nor must a file size limit (ulimit -f): the write that meets it fails
    // with EFBIG, that piece is told, and the later pieces are made.
    ::signal(SIGXFSZ, SIG_IGN);
  }

  void use_utf8_names(bool) override {}
  bool code_page_looks_like_utf8() override { return false; }

  byte_source& standard_input() override { return stdin_; }
  byte_sink& standard_output() override { return stdout_; }
  bool standard_input_is_console() override { return ::isatty(STDIN_FILENO); }
  bool standard_output_is_console() override { return ::isatty(STDOUT_FILENO); }
  bool standard_stream_facts(standard_stream which,
                             file_facts* facts) override {
    int fd = which == standard_stream::kInput    ? STDIN_FILENO
             : which == standard_stream::kOutput ? STDOUT_FILENO
                                                 : STDERR_FILENO;
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    *facts = file_facts();
    tell_facts(st, facts);
    return true;
  }

 protected:
  std::unique_ptr<input_file> system_open_read(const char* name,
                                               os_error* error) override {
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = posix_error(errno);
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      *error = posix_error(errno);
      ::close(fd);
      return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
      *error = posix_error(EISDIR);
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<posix_input_file>(fd, id_of(st));
  }

  std::unique_ptr<output_file> system_open_write(const char* name,
                                                 file_facts* facts,
                                                 os_error* error) override {
    // Without O_TRUNC, so that the file can be looked at before it is
    // emptied; and without waiting, so that a FIFO nobody reads fails with
    // ENXIO instead of hanging the run. The writes do wait, as usual. A name
    // that is a symbolic link fails the first open with ELOOP, which tells
    // it without a call of its own.
    const int flags_of_open = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(name, flags_of_open | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == ELOOP) {
      tell_link(name, facts);
      fd = ::open(name, flags_of_open, 0666);
    }
    if (fd < 0) {
      *error = posix_error(errno);
      return nullptr;
    }
    struct stat st;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ::fstat(fd, &st) != 0) {
      *error = posix_error(errno);
      ::close(fd);
      return nullptr;
    }
    tell_facts(st, facts);
    return std::make_unique<posix_output_file>(fd);
  }

  bool system_look_up(const char* name, file_facts* facts,
                      os_error* error) override {
    struct stat st;
    if (::lstat(name, &st) != 0) {
      if (errno == ENOENT) return absent(name, error);
      *error = posix_error(errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      tell_link(name, facts);
      if (::stat(name, &st) != 0) {
        if (errno != ENOENT) {
          *error = posix_error(errno);
          return false;
        }
        // A link to nothing: the open creates what it names.
        const std::string& target = facts->link_target;
        return absent(target.empty() || target[0] == '/'
                          ? target
                          : folder_of(name) + "/" + target,
                      error);
      }
    }
    if (S_ISDIR(st.st_mode)) {
      *error = posix_error(EISDIR);  // what an open for writing meets
      return false;
    }
    tell_facts(st, facts);
    return true;
  }

 private:
  posix_stdin stdin_;
  posix_stdout stdout_;
};

}  // namespace

platform& native_platform() {
  static posix_platform the_platform;
  return the_platform;
}

}  // namespace quorle_cut
