#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace platform {
namespace {

// As many links as the kernel follows in one path look-up.
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;

int LastError() {
  return errno != 0 ? errno : EIO;
}

// The file a write to `path` lands in: `path` itself, or the final target of
// the symbolic links it names (which need not exist yet). A relative link
// target is taken from the link's own folder.
int FinalTarget(const std::filesystem::path& path, std::filesystem::path& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat status;
    if (::lstat(target.c_str(), &status) != 0)
      return errno == ENOENT ? 0 : LastError();
    if (!S_ISLNK(status.st_mode))
      return 0;
    if (links == kMaxLinks)
      return ELOOP;
    // Some links report no size; the buffer grows until the text fits.
    std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    ssize_t length;
    while ((length = ::readlink(target.c_str(), link.data(), link.size())) >= 0 &&
           static_cast<std::size_t>(length) == link.size()) {
      link.resize(link.size() * 2);
    }
    if (length < 0)
      return LastError();
    link.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(link);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

// A descriptor of `folder` for openat, renameat and fsync. A folder that may
// be searched but not read still takes new files; it is then not flushed.
int OpenFolder(const std::filesystem::path& folder, int& fd) {
  const char* name = folder.empty() ? "." : folder.c_str();
  fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? LastError() : 0;
}

std::uint64_t FallbackRandom() {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t x = counter.fetch_add(1) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                    static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 20);
  // splitmix64's finaliser spreads the few changing bits over the word.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// ".<8 random characters>.tmp": short, hidden, and never a name the
// programs themselves use.
std::string TemporaryName() {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = FallbackRandom();
  std::string name = ".";
  for (int i = 0; i < 8; ++i) {
    name += kAlphabet[bits % (sizeof kAlphabet - 1)];
    bits /= sizeof kAlphabet - 1;
  }
  return name + ".tmp";
}

// Closes the folder and, unless the replacement went through, closes and
// removes the temporary file; also when a writer throws.
struct Scratch {
  int folder = -1;
  int fd = -1;
  std::string name;
  bool renamed = false;

  ~Scratch() {
    if (fd >= 0)
      ::close(fd);
    if (!name.empty() && !renamed)
      ::unlinkat(folder, name.c_str(), 0);
    if (folder >= 0)
      ::close(folder);
  }
};

}  // namespace

int FileSink::Write(const void* data, std::size_t size) {
  const auto* next = static_cast<const std::uint8_t*>(data);
  while (error_ == 0 && size > 0) {
    const ssize_t put = ::write(fd_, next, size);
    if (put < 0) {
      if (errno != EINTR)
        error_ = LastError();
      continue;
    }
    if (put == 0) {
      error_ = EIO;
      continue;
    }
    next += put;
    size -= static_cast<std::size_t>(put);
  }
  return error_;
}

int FileSink::Write(std::span<const std::uint8_t> bytes) {
  return Write(bytes.data(), bytes.size());
}

int FileSink::Write(std::string_view bytes) {
  return Write(bytes.data(), bytes.size());
}

int ReplaceFile(const std::filesystem::path& path, const FileWriter& writer) {
  if (path.empty())
    return ENOENT;
  std::filesystem::path target;
  if (const int error = FinalTarget(path, target); error != 0)
    return error;
  const std::filesystem::path name = target.filename();
  if (name.empty() || name == "." || name == "..")
    return EISDIR;

  struct stat existing;
  bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (!replacing && errno != ENOENT)
    return LastError();
  if (replacing && S_ISDIR(existing.st_mode))
    return EISDIR;

  Scratch scratch;
  if (const int error = OpenFolder(target.parent_path(), scratch.folder); error != 0)
    return error;
  // A replacement stays private until it takes the old file's mode; a new
  // file is created with the mode every new file gets, umask and default
  // ACL applied by the system.
  const mode_t createMode = replacing ? 0600 : 0666;
  for (int attempt = 0; attempt < kNameAttempts && scratch.fd < 0; ++attempt) {
    std::string candidate = TemporaryName();
    scratch.fd = ::openat(scratch.folder, candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, createMode);
    if (scratch.fd >= 0)
      scratch.name = std::move(candidate);
    else if (errno != EEXIST)
      return LastError();
  }
  if (scratch.fd < 0)
    return EEXIST;

  FileSink sink(scratch.fd);
  const int written = writer(sink);
  if (sink.error() != 0)
    return sink.error();
  if (written != 0)
    return written;
  if (replacing && ::fchmod(scratch.fd, existing.st_mode & 07777) != 0)
    return LastError();
  if (::fsync(scratch.fd) != 0)
    return LastError();
  const int fd = scratch.fd;
  scratch.fd = -1;
  if (::close(fd) != 0)
    return LastError();
  if (::renameat(scratch.folder, scratch.name.c_str(), scratch.folder, name.c_str()) != 0)
    return LastError();
  scratch.renamed = true;
  // The new contents are in place by now, so a folder that cannot be
  // flushed (O_PATH, or a file system without it) is no failure to report.
  ::fsync(scratch.folder);
  return 0;
}

int ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return ReplaceFile(path, [bytes](FileSink& sink) { return sink.Write(bytes); });
}

int ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  return ReplaceFile(path, [bytes](FileSink& sink) { return sink.Write(bytes); });
}

}  // namespace platform
