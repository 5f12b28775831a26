/*
 * Finds the version record embedded in a 64-bit little-endian ELF file by reading the file
 * piecewise, without loading it as code. ReadVersionInfo opens the file and admits only regular
 * ones, ReadVersionNote goes from the ELF header through the section table and its names to the
 * note section, and ParseNotes picks the record out of that section's bytes. Offsets and sizes
 * found in the file are checked against its length before they are used, and a malformed structure
 * gives EBADMSG. The caller's result is assigned only once the whole read has succeeded.
 */
#include "VersionInfo.h"

#include "VersionNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the reader takes ELF fields as stored");

namespace platform {
namespace {

// Bounds that keep a damaged file from asking for absurd amounts of memory.
constexpr std::uint64_t kMaxSections = 1u << 20;
constexpr std::uint64_t kMaxNamesSize = 64u << 20;
constexpr std::uint64_t kMaxNoteSectionSize = 1u << 20;

constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
constexpr std::uint32_t kSectionNoBits = 8;  // SHT_NOBITS: no bytes in the file

// Only the fields the search needs; link is used for section 0 alone, where it can hold the index
// of the name table.
struct SectionHeader {
  std::uint32_t name;
  std::uint32_t type;
  std::uint32_t link;
  std::uint64_t offset;
  std::uint64_t size;
};

// Copies the bytes because a field may be unaligned in the buffer, where a cast pointer would be
// undefined behaviour. The caller must ensure that offset + sizeof(T) lies within the buffer.
template <typename T>
T Field(const unsigned char* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// Owns the descriptor and closes it on destruction; a copy would close it twice.
class FileReader {
 public:
  explicit FileReader(int fd) : fd_(fd) {}
  ~FileReader() { ::close(fd_); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // 0, EBADMSG when the file ends early, or the errno of the read.
  int ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
      // pread may deliver fewer bytes than asked, so the loop continues at the advanced offset
      // until size reaches 0.
      const ssize_t got = ::pread(fd_, out, size, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      if (got == 0)
        return EBADMSG;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      size -= static_cast<std::size_t>(got);
    }
    return 0;
  }

  int ReadSectionHeader(std::uint64_t offset, SectionHeader& header) const {
    unsigned char raw[kSectionHeaderSize];
    if (int rc = ReadAt(offset, raw, sizeof raw))
      return rc;
    header.name = Field<std::uint32_t>(raw, 0);
    header.type = Field<std::uint32_t>(raw, 4);
    header.offset = Field<std::uint64_t>(raw, 24);
    header.size = Field<std::uint64_t>(raw, 32);
    header.link = Field<std::uint32_t>(raw, 40);
    return 0;
  }

 private:
  int fd_;
};

// Subtracting after the first test cannot wrap, whereas offset + size could: with a file of 100
// bytes, offset 2^64 - 8 and size 16 would add up to 8 and seem to fit.
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// Finds the version note among the notes of `section`.
int ParseNotes(const std::vector<unsigned char>& section, VersionInfo& out) {
  std::size_t pos = 0;
  // A note header is three 32-bit words, 12 bytes. pos never passes section.size(), which keeps
  // this unsigned subtraction from wrapping.
  while (section.size() - pos >= 12) {
    const std::uint32_t nameSize = Field<std::uint32_t>(section.data(), pos);
    const std::uint32_t descSize = Field<std::uint32_t>(section.data(), pos + 4);
    const std::uint32_t type = Field<std::uint32_t>(section.data(), pos + 8);
    // Rounds up to a multiple of 4, so a 3-byte name takes 4 bytes. The sum is made in 64 bits
    // because 0xFFFFFFFE would round to 0 in 32 bits and pass the bounds test.
    const std::uint64_t namePadded = (static_cast<std::uint64_t>(nameSize) + 3) & ~3ull;
    const std::uint64_t descPadded = (static_cast<std::uint64_t>(descSize) + 3) & ~3ull;
    const std::size_t namePos = pos + 12;
    if (namePadded > section.size() - namePos)
      return EBADMSG;
    const std::size_t descPos = namePos + static_cast<std::size_t>(namePadded);
    // Only the unpadded descriptor has to fit, so the last note may lack its trailing padding; the
    // walk then ends at the padded test below.
    if (descSize > section.size() - descPos)
      return EBADMSG;
    const std::string_view name(reinterpret_cast<const char*>(section.data() + namePos), nameSize);
    // The compared name includes its NUL, so nameSize must be exactly 3. Once a note matches, a
    // bad record in it ends the search with EBADMSG.
    if (type == kVersionNoteType && name == std::string_view(kVersionNoteName, 3)) {
      if (descSize != sizeof(VersionNoteData))
        return EBADMSG;
      VersionNoteData data;
      std::memcpy(&data, section.data() + descPos, sizeof data);
      if (data.magic != kVersionNoteMagic || data.size != sizeof(VersionNoteData))
        return EBADMSG;
      // Both texts need a NUL within their 260 bytes, or the string assignments below would read
      // past the arrays.
      const void* productEnd = std::memchr(data.productVersion, 0, kVersionTextSize);
      const void* companyEnd = std::memchr(data.companyName, 0, kVersionTextSize);
      if (productEnd == nullptr || companyEnd == nullptr)
        return EBADMSG;
      for (std::size_t i = 0; i < 4; ++i)
        out.numbers[i] = data.numbers[i];
      out.productVersion = data.productVersion;
      out.companyName = data.companyName;
      return 0;
    }
    if (descPadded > section.size() - descPos)
      break;
    pos = descPos + static_cast<std::size_t>(descPadded);
  }
  return EBADMSG;
}

int ReadVersionNote(const FileReader& file, std::uint64_t fileSize, VersionInfo& out) {
  unsigned char elf[kElfHeaderSize];
  if (int rc = file.ReadAt(0, elf, sizeof elf))
    return rc;
  if (std::memcmp(elf,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      elf[4] != 2 /* ELFCLASS64 */ || elf[5] != 1 /* ELFDATA2LSB */)
    return EBADMSG;
  // Section table offset, entry size, entry count and name table index, at their fixed places in
  // the 64-bit ELF header.
  const std::uint64_t sectionsAt = Field<std::uint64_t>(elf, 0x28);
  const std::uint16_t entrySize = Field<std::uint16_t>(elf, 0x3A);
  std::uint64_t count = Field<std::uint16_t>(elf, 0x3C);
  std::uint32_t namesIndex = Field<std::uint16_t>(elf, 0x3E);
  // Entries larger than 64 bytes are accepted: entrySize is the stride, and only the first 64
  // bytes of each are read.
  if (sectionsAt == 0 || entrySize < kSectionHeaderSize)
    return EBADMSG;
  if (!Fits(sectionsAt, entrySize, fileSize))
    return EBADMSG;

  // Large section tables keep their real count and name index in section 0.
  SectionHeader first;
  if (int rc = file.ReadSectionHeader(sectionsAt, first))
    return rc;
  if (count == 0) {
    count = first.size;
  }
  if (namesIndex == 0xFFFF)
    namesIndex = first.link;
  // Bounding count first keeps count * entrySize below 2^36, so the product cannot overflow;
  // namesIndex < count makes the indexing below valid.
  if (count == 0 || count > kMaxSections || namesIndex >= count)
    return EBADMSG;
  if (!Fits(sectionsAt, count * entrySize, fileSize))
    return EBADMSG;

  std::vector<SectionHeader> sections(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (int rc = file.ReadSectionHeader(sectionsAt + i * entrySize, sections[i]))
      return rc;
  }
  const SectionHeader& namesSection = sections[namesIndex];
  if (namesSection.type == kSectionNoBits || namesSection.size > kMaxNamesSize ||
      !Fits(namesSection.offset, namesSection.size, fileSize))
    return EBADMSG;
  std::vector<char> names(static_cast<std::size_t>(namesSection.size));
  if (int rc = file.ReadAt(namesSection.offset, names.data(), names.size()))
    return rc;

  const std::string_view wanted(kVersionNoteSection);
  // A section's name is an offset into the name table. One that starts outside the table or has no
  // NUL before its end is skipped, while the first section with the wanted name decides the
  // result.
  for (const SectionHeader& section : sections) {
    if (section.name >= names.size())
      continue;
    const char* name = names.data() + section.name;
    const std::size_t room = names.size() - section.name;
    const std::size_t length = strnlen(name, room);
    if (length == room || std::string_view(name, length) != wanted)
      continue;
    if (section.type == kSectionNoBits || section.size > kMaxNoteSectionSize ||
        !Fits(section.offset, section.size, fileSize))
      return EBADMSG;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(section.size));
    if (int rc = file.ReadAt(section.offset, bytes.data(), bytes.size()))
      return rc;
    return ParseNotes(bytes, out);
  }
  return EBADMSG;
}

}  // namespace

int ReadVersionInfo(const std::filesystem::path& file, VersionInfo& out) {
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return errno;
  // From here the reader closes fd on every return, after the returned errno value has been taken.
  FileReader reader(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0)
    return errno;
  if (S_ISDIR(status.st_mode))
    return EISDIR;
  if (!S_ISREG(status.st_mode))
    return EBADMSG;
  VersionInfo info;
  // The limits still permit large buffers, so a failed allocation is turned into an error code
  // here.
  try {
    const int rc = ReadVersionNote(reader, static_cast<std::uint64_t>(status.st_size), info);
    if (rc != 0)
      return rc;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
  out = std::move(info);
  return 0;
}

std::filesystem::path CurrentExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return {};
  return path;
}

}  // namespace platform
