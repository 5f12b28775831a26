#include "Unpack.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace toolharbor {

namespace {

constexpr std::size_t kPiece = 16384;
constexpr std::size_t kStoredNameBytes = 259;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Length in bytes of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 1;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// RAII for a plain file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Opens (and when asked creates) the folder `parts[0..count)` below `base`,
// one level at a time and never through a symbolic link.
Fd OpenFolderChain(int base, const std::vector<std::string>& parts, std::size_t count,
                   bool create) {
  Fd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && current.get() >= 0; ++i) {
    const char* part = parts[i].c_str();
    int fd = ::openat(current.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(current.get(), part, 0755) == 0 || errno == EEXIST) {
        fd = ::openat(current.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    current = Fd(fd);
  }
  return current;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Applies an extended timestamp field ("UT", tag 0x5455) of a local header.
void ApplyExtendedTimestamp(const std::vector<unsigned char>& extra, ZipEntry& entry) {
  std::size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    unsigned tag = extra[pos] | extra[pos + 1] << 8;
    std::size_t size = extra[pos + 2] | extra[pos + 3] << 8;
    std::size_t data = pos + 4;
    if (data + size > extra.size())
      return;
    if (tag == 0x5455 && size >= 1) {
      unsigned flags = extra[data];
      std::size_t field = data + 1;
      std::time_t* targets[3] = {&entry.writeTime, &entry.accessTime, &entry.creationTime};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit)))
          continue;
        if (field + 4 > data + size)
          break;
        *targets[bit] = static_cast<std::int32_t>(ReadLe32(&extra[field]));
        field += 4;
      }
      return;
    }
    pos = data + size;
  }
}

}  // namespace

// Random-access bytes behind minizip's file functions: a file read with
// pread, or a block of memory (for fuzzing and tests).
struct ZipSource {
  const unsigned char* data = nullptr;
  std::uint64_t size = 0;
  int fd = -1;
  std::uint64_t pos = 0;
  bool error = false;
  // minizip reads headers a few bytes at a time; a window of the file keeps
  // that from becoming one system call per field.
  std::vector<unsigned char> window;
  std::uint64_t windowStart = 0;
  std::size_t windowSize = 0;

  ~ZipSource() {
    if (fd >= 0)
      ::close(fd);
  }
};

namespace {

voidpf ZCALLBACK SourceOpen(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
    return nullptr;
  auto* source = static_cast<ZipSource*>(opaque);
  source->pos = 0;
  return source;
}

uLong ZCALLBACK SourceRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* source = static_cast<ZipSource*>(stream);
  if (source->pos >= source->size)
    return 0;
  std::uint64_t count = std::min<std::uint64_t>(size, source->size - source->pos);
  if (source->data) {
    std::memcpy(buf, source->data + source->pos, count);
  } else {
    auto* out = static_cast<unsigned char*>(buf);
    std::uint64_t done = 0;
    while (done < count) {
      std::uint64_t at = source->pos + done;
      if (at >= source->windowStart && at < source->windowStart + source->windowSize) {
        std::uint64_t offset = at - source->windowStart;
        std::uint64_t take = std::min<std::uint64_t>(count - done, source->windowSize - offset);
        std::memcpy(out + done, source->window.data() + offset, take);
        done += take;
        continue;
      }
      bool direct = count - done >= source->window.size();
      ssize_t got = direct ? ::pread(source->fd, out + done, count - done, static_cast<off_t>(at))
                           : ::pread(source->fd, source->window.data(), source->window.size(),
                                     static_cast<off_t>(at));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0) {
        source->error = got < 0;
        break;
      }
      if (direct) {
        done += static_cast<std::uint64_t>(got);
      } else {
        source->windowStart = at;
        source->windowSize = static_cast<std::size_t>(got);
      }
    }
    count = done;
  }
  source->pos += count;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK SourceWrite(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK SourceTell(voidpf, voidpf stream) {
  return static_cast<ZipSource*>(stream)->pos;
}

long ZCALLBACK SourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* source = static_cast<ZipSource*>(stream);
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = source->pos;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = source->size;
      break;
    default:
      return -1;
  }
  if (offset > source->size || base > source->size - offset)
    return -1;
  source->pos = base + offset;
  return 0;
}

int ZCALLBACK SourceClose(voidpf, voidpf) {
  return 0;
}

int ZCALLBACK SourceError(voidpf, voidpf stream) {
  return static_cast<ZipSource*>(stream)->error ? 1 : 0;
}

unzFile OpenSource(ZipSource* source) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = SourceOpen;
  functions.zread_file = SourceRead;
  functions.zwrite_file = SourceWrite;
  functions.ztell64_file = SourceTell;
  functions.zseek64_file = SourceSeek;
  functions.zclose_file = SourceClose;
  functions.zerror_file = SourceError;
  functions.opaque = source;
  return unzOpen2_64("", &functions);
}

}  // namespace

std::string DecodeEntryName(std::string_view stored) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(stored.size());
  std::size_t i = 0;
  while (i < stored.size()) {
    auto lead = static_cast<unsigned char>(stored[i]);
    std::size_t length = SequenceLength(lead);
    if (length == 1) {
      if (lead < 0x80) {
        out += static_cast<char>(lead);
      } else {
        out += kReplacement;
      }
      ++i;
      continue;
    }
    if (i + length > stored.size()) {
      bool truncatedSequence = true;
      for (std::size_t k = i + 1; k < stored.size(); ++k) {
        if ((static_cast<unsigned char>(stored[k]) & 0xC0) != 0x80)
          truncatedSequence = false;
      }
      if (truncatedSequence)
        break;
    }
    std::uint32_t code = lead & (0x7F >> length);
    std::size_t k = 1;
    for (; k < length && i + k < stored.size(); ++k) {
      auto c = static_cast<unsigned char>(stored[i + k]);
      if ((c & 0xC0) != 0x80)
        break;
      code = code << 6 | (c & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = k == length && code >= kMinimum[length] && code <= 0x10FFFF &&
                 !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(stored.substr(i, length));
      i += length;
    } else {
      out += kReplacement;
      i += std::max<std::size_t>(k, 1);
    }
  }
  return out;
}

std::string CleanEntryName(std::string_view name) {
  static constexpr std::string_view kInner[] = {"\\..\\", "\\../", "/../", "/..\\"};
  std::string s(name);
  for (;;) {
    // The name is UTF-8: the "second character" is the one after the first
    // whole sequence.
    if (!s.empty()) {
      std::size_t first = SequenceLength(static_cast<unsigned char>(s[0]));
      if (s.size() > first && s[first] == ':') {
        s.erase(0, first + 1);
        continue;
      }
    }
    if (!s.empty() && IsSeparator(s[0])) {
      s.erase(0, 1);
      continue;
    }
    bool cut = false;
    for (std::string_view pattern : kInner) {
      std::size_t at = s.find(pattern);
      if (at != std::string::npos) {
        s.erase(0, at + pattern.size());
        cut = true;
        break;
      }
    }
    if (cut)
      continue;
    if (StartsWith(s, "..\\") || StartsWith(s, "../")) {
      s.erase(0, 3);
      continue;
    }
    if (s == "..") {
      s.clear();
      continue;
    }
    return s;
  }
}

bool SplitSafeName(std::string_view name, std::vector<std::string>& parts) {
  parts.clear();
  std::string part;
  auto flush = [&]() {
    if (part == "..")
      return false;
    if (!part.empty() && part != ".")
      parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '\0' || c == ':') {
      parts.clear();
      return false;
    }
    if (IsSeparator(c)) {
      if (!flush()) {
        parts.clear();
        return false;
      }
    } else {
      part += c;
    }
  }
  if (!flush()) {
    parts.clear();
    return false;
  }
  return true;
}

ZipArchive::ZipArchive(void* handle, std::unique_ptr<ZipSource> source)
    : handle_(handle), source_(std::move(source)) {
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(static_cast<unzFile>(handle_), &info) == UNZ_OK) {
    entryCount_ = info.number_entry;
  }
  position_ = entryCount_;  // not positioned yet
}

ZipArchive::~ZipArchive() {
  if (handle_)
    unzClose(static_cast<unzFile>(handle_));
  if (rootFd_ >= 0)
    ::close(rootFd_);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::filesystem::path& file) {
  auto source = std::make_unique<ZipSource>();
  source->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (source->fd < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(source->fd, &st) != 0 || !S_ISREG(st.st_mode))
    return nullptr;
  source->size = static_cast<std::uint64_t>(st.st_size);
  source->window.resize(65536);
  unzFile handle = OpenSource(source.get());
  if (!handle)
    return nullptr;
  return std::unique_ptr<ZipArchive>(new ZipArchive(handle, std::move(source)));
}

std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(std::string_view bytes) {
  auto source = std::make_unique<ZipSource>();
  source->data = reinterpret_cast<const unsigned char*>(bytes.data());
  source->size = bytes.size();
  unzFile handle = OpenSource(source.get());
  if (!handle)
    return nullptr;
  return std::unique_ptr<ZipArchive>(new ZipArchive(handle, std::move(source)));
}

ZipResult ZipArchive::SetRoot(const std::filesystem::path& folder) {
  if (rootFd_ >= 0)
    ::close(rootFd_);
  rootFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return rootFd_ >= 0 ? ZipResult::kOk : ZipResult::kNoRoot;
}

ZipResult ZipArchive::GoTo(std::uint64_t index) {
  if (index >= entryCount_)
    return ZipResult::kBadIndex;
  auto* handle = static_cast<unzFile>(handle_);
  // The central directory is walked in order, so an entry that cannot be
  // reached makes every later one unreachable too: the count shrinks to what
  // is there, and a header that claims far more entries than the archive
  // holds cannot keep a caller looping over them.
  if (position_ > index || position_ >= entryCount_) {
    if (unzGoToFirstFile(handle) != UNZ_OK) {
      entryCount_ = 0;
      position_ = entryCount_;
      return ZipResult::kBadArchive;
    }
    position_ = 0;
  }
  while (position_ < index) {
    if (unzGoToNextFile(handle) != UNZ_OK) {
      entryCount_ = position_ + 1;
      position_ = entryCount_;
      return ZipResult::kBadArchive;
    }
    ++position_;
  }
  return ZipResult::kOk;
}

ZipResult ZipArchive::Describe(std::uint64_t index, ZipEntry& entry) {
  if (described_ && last_.index == index) {
    entry = last_;
    return ZipResult::kOk;
  }
  described_ = false;
  if (ZipResult r = GoTo(index); r != ZipResult::kOk)
    return r;
  auto* handle = static_cast<unzFile>(handle_);
  unz_file_info64 info{};
  char name[kStoredNameBytes + 1] = {};
  if (unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return ZipResult::kBadArchive;
  }
  ZipEntry e;
  e.index = index;
  std::size_t stored = std::min<std::size_t>(info.size_filename, kStoredNameBytes);
  e.name = CleanEntryName(DecodeEntryName(std::string_view(name, stored)));
  e.compressedSize = info.compressed_size;
  e.uncompressedSize = info.uncompressed_size;

  unsigned long external = info.external_fa;
  unsigned host = (info.version >> 8) & 0xFF;
  if (host == 0 || host == 7 || host == 11 || host == 14) {
    e.attributes =
        external & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrFolder | kAttrArchive);
    e.mode = (e.attributes & kAttrReadOnly) ? 0444 : 0644;
  } else {
    unsigned unixMode = (external >> 16) & 0xFFFF;
    e.attributes = kAttrArchive;
    if (external & (1ul << 30))
      e.attributes |= kAttrFolder;
    if (!(external & (1ul << 23)))
      e.attributes |= kAttrReadOnly;
    e.mode = ((e.attributes & kAttrReadOnly) ? 0444 : 0644) | (unixMode & 0111);
    e.unixSymlink = (unixMode & 0170000) == 0120000;
  }

  std::tm local{};
  local.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
  local.tm_min = static_cast<int>(info.tmu_date.tm_min);
  local.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
  local.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
  local.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
  local.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
  local.tm_isdst = -1;
  std::time_t dos = std::mktime(&local);
  e.accessTime = e.creationTime = e.writeTime = dos;

  // The extended timestamp lives in the local header, which minizip reads
  // when the entry is opened.
  if (unzOpenCurrentFile2(handle, nullptr, nullptr, 1) == UNZ_OK) {
    int size = unzGetLocalExtrafield(handle, nullptr, 0);
    if (size > 0) {
      std::vector<unsigned char> extra(static_cast<std::size_t>(size));
      if (unzGetLocalExtrafield(handle, extra.data(), static_cast<unsigned>(size)) == size) {
        ApplyExtendedTimestamp(extra, e);
      }
    }
    unzCloseCurrentFile(handle);
  }
  last_ = e;
  described_ = true;
  entry = e;
  return ZipResult::kOk;
}

ZipResult ZipArchive::WriteData(int fd, const ZipEntry& entry) {
  auto* handle = static_cast<unzFile>(handle_);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return ZipResult::kBadArchive;
  }
  if ((info.flag & 1) || (info.compression_method != 0 && info.compression_method != 8)) {
    return ZipResult::kBadData;
  }
  if (unzOpenCurrentFile2(handle, nullptr, nullptr, 1) != UNZ_OK)
    return ZipResult::kBadData;
  if (buffer_.empty())
    buffer_.resize(2 * kPiece);
  unsigned char* in = buffer_.data();
  unsigned char* out = buffer_.data() + kPiece;

  bool ok = true;
  std::uint64_t total = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  auto emit = [&](const unsigned char* data, std::size_t size) {
    total += size;
    if (total > entry.uncompressedSize)
      return false;
    crc = crc32(crc, data, static_cast<uInt>(size));
    return WriteAll(fd, data, size);
  };

  if (info.compression_method == 0) {
    for (;;) {
      int got = unzReadCurrentFile(handle, out, kPiece);
      if (got < 0)
        ok = false;
      if (got <= 0)
        break;
      if (!emit(out, static_cast<std::size_t>(got))) {
        ok = false;
        break;
      }
    }
  } else {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      unzCloseCurrentFile(handle);
      return ZipResult::kBadData;
    }
    bool inputEnded = false;
    bool streamEnded = false;
    while (ok && !streamEnded) {
      if (stream.avail_in == 0 && !inputEnded) {
        int got = unzReadCurrentFile(handle, in, kPiece);
        if (got < 0) {
          ok = false;
          break;
        }
        if (got == 0)
          inputEnded = true;
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(got);
      }
      stream.next_out = out;
      stream.avail_out = kPiece;
      int r = inflate(&stream, Z_NO_FLUSH);
      std::size_t produced = kPiece - stream.avail_out;
      if (produced > 0 && !emit(out, produced))
        ok = false;
      if (r == Z_STREAM_END) {
        streamEnded = true;
      } else if (r == Z_BUF_ERROR) {
        if (inputEnded && produced == 0)
          ok = false;
      } else if (r != Z_OK) {
        ok = false;
      }
    }
    inflateEnd(&stream);
  }
  unzCloseCurrentFile(handle);
  if (!ok || total != entry.uncompressedSize || crc != info.crc)
    return ZipResult::kBadData;
  return ZipResult::kOk;
}

ZipResult ZipArchive::Extract(std::uint64_t index, std::string_view name) {
  ZipEntry entry;
  if (ZipResult r = Describe(index, entry); r != ZipResult::kOk)
    return r;
  if (rootFd_ < 0)
    return ZipResult::kNoRoot;
  std::vector<std::string> parts;
  if (!SplitSafeName(name, parts))
    return ZipResult::kUnsafeName;

  if (entry.attributes & kAttrFolder) {
    Fd folder = OpenFolderChain(rootFd_, parts, parts.size(), true);
    return folder.get() >= 0 ? ZipResult::kOk : ZipResult::kCannotCreate;
  }
  if (parts.empty())
    return ZipResult::kCannotCreate;
  Fd parent = OpenFolderChain(rootFd_, parts, parts.size() - 1, true);
  if (parent.get() < 0)
    return ZipResult::kCannotCreate;
  const char* leaf = parts.back().c_str();
  // A file of that name is replaced; a link there is removed, never written
  // through; a folder there stays and the entry is skipped.
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  Fd file(::openat(parent.get(), leaf, flags, entry.mode));
  if (file.get() < 0 && errno == EEXIST) {
    struct stat st {};
    if (::fstatat(parent.get(), leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && ::unlinkat(parent.get(), leaf, 0) == 0) {
      file = Fd(::openat(parent.get(), leaf, flags, entry.mode));
    }
  }
  if (file.get() < 0)
    return ZipResult::kCannotCreate;

  ZipResult result = WriteData(file.get(), entry);
  if (result != ZipResult::kOk) {
    file.reset();
    ::unlinkat(parent.get(), leaf, 0);
    return result;
  }
  timespec times[2] = {{entry.accessTime, 0}, {entry.writeTime, 0}};
  ::futimens(file.get(), times);
  return ZipResult::kOk;
}

ZipResult ZipArchive::Move(std::string_view from, std::string_view to) {
  if (rootFd_ < 0)
    return ZipResult::kNoRoot;
  std::vector<std::string> source;
  std::vector<std::string> target;
  if (!SplitSafeName(from, source) || !SplitSafeName(to, target))
    return ZipResult::kUnsafeName;
  if (source.empty() || target.empty())
    return ZipResult::kCannotCreate;
  Fd sourceParent = OpenFolderChain(rootFd_, source, source.size() - 1, false);
  Fd targetParent = OpenFolderChain(rootFd_, target, target.size() - 1, false);
  if (sourceParent.get() < 0 || targetParent.get() < 0)
    return ZipResult::kCannotCreate;
  if (::renameat2(sourceParent.get(), source.back().c_str(), targetParent.get(),
                  target.back().c_str(), RENAME_NOREPLACE) != 0) {
    return ZipResult::kCannotCreate;
  }
  return ZipResult::kOk;
}

std::string unpackArchive(ZipArchive& archive, const std::filesystem::path& versionFolder) {
  archive.SetRoot(versionFolder);
  std::string top;
  for (std::uint64_t k = 0; k < archive.EntryCount(); ++k) {
    ZipEntry entry;
    if (archive.Describe(k, entry) != ZipResult::kOk)
      continue;
    archive.Extract(k, entry.name);
    if (k == 0) {
      top = entry.name;
    } else {
      std::size_t cut = std::min(top.size(), entry.name.size());
      archive.Move(entry.name, std::string_view(entry.name).substr(cut));
    }
  }
  return top;
}

std::string unpackArchive(const std::filesystem::path& archive,
                          const std::filesystem::path& versionFolder) {
  std::unique_ptr<ZipArchive> zip = ZipArchive::Open(archive);
  if (!zip)
    return {};
  return unpackArchive(*zip, versionFolder);
}

int DeleteFileDefault(const std::filesystem::path& file) {
  return ::unlink(file.c_str()) == 0 ? 0 : errno;
}

RemoveResult removeFolderTree(const std::filesystem::path& folder, const DeleteFileFn& deleteFile) {
  RemoveResult result;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return result;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return result;
  }
  struct Item {
    std::string name;
    bool folder;
  };
  std::vector<Item> items;
  while (dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat st {};
    bool isFolder =
        ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    items.push_back({std::string(name), isFolder});
  }
  ::closedir(dir);

  for (const Item& item : items) {
    std::filesystem::path path = folder / item.name;
    if (item.folder) {
      result = removeFolderTree(path, deleteFile);
    } else if (int error = deleteFile(path); error != 0) {
      result = {false, path, error};
    }
    if (!result.ok)
      return result;
  }
  ::rmdir(folder.c_str());
  return result;
}

std::string FileErrorText(const std::filesystem::path& file, int error) {
  return file.string() + ": " + std::generic_category().message(error);
}

}  // namespace toolharbor
