/*
 * Unpacks a zip archive so that what lies under its first entry ends up directly in the version
 * folder. Opening an archive checks its whole directory and fills records_ before any file is
 * written. Describe decodes and cleans an entry's name, SplitSafeName cuts it into parts, and
 * folders are opened part by part below rootFd_, which SetRoot must have set. ExtractLifted writes
 * a file straight to its lifted place when it can and notes the folders it left unmade in absent_;
 * later operations make them when they could matter. Folder trees are removed here too.
 */
#include "Unpack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <span>
#include <system_error>

namespace toolharbor {

namespace {

// Describe cuts a stored name to this many bytes before decoding it. The cut may fall inside a
// UTF-8 sequence, whose partial bytes DecodeEntryName then drops.
constexpr std::size_t kStoredNameBytes = 259;
// Archive bytes are read ahead this far; inflated data are written in
// pieces of this size.
constexpr std::size_t kReadBytes = 1 << 20;
constexpr std::size_t kWriteBytes = 1 << 20;
// Open folders kept from one entry to the next, at most; a few more may be
// opened within one entry's work.
constexpr std::size_t kMaxOpenFolders = 128;

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The comment length is a 16-bit field, which limits how far from the end of the file the end
// record can start.
constexpr std::size_t kMaxCommentSize = 65535;
// A central directory beyond these is not a tool archive; refusing it keeps
// a hostile end record from making the reader allocate without bound.
constexpr std::uint64_t kMaxDirectoryBytes = 128ull << 20;
constexpr std::uint64_t kMaxEntries = 1ull << 20;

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
  // Continuation bytes and values from 0xF8 up start no sequence; counting them as one byte keeps
  // a scan moving, and DecodeEntryName replaces them.
  return 1;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Le32(const unsigned char* p) {
  // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would be shifted
  // into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// The field with tag `tag` in an extra field block, or an empty view.
std::span<const unsigned char> FindExtra(const unsigned char* extra, std::size_t size,
                                         unsigned tag) {
  std::size_t pos = 0;
  // A field is a 2-byte tag, a 2-byte size and the data. One that reaches past the block ends the
  // search, so a returned view lies inside the block. A field of size 0 looks the same as a
  // missing one.
  while (pos + 4 <= size) {
    const unsigned fieldTag = Le16(extra + pos);
    const std::size_t fieldSize = Le16(extra + pos + 2);
    const std::size_t data = pos + 4;
    if (data + fieldSize > size)
      break;
    if (fieldTag == tag)
      return {extra + data, fieldSize};
    pos = data + fieldSize;
  }
  return {};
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
  // The caller has to close the descriptor from here on; ExtractHere hands it to WriteFile this
  // way, whose own Fd then closes it.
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

// A failure to create something below the root: the archive's own doing
// (a name taken by another kind of entry, a name the file system does not
// take) is skipped as the lifting rules expect; anything else is the file
// system refusing to work and stops the unpacking.
ZipResult CreateFailure(int error) {
  switch (error) {
    case EEXIST:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
    case ENOTEMPTY:
    case ENAMETOOLONG:
    case EINVAL:
      return ZipResult::kCannotCreate;
    default:
      return ZipResult::kWriteFailed;
  }
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest. No progress at all
    // counts as a failure, which keeps the loop from spinning.
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (written == 0)
      return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Applies an extended timestamp field ("UT", tag 0x5455): flag bit 0 gives
// the write time, bit 1 the access time, bit 2 the creation time, stored in
// that order. Returns the bits that were given.
unsigned ReadExtendedTimestamp(std::span<const unsigned char> field, std::time_t times[3]) {
  if (field.empty())
    return 0;
  const unsigned flags = field[0];
  unsigned given = 0;
  std::size_t at = 1;
  for (unsigned bit = 0; bit < 3; ++bit) {
    if (!(flags & (1u << bit)))
      continue;
    // The flags may promise more times than the field holds, so only times with all four bytes
    // present are reported. With flags 3 and a 9-byte field, the write time is read at 1 and the
    // access time at 5.
    if (at + 4 > field.size())
      break;
    times[bit] = static_cast<std::int32_t>(Le32(field.data() + at));
    given |= 1u << bit;
    at += 4;
  }
  return given;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  // The sizes an archive declares can add up past 64 bits; a wrapped, small sum would get past the
  // comparison with maxBytes in unpackArchive.
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Results after which unpacking goes on: refused names and entries the
// archive itself leaves no place for are skipped by the lifting rules.
bool StopsUnpacking(ZipResult result) {
  return result != ZipResult::kOk && result != ZipResult::kUnsafeName &&
         result != ZipResult::kCannotCreate;
}

// The first `count` parts of a name joined with "/": the key of an open
// folder.
std::string JoinParts(const std::vector<std::string>& parts, std::size_t count) {
  // The parts a, b, c with count 2 give "a/b", and count 0 gives "". The sets folders_ and absent_
  // both use these keys, so they can be compared directly.
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0)
      key += '/';
    key += parts[i];
  }
  return key;
}

}  // namespace

// Random-access bytes of an archive: a file read with pread, or a block of
// memory (for fuzzing and tests).
struct ZipSource {
  const unsigned char* data = nullptr;
  int fd = -1;
  std::uint64_t size = 0;

  ~ZipSource() {
    if (fd >= 0)
      ::close(fd);
  }

  // Reads exactly `count` bytes at `offset`; false when they are not all
  // there.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
    // Compared by subtraction, since offset + count could wrap for an offset taken from the
    // archive.
    if (offset > size || count > size - offset)
      return false;
    if (count == 0)
      return true;
    if (data) {
      std::memcpy(out, data + offset, count);
      return true;
    }
    auto* next = static_cast<unsigned char*>(out);
    while (count > 0) {
      ssize_t got = ::pread(fd, next, count, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR)
        continue;
      // Zero means the file has become shorter since its size was taken, so the bytes asked for
      // are not there.
      if (got <= 0)
        return false;
      next += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }
};

// Where one entry's parts are, found when the archive is opened.
struct ZipArchive::Record {
  std::size_t central = 0;  // offset of its central record in directory_
  std::uint64_t local = 0;  // absolute offset of the local header
  std::uint64_t data = 0;   // absolute offset of the data
  std::uint64_t end = 0;    // end of the data and the data descriptor
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  unsigned stamps = 0;        // times given by the local extended timestamp
  std::time_t times[3] = {};  // write, access, creation time
};

const char* ZipResultText(ZipResult result) {
  switch (result) {
    case ZipResult::kOk:
      return "unpacked";
    case ZipResult::kBadIndex:
      return "no such entry";
    case ZipResult::kBadArchive:
      return "not a zip archive, or a damaged one";
    case ZipResult::kOverlap:
      return "entries overlap (possible zip bomb)";
    case ZipResult::kUnsafeName:
      return "unsafe entry name";
    case ZipResult::kCannotCreate:
      return "entry cannot be created";
    case ZipResult::kBadData:
      return "damaged data (size or CRC-32 differs)";
    case ZipResult::kUnsupported:
      return "encrypted or unsupported entry";
    case ZipResult::kTooLarge:
      return "larger than the install limit";
    case ZipResult::kWriteFailed:
      return "cannot write the files";
    case ZipResult::kCancelled:
      return "cancelled";
    case ZipResult::kNoRoot:
      return "no folder to unpack into";
  }
  return "unpacking failed";
}

// Copies valid UTF-8 and puts U+FFFD in place of the rest, so the result is valid UTF-8 whatever
// was stored.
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
    // A sequence cut off by the end is dropped without a replacement if only continuation bytes
    // follow its lead. With another byte behind it, as in E2 41, decoding goes on: the lead
    // becomes U+FFFD and 41 is kept as "A".
    if (i + length > stored.size()) {
      bool truncatedSequence = true;
      for (std::size_t k = i + 1; k < stored.size(); ++k) {
        if ((static_cast<unsigned char>(stored[k]) & 0xC0) != 0x80)
          truncatedSequence = false;
      }
      if (truncatedSequence)
        break;
    }
    // Keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for four. E2 82
    // AC gives 2, then 0x82, then 0x20AC.
    std::uint32_t code = lead & (0x7F >> length);
    std::size_t k = 1;
    for (; k < length && i + k < stored.size(); ++k) {
      auto c = static_cast<unsigned char>(stored[i + k]);
      if ((c & 0xC0) != 0x80)
        break;
      code = code << 6 | (c & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum refuses overlong forms: C0 AF would otherwise decode to 0x2F, a slash.
    // Surrogates and values above 0x10FFFF are no characters.
    bool valid = k == length && code >= kMinimum[length] && code <= 0x10FFFF &&
                 !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(stored.substr(i, length));
      i += length;
    } else {
      out += kReplacement;
      // Skips the lead and the continuation bytes that matched; the byte that broke the sequence
      // is read again on its own.
      i += std::max<std::size_t>(k, 1);
    }
  }
  return out;
}

// Cuts one piece off the front per turn and starts over, since a cut can bring the next case to
// the front; the string shrinks each time, so the loop ends. "C:\..\a.txt" loses "C:", then "\",
// then "..\", which leaves "a.txt".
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
      // Everything before the step goes as well: "a/b/../c" becomes "c", not "a/c".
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
    // A step at the very end, as in "a/..", is still there; SplitSafeName refuses it.
    return s;
  }
}

// Splits at either slash and drops empty and "." parts: "a//./b\c" gives a, b, c. A ".." part, a
// colon or a NUL, which would cut the name short in a system call, refuses the whole name and
// leaves `parts` empty. An empty name succeeds with no parts and stands for the root, so callers
// that need a file name must test for that.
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
  // The last part has no separator behind it and is still pending here; after "dir/" it is empty
  // and adds nothing.
  if (!flush()) {
    parts.clear();
    return false;
  }
  return true;
}

ZipArchive::ZipArchive(std::unique_ptr<ZipSource> source) : source_(std::move(source)) {}

// Folders still listed in absent_ are not made here; they simply stay left out.
ZipArchive::~ZipArchive() {
  CloseFolders();
  if (rootFd_ >= 0)
    ::close(rootFd_);
}

// The object is built first so that ReadDirectory can fill it, and dropped unless the whole
// directory passed. A caller gets either a checked archive or null with the reason in `why`.
std::unique_ptr<ZipArchive> ZipArchive::Check(std::unique_ptr<ZipSource> source, ZipResult* why) {
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(source)));
  const ZipResult result = archive->ReadDirectory();
  if (why)
    *why = result;
  if (result != ZipResult::kOk)
    archive.reset();
  return archive;
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::filesystem::path& file, ZipResult* why) {
  // Set up front, because the returns before Check do not touch `why`.
  if (why)
    *why = ZipResult::kBadArchive;
  auto source = std::make_unique<ZipSource>();
  source->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (source->fd < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(source->fd, &st) != 0 || !S_ISREG(st.st_mode))
    return nullptr;
  source->size = static_cast<std::uint64_t>(st.st_size);
  return Check(std::move(source), why);
}

// The bytes are not copied, so the caller must keep them alive as long as the archive.
std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(std::string_view bytes, ZipResult* why) {
  auto source = std::make_unique<ZipSource>();
  source->data = reinterpret_cast<const unsigned char*>(bytes.data());
  source->size = bytes.size();
  return Check(std::move(source), why);
}

std::uint64_t ZipArchive::EntryCount() const {
  return records_.size();
}

// Locates the central directory through the end record, walks its records, reads each entry's
// local header to learn where its data lie, and last checks that no byte ranges meet. On failure
// records_ and directory_ may be half filled; Check then drops the archive.
ZipResult ZipArchive::ReadDirectory() {
  const ZipSource& source = *source_;
  if (source.size < kEndSize)
    return ZipResult::kBadArchive;

  // The end record is the last one in the archive's tail whose comment fits
  // in the archive.
  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.size, kEndSize + kMaxCommentSize));
  const std::uint64_t tailStart = source.size - tailSize;
  std::vector<unsigned char> tail(tailSize);
  if (!source.ReadAt(tailStart, tail.data(), tailSize))
    return ZipResult::kBadArchive;
  std::size_t found = tailSize;
  // Goes backwards from the last place where a whole end record fits. The decrement sits in the
  // condition so that position 0 is tried too: with a 22-byte tail, `at` starts at 1 and is used
  // as 0.
  for (std::size_t at = tailSize - kEndSize + 1; at-- > 0;) {
    if (Le32(&tail[at]) == kEndSignature && at + kEndSize + Le16(&tail[at + 20]) <= tailSize) {
      found = at;
      break;
    }
  }
  if (found == tailSize)
    return ZipResult::kBadArchive;
  const unsigned char* end = &tail[found];
  const std::uint64_t endPos = tailStart + found;
  std::uint64_t disk = Le16(end + 4);
  std::uint64_t directoryDisk = Le16(end + 6);
  std::uint64_t entriesHere = Le16(end + 8);
  std::uint64_t entries = Le16(end + 10);
  std::uint64_t directorySize = Le32(end + 12);
  std::uint64_t directoryOffset = Le32(end + 16);
  // The position the directory's offsets count from: the zip64 end record
  // when there is one, else the classic one.
  std::uint64_t recordsEnd = endPos;

  unsigned char locator[kZip64LocatorSize];
  // A zip64 archive has a locator directly before the classic end record. The values of the record
  // it points to then replace all six read above, whose fields are too narrow for large archives.
  if (endPos >= kZip64LocatorSize &&
      source.ReadAt(endPos - kZip64LocatorSize, locator, sizeof locator) &&
      Le32(locator) == kZip64LocatorSignature) {
    const std::uint64_t at = Le64(locator + 8);
    unsigned char zip64[kZip64EndSize];
    if (Le32(locator + 4) != 0 || Le32(locator + 16) > 1 ||
        at > endPos - kZip64LocatorSize - kZip64EndSize ||
        !source.ReadAt(at, zip64, sizeof zip64) || Le32(zip64) != kZip64EndSignature) {
      return ZipResult::kBadArchive;
    }
    disk = Le32(zip64 + 16);
    directoryDisk = Le32(zip64 + 20);
    entriesHere = Le64(zip64 + 24);
    entries = Le64(zip64 + 32);
    directorySize = Le64(zip64 + 40);
    directoryOffset = Le64(zip64 + 48);
    recordsEnd = at;
  }
  // Archives split over several disks are not tool archives.
  if (disk != 0 || directoryDisk != 0 || entriesHere != entries)
    return ZipResult::kBadArchive;
  // The order matters: the directory's size is bounded first and then bounds the entry count, as
  // 460 bytes hold at most 10 records of 46. The last subtraction is reached only when
  // directoryOffset is not beyond recordsEnd, so it cannot wrap.
  if (directorySize > kMaxDirectoryBytes || entries > kMaxEntries ||
      entries > directorySize / kCentralSize || directoryOffset > recordsEnd ||
      directorySize > recordsEnd - directoryOffset) {
    return ZipResult::kBadArchive;
  }
  // Bytes before the archive proper (a self-extracting stub) shift every
  // offset the records give.
  const std::uint64_t shift = recordsEnd - (directoryOffset + directorySize);
  const std::uint64_t directoryStart = shift + directoryOffset;
  directory_.resize(static_cast<std::size_t>(directorySize));
  if (!source.ReadAt(directoryStart, directory_.data(), directory_.size()))
    return ZipResult::kBadArchive;

  records_.reserve(static_cast<std::size_t>(entries));
  std::size_t pos = 0;
  std::vector<unsigned char> extra;
  for (std::uint64_t k = 0; k < entries; ++k) {
    // A record's full size is checked before it is added to pos, so pos stays within the directory
    // and the subtraction cannot wrap.
    if (directory_.size() - pos < kCentralSize)
      return ZipResult::kBadArchive;
    const unsigned char* c = &directory_[pos];
    if (Le32(c) != kCentralSignature)
      return ZipResult::kBadArchive;
    const std::size_t nameSize = Le16(c + 28);
    const std::size_t extraSize = Le16(c + 30);
    const std::size_t commentSize = Le16(c + 32);
    const std::size_t recordSize = kCentralSize + nameSize + extraSize + commentSize;
    if (directory_.size() - pos < recordSize)
      return ZipResult::kBadArchive;

    Record r;
    r.central = pos;
    r.flags = Le16(c + 8);
    r.method = Le16(c + 10);
    r.crc = Le32(c + 16);
    r.compressedSize = Le32(c + 20);
    r.uncompressedSize = Le32(c + 24);
    std::uint64_t localOffset = Le32(c + 42);
    std::uint64_t startDisk = Le16(c + 34);
    // Fields that do not fit 32 bits are in the zip64 extra field, in this
    // order and only those that are saturated.
    bool zip64Sizes = false;
    if (r.uncompressedSize == 0xFFFFFFFF || r.compressedSize == 0xFFFFFFFF ||
        localOffset == 0xFFFFFFFF || startDisk == 0xFFFF) {
      auto field = FindExtra(c + kCentralSize + nameSize, extraSize, 0x0001);
      std::size_t at = 0;
      // Reads the next value and moves on, so the order of the calls below is the order in the
      // field. With only the local offset saturated it is read at byte 0; with both sizes
      // saturated as well, at byte 16.
      auto take = [&](std::uint64_t& value, std::size_t width) {
        if (at + width > field.size())
          return false;
        value = width == 8 ? Le64(field.data() + at) : Le32(field.data() + at);
        at += width;
        return true;
      };
      if ((r.uncompressedSize == 0xFFFFFFFF && !take(r.uncompressedSize, 8)) ||
          (r.compressedSize == 0xFFFFFFFF && !take(r.compressedSize, 8)) ||
          (localOffset == 0xFFFFFFFF && !take(localOffset, 8)) ||
          (startDisk == 0xFFFF && !take(startDisk, 4))) {
        return ZipResult::kBadArchive;
      }
      zip64Sizes = true;
    }
    if (startDisk != 0 || localOffset > UINT64_MAX - shift)
      return ZipResult::kBadArchive;
    r.local = shift + localOffset;

    // The name and extra field may have other lengths here than in the central record, and the
    // data start right behind them, so the lengths of the local header count.
    unsigned char local[kLocalSize];
    if (!source.ReadAt(r.local, local, sizeof local) || Le32(local) != kLocalSignature)
      return ZipResult::kBadArchive;
    const std::size_t localName = Le16(local + 26);
    const std::size_t localExtra = Le16(local + 28);
    extra.resize(localExtra);
    if (!source.ReadAt(r.local + kLocalSize + localName, extra.data(), localExtra))
      return ZipResult::kBadArchive;
    r.stamps = ReadExtendedTimestamp(FindExtra(extra.data(), extra.size(), 0x5455), r.times);
    if (!FindExtra(extra.data(), extra.size(), 0x0001).empty())
      zip64Sizes = true;

    r.data = r.local + kLocalSize + localName + localExtra;
    if (r.data > source.size || r.compressedSize > source.size - r.data)
      return ZipResult::kBadArchive;
    r.end = r.data + r.compressedSize;
    if (r.flags & 8) {
      // The data descriptor: an optional signature, the CRC-32 and both
      // sizes.
      unsigned char signature[4];
      // The CRC-32 takes 4 bytes and each size 8 in a zip64 entry, else 4: 4 + 8 + 8 = 20 or 4 + 4
      // + 4 = 12. The optional signature adds 4 more.
      std::uint64_t size = zip64Sizes ? 20 : 12;
      if (source.ReadAt(r.end, signature, sizeof signature) &&
          Le32(signature) == kDescriptorSignature) {
        size += 4;
      }
      if (size > source.size - r.end)
        return ZipResult::kBadArchive;
      r.end += size;
    }
    declaredBytes_ = SaturatingAdd(declaredBytes_, r.uncompressedSize);
    records_.push_back(r);
    pos += recordSize;
  }

  // No entry's bytes may be another's, nor the central directory's: that
  // is how an archive of a few kilobytes names gigabytes of data.
  std::vector<const Record*> byStart;
  // Pointers into records_ are fine here because the vector no longer grows.
  byStart.reserve(records_.size());
  for (const Record& r : records_) {
    if (r.local < directoryStart + directorySize && directoryStart < r.end)
      return ZipResult::kOverlap;
    byStart.push_back(&r);
  }
  std::sort(byStart.begin(), byStart.end(),
            [](const Record* a, const Record* b) { return a->local < b->local; });
  // Once sorted by start, comparing neighbours is enough: if each entry begins at or after the end
  // of the one before, none can reach into a later one.
  for (std::size_t k = 1; k < byStart.size(); ++k) {
    if (byStart[k]->local < byStart[k - 1]->end)
      return ZipResult::kOverlap;
  }
  return ZipResult::kOk;
}

ZipResult ZipArchive::SetRoot(const std::filesystem::path& folder) {
  // Folders left unmade belong to the old root, so they are made before its descriptor goes. The
  // cached descriptors also point below the old root and have to be closed with it.
  if (rootFd_ >= 0)
    MaterializeAll();
  CloseFolders();
  if (rootFd_ >= 0)
    ::close(rootFd_);
  rootFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return rootFd_ >= 0 ? ZipResult::kOk : ZipResult::kNoRoot;
}

bool ZipArchive::Cancelled() const {
  // Relaxed order is enough, since no other data are read on the strength of this flag.
  return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
}

// Gives a view of `count` archive bytes, straight from a memory source or through the read window.
// It is null when the range is outside the archive, larger than the window or cannot be read. The
// pointer holds only until the next call, which may refill the window.
const unsigned char* ZipArchive::Bytes(std::uint64_t offset, std::size_t count) {
  const ZipSource& source = *source_;
  if (offset > source.size || count > source.size - offset)
    return nullptr;
  if (source.data)
    return source.data + offset;
  if (offset >= windowStart_ && offset - windowStart_ <= windowSize_ &&
      count <= windowSize_ - (offset - windowStart_)) {
    return window_.data() + (offset - windowStart_);
  }
  // Entries lie one after the other, so reading ahead serves the next few
  // small entries from the same read.
  if (window_.empty())
    window_.resize(kReadBytes);
  if (count > window_.size())
    return nullptr;
  const std::size_t ahead =
      static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), source.size - offset));
  // Marked empty before the read, so that a failed one does not leave half overwritten bytes
  // passing for the old window.
  windowSize_ = 0;
  if (!source.ReadAt(offset, window_.data(), ahead))
    return nullptr;
  windowStart_ = offset;
  windowSize_ = ahead;
  return window_.data();
}

// Opens the parent first by recursion, then the last part below it, and caches each descriptor
// under its joined name. The first file in "a/b/c" opens up to three folders, the next one there
// none. The descriptor returned belongs to folders_, or is rootFd_, so callers must not close it.
int ZipArchive::Folder(const std::vector<std::string>& parts, std::size_t count, bool create,
                       int& error) {
  error = 0;
  if (count == 0)
    return rootFd_;
  std::string key = JoinParts(parts, count);
  if (auto found = folders_.find(key); found != folders_.end())
    return found->second;
  const int parent = Folder(parts, count - 1, create, error);
  if (parent < 0)
    return -1;
  const char* part = parts[count - 1].c_str();
  // One part at a time with O_NOFOLLOW: a symbolic link at any level below the root makes the open
  // fail instead of leading elsewhere.
  int fd = ::openat(parent, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    // EEXIST means the folder appeared between the two calls, so opening it is tried again.
    if (::mkdirat(parent, part, 0755) == 0 || errno == EEXIST)
      fd = ::openat(parent, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    error = errno;
    return -1;
  }
  folders_.emplace(std::move(key), fd);
  return fd;
}

void ZipArchive::ForgetFolders(std::string_view below) {
  const std::string key(below);
  if (auto it = folders_.find(key); it != folders_.end()) {
    ::close(it->second);
    folders_.erase(it);
  }
  // Everything below it shares the prefix, so the keys follow each other.
  const std::string prefix = key + '/';
  // lower_bound finds the first key from "a/" on, so for "a" this closes "a/b" and "a/b/c", while
  // "ab" lacks the prefix and stays open.
  for (auto it = folders_.lower_bound(prefix);
       it != folders_.end() && StartsWith(it->first, prefix);) {
    ::close(it->second);
    it = folders_.erase(it);
  }
}

void ZipArchive::CloseFolders() {
  for (const auto& [key, fd] : folders_)
    ::close(fd);
  folders_.clear();
}

void ZipArchive::StartOperation() {
  // Folders stay open from one entry to the next; past this many they are
  // closed, between operations only, so that no descriptor an operation
  // holds goes away under it.
  if (folders_.size() > kMaxOpenFolders)
    CloseFolders();
}

ZipResult ZipArchive::Describe(std::uint64_t index, ZipEntry& entry) {
  // unpackArchive describes an entry and then extracts it, which asks for the same one again; the
  // kept result saves decoding it twice.
  if (described_ && last_.index == index) {
    entry = last_;
    return ZipResult::kOk;
  }
  if (index >= records_.size())
    return ZipResult::kBadIndex;
  described_ = false;
  const Record& r = records_[index];
  const unsigned char* c = &directory_[r.central];
  ZipEntry e;
  e.index = index;
  const std::size_t stored = std::min<std::size_t>(Le16(c + 28), kStoredNameBytes);
  e.name = CleanEntryName(
      DecodeEntryName(std::string_view(reinterpret_cast<const char*>(c + kCentralSize), stored)));
  e.compressedSize = r.compressedSize;
  e.uncompressedSize = r.uncompressedSize;

  const std::uint32_t external = Le32(c + 38);
  const unsigned host = c[5];
  // For these host values the low bits of the external attributes are used as file attributes; for
  // others the high 16 bits are read as a Unix mode.
  if (host == 0 || host == 7 || host == 11 || host == 14) {
    e.attributes =
        external & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrFolder | kAttrArchive);
    e.mode = (e.attributes & kAttrReadOnly) ? 0444 : 0644;
  } else {
    const unsigned unixMode = (external >> 16) & 0xFFFF;
    e.attributes = kAttrArchive;
    // Bits 30 and 23 are bits 14 and 7 of the Unix mode: the folder type 0040000 and the owner's
    // write permission 0200. A mode of 0100755 is therefore neither folder nor read-only, and its
    // file gets 0644 | 0111 = 0755.
    if (external & (1ul << 30))
      e.attributes |= kAttrFolder;
    if (!(external & (1ul << 23)))
      e.attributes |= kAttrReadOnly;
    e.unixSymlink = (unixMode & 0170000) == 0120000;
    e.mode = (e.attributes & kAttrReadOnly) ? 0444 : 0644;
    // A link's mode is 0777 whatever it points to; its text is no program.
    if (!e.unixSymlink)
      e.mode |= unixMode & 0111;
  }

  const unsigned time = Le16(c + 12);
  const unsigned date = Le16(c + 14);
  std::tm local{};
  // Seconds are stored halved, months count from 1, and years from 1980 where tm_year counts from
  // 1900, hence the + 80. The date 0x5821 gives tm_year 124, tm_mon 0 and tm_mday 1: 1 January
  // 2024.
  local.tm_sec = static_cast<int>(2 * (time & 0x1F));
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_mon = static_cast<int>((date >> 5) & 0xF) - 1;
  local.tm_year = static_cast<int>(date >> 9) + 80;
  // The stored time names no zone and is read as local time; -1 lets mktime find out whether
  // summer time applied.
  local.tm_isdst = -1;
  const std::time_t dos = std::mktime(&local);
  e.accessTime = e.creationTime = e.writeTime = dos;
  // Extended timestamps count seconds from 1970 and do not depend on the local zone, so each one
  // given replaces the value from the date fields.
  if (r.stamps & 1)
    e.writeTime = r.times[0];
  if (r.stamps & 2)
    e.accessTime = r.times[1];
  if (r.stamps & 4)
    e.creationTime = r.times[2];

  last_ = e;
  described_ = true;
  entry = e;
  return ZipResult::kOk;
}

// Copies or inflates one entry into `fd`. `read` fetches the next piece of the archive and `emit`
// checks, sums and writes output; both leave their reason in `failure`, which is returned ahead of
// the size and CRC comparison. What was written before a failure stays in the file, and WriteFile
// removes it.
ZipResult ZipArchive::WriteData(int fd, const Record& record) {
  std::uint64_t total = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  ZipResult failure = ZipResult::kOk;
  auto emit = [&](const unsigned char* data, std::size_t size) {
    // Tested before writing, so no output beyond the declared size reaches the disk. Writable
    // compares only the declared size with the limit and relies on this.
    if (size > record.uncompressedSize - total) {
      failure = ZipResult::kBadData;
      return false;
    }
    total += size;
    crc = crc32_z(crc, data, size);
    if (!WriteAll(fd, data, size)) {
      failure = ZipResult::kWriteFailed;
      return false;
    }
    // Counted at once and not taken back when the file is removed later, so the limit covers all
    // bytes ever written.
    bytesWritten_ += size;
    return true;
  };

  std::uint64_t at = record.data;
  std::uint64_t left = record.compressedSize;
  auto read = [&](const unsigned char*& data, std::size_t& got) {
    got = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBytes));
    data = Bytes(at, got);
    if (data == nullptr) {
      failure = ZipResult::kBadArchive;
      return false;
    }
    at += got;
    left -= got;
    return true;
  };

  if (record.method == 0) {
    while (left > 0 && failure == ZipResult::kOk) {
      if (Cancelled())
        return ZipResult::kCancelled;
      const unsigned char* data = nullptr;
      std::size_t got = 0;
      if (!read(data, got) || !emit(data, got))
        break;
    }
  } else {
    if (output_.empty())
      output_.resize(kWriteBytes);
    z_stream stream{};
    // Negative window bits select raw deflate data, as zip stores them, without zlib's own header
    // and checksum; the CRC-32 is kept in `emit` instead.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
      return ZipResult::kWriteFailed;
    // The output goes out only when the buffer is full or the data end:
    // one write for most files.
    std::size_t filled = 0;
    bool ended = false;
    while (!ended && failure == ZipResult::kOk) {
      if (Cancelled()) {
        failure = ZipResult::kCancelled;
        break;
      }
      // next_in points into the read window, which another read may overwrite, so a new piece is
      // fetched only when inflate has used up the last one.
      if (stream.avail_in == 0 && left > 0) {
        const unsigned char* data = nullptr;
        std::size_t got = 0;
        if (!read(data, got))
          break;
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(got);
      }
      stream.next_out = output_.data() + filled;
      stream.avail_out = static_cast<uInt>(output_.size() - filled);
      const int r = inflate(&stream, Z_NO_FLUSH);
      filled = output_.size() - stream.avail_out;
      if (r == Z_STREAM_END) {
        // Z_BUF_ERROR alone says that inflate could make no progress with the buffers it had. It
        // is an error only when neither this piece nor the archive has input left.
        ended = true;
      } else if (r != Z_OK && !(r == Z_BUF_ERROR && (stream.avail_in > 0 || left > 0))) {
        // A stream that stops short of its end, or bad data.
        failure = ZipResult::kBadData;
      }
      if (failure == ZipResult::kOk && filled > 0 && (ended || filled == output_.size())) {
        if (!emit(output_.data(), filled))
          break;
        filled = 0;
      }
    }
    inflateEnd(&stream);
  }
  if (failure != ZipResult::kOk)
    return failure;
  // `emit` stops output that is too long; output that is too short shows only here.
  if (total != record.uncompressedSize || crc != record.crc)
    return ZipResult::kBadData;
  return ZipResult::kOk;
}

// Takes ownership of `file`. After a failure the file is closed and unlinked, so no partly written
// file stays under its name.
ZipResult ZipArchive::WriteFile(int parent, const char* leaf, int file, const ZipEntry& entry,
                                const Record& record) {
  Fd owned(file);
  const ZipResult result = WriteData(owned.get(), record);
  if (result != ZipResult::kOk) {
    owned.reset();
    ::unlinkat(parent, leaf, 0);
    return result;
  }
  // Set after the last write, which would change the write time again. A failure to set them is
  // ignored and the entry still counts as unpacked.
  timespec times[2] = {{entry.accessTime, 0}, {entry.writeTime, 0}};
  ::futimens(owned.get(), times);
  return ZipResult::kOk;
}

ZipResult ZipArchive::Writable(const Record& record) const {
  // Flag bit 0 marks an encrypted entry; methods 0 (stored) and 8 (deflate) are the two WriteData
  // can handle.
  if ((record.flags & 1) || (record.method != 0 && record.method != 8))
    return ZipResult::kUnsupported;
  // The inner min keeps the remaining room from wrapping below zero. With a limit of 100 and 80
  // written, an entry of 20 bytes fits and one of 21 does not.
  if (record.uncompressedSize > writeLimit_ - std::min(writeLimit_, bytesWritten_))
    return ZipResult::kTooLarge;
  return ZipResult::kOk;
}

// Makes the folders ExtractLifted left out before it does anything, so a caller finds the tree it
// would have without the short way. Move does the same.
ZipResult ZipArchive::Extract(std::uint64_t index, std::string_view name) {
  MaterializeAll();
  return ExtractHere(index, name);
}

ZipResult ZipArchive::Move(std::string_view from, std::string_view to) {
  MaterializeAll();
  return MoveHere(from, to);
}

ZipResult ZipArchive::ExtractHere(std::uint64_t index, std::string_view name) {
  ZipEntry entry;
  if (ZipResult r = Describe(index, entry); r != ZipResult::kOk)
    return r;
  if (rootFd_ < 0)
    return ZipResult::kNoRoot;
  std::vector<std::string> parts;
  if (!SplitSafeName(name, parts))
    return ZipResult::kUnsafeName;
  // Has to come before the first Folder call: `parent` below is a descriptor from the cache and
  // must stay open until the file is written.
  StartOperation();
  int error = 0;

  // A folder entry whose name has no parts left, such as "./", resolves to the root and succeeds.
  if (entry.attributes & kAttrFolder)
    return Folder(parts, parts.size(), true, error) >= 0 ? ZipResult::kOk : CreateFailure(error);
  if (parts.empty())
    return ZipResult::kCannotCreate;
  const Record& record = records_[index];
  if (ZipResult r = Writable(record); r != ZipResult::kOk)
    return r;
  const int parent = Folder(parts, parts.size() - 1, true, error);
  if (parent < 0)
    return CreateFailure(error);
  const char* leaf = parts.back().c_str();
  // A file of that name is replaced; a link there is removed, never written
  // through; a folder there stays and the entry is skipped.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  Fd file(::openat(parent, leaf, flags, entry.mode));
  if (file.get() < 0 && errno == EEXIST) {
    struct stat st {};
    if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && ::unlinkat(parent, leaf, 0) == 0) {
      file = Fd(::openat(parent, leaf, flags, entry.mode));
    } else {
      // fstatat or unlinkat may have changed errno; with EEXIST put back, CreateFailure reports an
      // entry to skip and not a failing file system.
      errno = EEXIST;
    }
  }
  if (file.get() < 0)
    return CreateFailure(errno);
  return WriteFile(parent, leaf, file.release(), entry, record);
}

ZipResult ZipArchive::MoveHere(std::string_view from, std::string_view to) {
  if (rootFd_ < 0)
    return ZipResult::kNoRoot;
  std::vector<std::string> source;
  std::vector<std::string> target;
  if (!SplitSafeName(from, source) || !SplitSafeName(to, target))
    return ZipResult::kUnsafeName;
  if (source.empty() || target.empty())
    return ZipResult::kCannotCreate;
  StartOperation();
  int error = 0;
  // The parents are not created: when the target's folder does not exist, the move fails and the
  // source stays where it was.
  const int sourceParent = Folder(source, source.size() - 1, false, error);
  const int targetParent = Folder(target, target.size() - 1, false, error);
  if (sourceParent < 0 || targetParent < 0)
    return ZipResult::kCannotCreate;
  // RENAME_NOREPLACE lets whatever already has the target name win; the entry then stays at its
  // old name.
  if (::renameat2(sourceParent, source.back().c_str(), targetParent, target.back().c_str(),
                  RENAME_NOREPLACE) != 0) {
    return ZipResult::kCannotCreate;
  }
  // A folder that moved took the folders below it along: the open ones are
  // no longer where their names say.
  ForgetFolders(JoinParts(source, source.size()));
  return ZipResult::kOk;
}

// absent_ names folders that extracting under the full names would have made but the short way did
// not. This takes `key` and its parents off that list and creates the path. A failure is not
// reported.
void ZipArchive::Materialize(const std::string& key) {
  if (absent_.empty())
    return;
  std::vector<std::string> parts;
  SplitSafeName(key, parts);
  // The erase below stands left of the ||, so it runs for each prefix even when `any` is already
  // true.
  bool any = false;
  for (std::size_t i = 1; i <= parts.size(); ++i)
    any = absent_.erase(JoinParts(parts, i)) > 0 || any;
  if (any) {
    int error = 0;
    Folder(parts, parts.size(), true, error);
  }
}

void ZipArchive::MaterializeAll() {
  while (!absent_.empty()) {
    // Copied, because Materialize erases the element. It takes the key off the list even if the
    // folder cannot be made, so the loop ends.
    const std::string key = *absent_.begin();
    Materialize(key);
  }
}

// Makes the left-out folders along a path real and, with `below`, those under it, before an
// operation looks at that path or moves it.
void ZipArchive::MaterializeOnPath(const std::vector<std::string>& parts, bool below) {
  if (absent_.empty())
    return;
  for (std::size_t i = 1; i <= parts.size(); ++i) {
    const std::string key = JoinParts(parts, i);
    if (absent_.count(key) != 0)
      Materialize(key);
  }
  if (below) {
    const std::string prefix = JoinParts(parts, parts.size()) + '/';
    // Gathered first, since Materialize erases from absent_ and would invalidate the iterator.
    std::vector<std::string> under;
    for (auto it = absent_.lower_bound(prefix); it != absent_.end() && StartsWith(*it, prefix);
         ++it) {
      under.push_back(*it);
    }
    for (const std::string& key : under)
      Materialize(key);
  }
}

// Opens the folder that would hold the entry under its full name, creating parts up to the top
// folder but none inside it. For top "tool" and "tool/bin/x", "tool" is made if missing, while a
// missing "tool/bin" is only noted in absent_. The result is then -1 with `absent` set and `error`
// 0, which tells this case from a failed open.
int ZipArchive::LiftedParent(const std::vector<std::string>& parts,
                             const std::vector<std::string>& top, bool& absent, int& error) {
  absent = false;
  error = 0;
  // Only folders strictly inside the top folder are left unmade.
  const bool inTop = !top.empty() && parts.size() > top.size() &&
                     std::equal(top.begin(), top.end(), parts.begin());
  int fd = rootFd_;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string key = JoinParts(parts, i);
    if (auto found = folders_.find(key); found != folders_.end()) {
      fd = found->second;
      continue;
    }
    const bool mayBeLeft = inTop && i > top.size();
    if (absent_.count(key) != 0) {
      if (mayBeLeft) {
        // Nothing can exist below a folder that is not there, so the deeper names are noted
        // without asking the file system.
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          absent_.insert(JoinParts(parts, j));
        absent = true;
        return -1;
      }
      Materialize(key);
      if (auto found = folders_.find(key); found != folders_.end()) {
        fd = found->second;
        continue;
      }
    }
    const char* part = parts[i - 1].c_str();
    int next = ::openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      if (mayBeLeft) {
        for (std::size_t j = i; j < parts.size(); ++j)
          absent_.insert(JoinParts(parts, j));
        absent = true;
        return -1;
      }
      if (::mkdirat(fd, part, 0755) == 0 || errno == EEXIST)
        next = ::openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      error = errno;
      return -1;
    }
    folders_.emplace(std::move(key), next);
    fd = next;
  }
  return fd;
}

// Gives the result of extracting an entry under its full name and then moving it to the name
// without `top`: with top "tool/", "tool/a/b.txt" is to end at "a/b.txt". Files mostly need no
// move; folders go the long way, because making and moving them is what creates the lifted
// folders.
ZipResult ZipArchive::ExtractLifted(std::uint64_t index, std::string_view name,
                                    std::string_view top) {
  ZipEntry entry;
  if (ZipResult r = Describe(index, entry); r != ZipResult::kOk)
    return r;
  // Cut by length alone, without comparing the text: with top "tool/", "other.txt" lifts to
  // ".txt". Its last part then differs from that of the full name, which sends it the long way.
  const std::string_view lifted = name.substr(std::min(top.size(), name.size()));
  std::vector<std::string> parts;
  std::vector<std::string> target;
  std::vector<std::string> topParts;
  const bool names = SplitSafeName(name, parts) && SplitSafeName(lifted, target);
  if (names)
    SplitSafeName(top, topParts);
  // The short way: the file goes straight to where the move would take it.
  // It is taken only when the pair would plainly leave it there; every other
  // case goes the long way, which decides as it always has.
  if (names && rootFd_ >= 0 && !(entry.attributes & kAttrFolder) &&
      Writable(records_[index]) == ZipResult::kOk && !parts.empty() && !target.empty() &&
      parts.back() == target.back()) {
    StartOperation();
    // What the pair would find at the lifted name, on the way to it, and at
    // the name itself is made real first.
    MaterializeOnPath(target, false);
    if (absent_.count(JoinParts(parts, parts.size())) != 0)
      Materialize(JoinParts(parts, parts.size()));
    int error = 0;
    const char* leaf = parts.back().c_str();
    bool absent = false;
    const int parent = LiftedParent(parts, topParts, absent, error);
    struct stat st {};
    // The full name must be free, either because its folder is missing or because fstatat finds
    // nothing there. Anything already there would have to be replaced or would block the entry,
    // which ExtractHere decides.
    if (absent || (parent >= 0 && ::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                   errno == ENOENT)) {
      // Mirrors the move: the target's folder is not created, and O_EXCL refuses a taken name just
      // as RENAME_NOREPLACE does. In both cases the long way follows and leaves the file under its
      // full name.
      const int targetParent = Folder(target, target.size() - 1, false, error);
      const int file =
          targetParent < 0
              ? -1
              : ::openat(targetParent, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         entry.mode);
      if (file >= 0)
        return WriteFile(targetParent, leaf, file, entry, records_[index]);
    }
  }
  if (names) {
    // Extraction and move work on the real tree, so left-out folders on both paths have to exist
    // now. Those below the full name are included because a folder that moves takes them along.
    MaterializeOnPath(parts, true);
    MaterializeOnPath(target, false);
  } else {
    MaterializeAll();
  }
  const ZipResult extracted = ExtractHere(index, name);
  // The move's result is dropped on purpose: an entry whose lifted name is taken, or whose lifted
  // folder is missing, stays where it was extracted and unpacking goes on.
  if (!StopsUnpacking(extracted))
    MoveHere(name, lifted);
  return extracted;
}

UnpackResult unpackArchive(ZipArchive& archive, const std::filesystem::path& versionFolder,
                           const UnpackOptions& options) {
  UnpackResult result;
  if (archive.SetRoot(versionFolder) != ZipResult::kOk) {
    result.result = ZipResult::kNoRoot;
    return result;
  }
  // An archive that declares more than may be written is refused before
  // anything of it is.
  if (archive.DeclaredBytes() > options.maxBytes) {
    result.result = ZipResult::kTooLarge;
    return result;
  }
  archive.SetWriteLimit(options.maxBytes);
  archive.SetCancelFlag(options.cancel);
  const std::uint64_t count = archive.EntryCount();
  for (std::uint64_t k = 0; k < count; ++k) {
    // Looked at between entries as well as inside WriteData, so an archive of many folders or
    // empty files can be cancelled too.
    if (options.cancel != nullptr && options.cancel->load()) {
      result.result = ZipResult::kCancelled;
      return result;
    }
    if (options.onEntry)
      options.onEntry(k, count);
    ZipEntry entry;
    if (ZipResult r = archive.Describe(k, entry); r != ZipResult::kOk) {
      result.result = r;
      return result;
    }
    ZipResult extracted = ZipResult::kOk;
    // The first entry keeps its own name, which becomes the prefix to lift. The folder entry
    // "tool/" followed by "tool/run", the folder "tool/lib/" and "tool/lib/a.so" leaves "run",
    // "lib" and "lib/a.so" in the version folder, beside "tool" itself.
    if (k == 0) {
      extracted = archive.Extract(k, entry.name);
      result.top = entry.name;
    } else {
      extracted = archive.ExtractLifted(k, entry.name, result.top);
    }
    if (StopsUnpacking(extracted)) {
      result.result = extracted;
      result.failedEntry = entry.name;
      return result;
    }
  }
  return result;
}

// An archive that cannot be opened is reported before the version folder is touched.
UnpackResult unpackArchive(const std::filesystem::path& archive,
                           const std::filesystem::path& versionFolder,
                           const UnpackOptions& options) {
  ZipResult why = ZipResult::kBadArchive;
  std::unique_ptr<ZipArchive> zip = ZipArchive::Open(archive, &why);
  if (!zip) {
    UnpackResult result;
    result.result = why;
    return result;
  }
  return unpackArchive(*zip, versionFolder, options);
}

// Returns 0 or the errno value, the form removeFolderTree expects from its callback.
int DeleteFileDefault(const std::filesystem::path& file) {
  return ::unlink(file.c_str()) == 0 ? 0 : errno;
}

// Deletes depth first and stops at the first file `deleteFile` refuses, with its path and error in
// the result. A folder that cannot be opened, a missing one or a link included, returns the
// default result, and a failing rmdir is not reported; a caller that must know has to look, as the
// staging cleaner does.
RemoveResult removeFolderTree(const std::filesystem::path& folder, const DeleteFileFn& deleteFile) {
  RemoveResult result;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return result;
  // On success the stream owns fd and closedir closes it; only after a failure is it closed by
  // hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return result;
  }
  struct Item {
    std::string name;
    bool folder;
  };
  // The list is complete and the stream closed before anything is deleted, so deletions do not
  // disturb the reading and the recursion holds no descriptor per level.
  std::vector<Item> items;
  while (dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat st {};
    // A link to a folder is not followed and counts as a file: the link itself is handed to
    // deleteFile and the folder it points to is not entered.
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
