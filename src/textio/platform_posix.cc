// The platform on POSIX systems: files by descriptor, names as bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/platform.h"
#include "textio/textio.h"

namespace quorle_cut {
namespace {

// The one place an errno becomes a reason and the kinds of failure told.
os_error posix_error(int code) {
  os_error error;
  error.reason = std::strerror(code);
  error.not_found = code == ENOENT;
  error.folder = code == EISDIR;
  return error;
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
}

void tell_link(const char* name, file_facts* facts) {
  char target[4096];
  ssize_t n = ::readlink(name, target, sizeof target);
  facts->is_link = n > 0;  // only a symbolic link reads
  if (n > 0) facts->link_target.assign(target, static_cast<std::size_t>(n));
}

// Why the effective user may not do `mode` to `path`, as the system decides;
// Linux refuses to write an append-only file too, which access allows.
std::string why_denied(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0) {
    return posix_error(errno).reason;
  }
#ifdef STATX_ATTR_APPEND
  struct statx sx;
  if (mode == W_OK && ::statx(AT_FDCWD, path.c_str(), 0, 0, &sx) == 0 &&
      (sx.stx_attributes & STATX_ATTR_APPEND) != 0) {
    return posix_error(EPERM).reason;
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
    path = next[0] == '/' ? next : folder_of(path) + next;
  }
  return path;
}

// What a folder answered, kept with the folder: its resolved path has a '/'.
struct folder_answers {
  std::string name, denied, real;
  struct stat st;
};

// What an open for writing meets at `path`, where nothing is: it creates the
// file (made_at) where the folder is there, else fails. The folder is asked
// again where it is another, or changed (its change time).
look_up_answer tell_missing(const std::string& path, folder_answers* known,
                            file_facts* facts, os_error* error) {
  const std::string folder = folder_of(path);
  const char* asked = folder.empty() ? "." : folder.c_str();
  struct stat st;
  const bool listed = ::stat(asked, &st) == 0;
  if (!listed || !S_ISDIR(st.st_mode)) {
    *error = posix_error(listed ? ENOTDIR : errno);
    return look_up_answer::kFailed;
  }
  const struct stat& was = known->st;
  if (known->name != folder || was.st_dev != st.st_dev ||
      was.st_ino != st.st_ino || was.st_ctim.tv_sec != st.st_ctim.tv_sec ||
      was.st_ctim.tv_nsec != st.st_ctim.tv_nsec) {
    char* real = ::realpath(asked, nullptr);
    *known = {folder, why_denied(asked, W_OK | X_OK),
              real != nullptr ? std::string(real) + "/" : "", st};
    std::free(real);
  }
  facts->write_denied = known->denied;
  if (!known->real.empty()) {
    facts->made_at = known->real + path.substr(folder.size());
  }
  return look_up_answer::kWouldCreate;
}

// A file by its descriptor, closed by the destructor too, silently, unless
// it is a standard stream's, which stays open.
class posix_file : public input_file, public output_file {
 public:
  posix_file(int fd, const file_facts& facts, bool owned = true)
      : fd_(fd), facts_(facts), owned_(owned) {}
  ~posix_file() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  posix_file(const posix_file&) = delete;
  posix_file& operator=(const posix_file&) = delete;

  // Reads go over interruptions.
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    for (;;) {
      ssize_t n = ::read(fd_, data, size);
      *got = n > 0 ? static_cast<std::size_t>(n) : 0;
      if (n >= 0) return true;
      if (errno != EINTR) {
        *error = posix_error(errno);
        return false;
      }
    }
  }
  // Writes go over partial transfers and interruptions; one that takes
  // nothing ends as a full disk.
  bool write(const char* data, std::size_t size, os_error* error) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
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
  file_id id() const override { return facts_.id; }
  bool stamp(file_stamp* now) override {
    struct stat st;
    if (facts_.kind != file_kind::kFile || ::fstat(fd_, &st) != 0) return false;
    constexpr std::int64_t kNano = 1000000000;
    *now = {static_cast<std::uint64_t>(st.st_size),
            st.st_mtim.tv_sec * kNano + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * kNano + st.st_ctim.tv_nsec};
    return true;
  }
  bool truncate(os_error* error) override {
    if (::ftruncate(fd_, 0) == 0) return true;
    *error = posix_error(errno);
    return false;
  }
  bool close(os_error* error) override {
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is closed all the same.
    if (::close(fd) == 0 || errno == EINTR) return true;
    *error = posix_error(errno);
    return false;
  }

 private:
  int fd_;
  file_facts facts_;  // at the open
  bool owned_;
};

// The file open on `fd`, or nullptr with the reason where the open failed
// (fd -1, errno telling why) or its facts cannot be had.
std::unique_ptr<posix_file> opened(int fd, file_facts* facts, os_error* error) {
  struct stat st;
  // Clears O_NONBLOCK, the one status flag an open here may set.
  if (fd < 0 || ::fcntl(fd, F_SETFL, 0) != 0 || ::fstat(fd, &st) != 0) {
    *error = posix_error(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  tell_facts(st, facts);
  return std::make_unique<posix_file>(fd, *facts);
}

// A terminal takes bytes: none of the console's calls is needed.
class posix_platform : public platform {
 public:
  byte_source& standard_input() override { return stdin_; }
  byte_sink& standard_output() override { return stdout_; }
  bool standard_stream_facts(standard_stream which,
                             file_facts* facts) override {
    // The streams in their order are the descriptors 0, 1 and 2.
    const int fd = static_cast<int>(which);
    struct stat st;
    *facts = file_facts();
    if (::fstat(fd, &st) != 0) return false;
    tell_facts(st, facts);
    facts->console = ::isatty(fd) != 0;
    return true;
  }
  // /dev/tty is the process's controlling terminal; without one it fails.
  std::unique_ptr<byte_sink> open_terminal() override {
    const int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<posix_file>(fd, file_facts());
  }

 protected:
  std::unique_ptr<input_file> system_open_read(const char* name,
                                               os_error* error) override {
    file_facts facts;
    auto file = opened(::open(name, O_RDONLY | O_CLOEXEC), &facts, error);
    if (facts.kind != file_kind::kFolder) return file;
    *error = posix_error(EISDIR);
    return nullptr;
  }

  std::unique_ptr<output_file> system_open_write(const char* name,
                                                 file_facts* facts,
                                                 os_error* error) override {
    // O_EXCL first: a file made here is known as made by this run. No
    // O_TRUNC: the file is looked at before it is emptied. O_NONBLOCK: a FIFO
    // nobody reads fails with ENXIO instead of hanging the run. O_NOFOLLOW
    // tells a symbolic link by ELOOP without a call of its own.
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
    facts->created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(name, flags | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
      tell_link(name, facts);
      fd = ::open(name, flags | O_CREAT, 0666);
    }
    if (fd < 0 && errno == ENXIO) {
      // A socket, or a FIFO that nothing reads: what it is tells why.
      struct stat st;
      if (::stat(name, &st) == 0) tell_facts(st, facts);
      *error = posix_error(ENXIO);
      error->no_reader = facts->kind == file_kind::kFifo;
      return nullptr;
    }
    return opened(fd, facts, error);
  }

  look_up_answer system_look_up(const char* name, file_facts* facts,
                                os_error* error, bool access) override {
    struct stat st;
    int code = ::lstat(name, &st) == 0 ? 0 : errno;
    if (code == 0)
      facts->entry = {static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino)};
    if (code == 0 && S_ISLNK(st.st_mode)) {
      tell_link(name, facts);
      code = ::stat(name, &st) == 0 ? 0 : errno;
    }
    if (code == ENOENT) {
      return tell_missing(facts->is_link ? link_end(name) : name, &folder_,
                          facts, error);
    }
    if (code == 0 && S_ISDIR(st.st_mode)) code = EISDIR;  // as an open meets
    if (code != 0) {
      *error = posix_error(code);
      return look_up_answer::kFailed;
    }
    tell_facts(st, facts);
    if (access) facts->write_denied = why_denied(name, W_OK);
    return look_up_answer::kExists;
  }

 private:
  posix_file stdin_{STDIN_FILENO, file_facts(), false};
  posix_file stdout_{STDOUT_FILENO, file_facts(), false};
  folder_answers folder_;  // of the last folder a missing name was in
};

}  // namespace

platform& native_platform() {
  static posix_platform the_platform;
  return the_platform;
}

}  // namespace quorle_cut
