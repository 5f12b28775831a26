// Unpacking of tool archives (zip) into a version folder.
//
// Entry names from an archive are untrusted. Whatever an archive holds, this
// layer writes only below the extraction root: names are cleaned, "\" and "/"
// are both separators, names with NUL bytes, drive letters or ".." parts are
// refused, every folder level is opened without following symbolic links,
// and no symbolic link is ever created (a link entry becomes a plain file
// holding the link text). An entry whose data do not inflate to exactly the
// declared size with the declared CRC-32 is removed again.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor {

struct ZipSource;

// Result codes of the archive operations.
enum class ZipResult {
  kOk = 0,
  kBadIndex,
  kBadArchive,
  kUnsafeName,
  kCannotCreate,
  kBadData,
  kNoRoot,
};

// Attribute bits of an entry, in the classic MS-DOS layout.
inline constexpr unsigned kAttrReadOnly = 1;
inline constexpr unsigned kAttrHidden = 2;
inline constexpr unsigned kAttrSystem = 4;
inline constexpr unsigned kAttrFolder = 16;
inline constexpr unsigned kAttrArchive = 32;

// One archive entry as the unpacking layer describes it.
struct ZipEntry {
  std::uint64_t index = 0;
  std::string name;  // UTF-8, cleaned by CleanEntryName
  unsigned attributes = 0;
  // Permission bits restored on Linux: 0644 or 0444, plus the execute bits
  // (never set-uid, set-gid or sticky) of an entry made on a Unix host.
  unsigned mode = 0644;
  bool unixSymlink = false;  // extracted as a plain file holding the link text
  std::time_t accessTime = 0;
  std::time_t creationTime = 0;
  std::time_t writeTime = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
};

// The cleaning rules for a stored entry name, applied again and again until
// none applies: a drive prefix ("X:") goes, one leading separator goes,
// everything up to the first "\..\", "\../", "/../" or "/..\" goes, a leading
// "..\" or "../" goes, and ".." alone becomes empty.
std::string CleanEntryName(std::string_view name);

// Decodes a stored name as UTF-8: invalid sequences become U+FFFD, a sequence
// cut at the end of the stored bytes is dropped.
std::string DecodeEntryName(std::string_view stored);

// Splits a cleaned name into its folder parts ("\" and "/" both separate;
// empty and "." parts are dropped). Returns false, leaving `parts` empty, for
// a name that must never reach the disk: a NUL byte, a ".." part, or a part
// with ":" (a drive letter or stream name anywhere).
bool SplitSafeName(std::string_view name, std::vector<std::string>& parts);

// An open zip archive with its extraction root. Not thread-safe.
class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens an archive file; null when it cannot be opened or is not a zip.
  static std::unique_ptr<ZipArchive> Open(const std::filesystem::path& file);
  // Opens an archive held in memory; the bytes must outlive the archive.
  static std::unique_ptr<ZipArchive> OpenMemory(std::string_view bytes);

  // The folder every extraction goes below. It is opened once, here, and all
  // later work is relative to that open folder.
  ZipResult SetRoot(const std::filesystem::path& folder);
  // The count the archive declares, lowered to the entries really there as
  // soon as walking the central directory finds fewer.
  std::uint64_t EntryCount() const { return entryCount_; }
  ZipResult Describe(std::uint64_t index, ZipEntry& entry);
  // Extracts entry `index` to `name`, a path below the root.
  ZipResult Extract(std::uint64_t index, std::string_view name);
  // Renames `from` to `to` (both below the root); fails when `to` exists.
  ZipResult Move(std::string_view from, std::string_view to);

 private:
  ZipArchive(void* handle, std::unique_ptr<ZipSource> source);
  ZipResult GoTo(std::uint64_t index);
  ZipResult WriteData(int fd, const ZipEntry& entry);

  void* handle_ = nullptr;
  std::unique_ptr<ZipSource> source_;
  std::uint64_t entryCount_ = 0;
  std::uint64_t position_ = 0;  // index of minizip's current entry
  bool described_ = false;
  ZipEntry last_;
  int rootFd_ = -1;
  std::vector<unsigned char> buffer_;
};

// Unpacks `archive` into `versionFolder`, lifting the content of the
// archive's top folder (its first entry) into the version folder. Returns
// the top name: the cleaned name of the first entry, empty when the archive
// cannot be opened or holds no entries. Entries that cannot be unpacked or
// moved are skipped.
std::string unpackArchive(const std::filesystem::path& archive,
                          const std::filesystem::path& versionFolder);
std::string unpackArchive(ZipArchive& archive, const std::filesystem::path& versionFolder);

// Deletes one file; returns 0 or an errno value. Replaceable so that a test
// can stage a file that cannot be deleted.
using DeleteFileFn = std::function<int(const std::filesystem::path&)>;
int DeleteFileDefault(const std::filesystem::path& file);

// Outcome of removeFolderTree: ok, or the file that could not be deleted.
struct RemoveResult {
  bool ok = true;
  std::filesystem::path failedFile;
  int error = 0;
};

// Deletes a folder with everything in it, depth first. Symbolic links are
// deleted, never followed. The first file that cannot be deleted stops the
// whole removal; a folder that cannot be removed is passed over.
RemoveResult removeFolderTree(const std::filesystem::path& folder,
                              const DeleteFileFn& deleteFile = DeleteFileDefault);

// "<file>: <system error text>", the usual form of a file error here.
std::string FileErrorText(const std::filesystem::path& file, int error);

}  // namespace toolharbor
