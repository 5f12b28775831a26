/*
 * Reads a whole file into memory and creates folder trees, turning failures into errno-style
 * numbers. A read opens the path first and then checks type and size on the open descriptor, so
 * the checks apply to the very file that is read.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vantic {

int ReadRegularFile(const std::string& path, std::size_t maxSize, std::vector<std::uint8_t>& out) {
  out.clear();
  if (path.empty())
    return ENOENT;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return errno;
  struct stat st {};
  int result = 0;
  if (::fstat(fd, &st) != 0) {
    result = errno;
  } else if (S_ISDIR(st.st_mode)) {
    result = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    result = EINVAL;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
    result = EFBIG;
  }
  if (result == 0) {
    // The size is only a hint: the file may change while it is read, and
    // reading stops at maxSize + 1 bytes either way.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        result = errno;
        break;
      }
      if (n == 0)
        break;
      got += static_cast<std::size_t>(n);
      // A full buffer may mean that the file has grown. A file of 10 bytes starts with 11; if all
      // are filled, the buffer grows to 22, capped at maxSize + 1.
      if (got == out.size() && got <= maxSize)
        out.resize(std::min(maxSize + 1, got * 2));
    }
    out.resize(got);
    if (result == 0 && got > maxSize)
      result = EFBIG;
    if (result != 0)
      out.clear();
  }
  ::close(fd);
  return result;
}

int MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec)
    return ec.value() != 0 ? ec.value() : EIO;
  return 0;
}

}  // namespace vantic
