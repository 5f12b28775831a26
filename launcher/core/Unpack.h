// Unpacking of tool archives (zip) into a version folder.
//
// Entry names from an archive are untrusted. Whatever an archive holds, this
// layer writes only below the extraction root: names are cleaned, "\" and "/"
// are both separators, names with NUL bytes, drive letters or ".." parts are
// refused, every folder level is opened without following symbolic links,
// and no symbolic link is ever created (a link entry becomes a plain file
// holding the link text, without execute bits).
//
// The archive's records are read and checked once, when it is opened: the
// end record (classic or zip64), every central-directory record and every
// local header. An archive is refused when a record is damaged or
// inconsistent, or when the bytes of one entry (local header, data and data
// descriptor) overlap another entry's or the central directory, the shape of
// a zip bomb that names the same data many times.
//
// Extraction writes at most the declared size of each entry and at most a
// write limit over all entries; an entry whose data do not inflate to
// exactly the declared size with the declared CRC-32 is removed again and
// reported. Each entry's data are read once, straight from the archive,
// inflated into a large buffer, checked with one CRC-32 over the output and
// written in large pieces; the folders opened stay open for later entries.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor {

struct ZipSource;

// Result codes of the archive operations.
enum class ZipResult {
  kOk = 0,
  kBadIndex,
  kBadArchive,    // not a zip archive, or damaged or inconsistent records
  kOverlap,       // entries overlap each other or the central directory
  kUnsafeName,    // a name that must never reach the disk
  kCannotCreate,  // the archive's own entries leave no place for this one
  kBadData,       // data that do not give the declared size and CRC-32
  kUnsupported,   // encrypted, or a method other than stored or deflated
  kTooLarge,      // more than the write limit
  kWriteFailed,   // the file system refused a file or its data
  kCancelled,
  kNoRoot,
};

// A short English text for a result, for status lines and the CLI.
const char* ZipResultText(ZipResult result);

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
  // (never set-uid, set-gid or sticky) of a file entry made on a Unix host.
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

// An open, checked zip archive with its extraction root. Not thread-safe.
// Folders below the root stay open from one extraction to the next, so
// while an archive is in use only it may change the tree below its root.
class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens and checks an archive file; null when it cannot be read or is
  // refused, with the reason in `why` when given.
  static std::unique_ptr<ZipArchive> Open(const std::filesystem::path& file,
                                          ZipResult* why = nullptr);
  // The same for an archive held in memory; the bytes must outlive it.
  static std::unique_ptr<ZipArchive> OpenMemory(std::string_view bytes, ZipResult* why = nullptr);

  std::uint64_t EntryCount() const;
  // The uncompressed sizes of all entries added up (saturating): the most
  // that unpacking the whole archive can write.
  std::uint64_t DeclaredBytes() const { return declaredBytes_; }

  // The folder every extraction goes below. It is opened once, here, and all
  // later work is relative to that open folder.
  ZipResult SetRoot(const std::filesystem::path& folder);
  // How many bytes of data all later extractions together may write; an
  // entry that would pass it is refused before anything of it is written.
  void SetWriteLimit(std::uint64_t bytes) { writeLimit_ = bytes; }
  std::uint64_t BytesWritten() const { return bytesWritten_; }
  // Extraction stops with kCancelled soon after `*cancel` becomes true.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  ZipResult Describe(std::uint64_t index, ZipEntry& entry);
  // Extracts entry `index` to `name`, a path below the root.
  ZipResult Extract(std::uint64_t index, std::string_view name);
  // Renames `from` to `to` (both below the root); fails when `to` exists.
  ZipResult Move(std::string_view from, std::string_view to);
  // Extract(index, name) followed by Move(name, lifted), where `lifted` is
  // `name` cut by the length of `top`, the first entry's name; returns the
  // extraction's result. When the pair would plainly leave the file at
  // `lifted` (nothing at `name`, `lifted`'s folder there, nothing at
  // `lifted`), it is written there right away. Folders inside the top folder
  // that the pair would make and leave empty are not made until a later
  // call could see them: the top folder is for removing once the unpacking
  // is done.
  ZipResult ExtractLifted(std::uint64_t index, std::string_view name, std::string_view top);

 private:
  struct Record;
  explicit ZipArchive(std::unique_ptr<ZipSource> source);
  static std::unique_ptr<ZipArchive> Check(std::unique_ptr<ZipSource> source, ZipResult* why);
  ZipResult ReadDirectory();
  // `count` bytes (at most the read-ahead size) of the archive at
  // `offset`, from memory or from a window of the file read ahead; null
  // when they are not all there. Valid until the next call.
  const unsigned char* Bytes(std::uint64_t offset, std::size_t count);
  // The open folder `parts[0..count)` below the root, made when `create`
  // asks for it and kept open for later entries; the archive owns it. -1
  // with `error` set when it cannot be had.
  int Folder(const std::vector<std::string>& parts, std::size_t count, bool create, int& error);
  // Closes the open folder `key` (parts joined with "/") and those below it.
  void ForgetFolders(std::string_view key);
  void CloseFolders();
  // Called first by each operation that opens folders: closes them all once
  // there are too many, never while an operation holds one.
  void StartOperation();
  // kOk, or why the record's data may not be written at all.
  ZipResult Writable(const Record& record) const;
  // Writes the entry's data into `file`, just made as `leaf` of `parent`,
  // and closes it; removes it again on failure.
  ZipResult WriteFile(int parent, const char* leaf, int file, const ZipEntry& entry,
                      const Record& record);
  ZipResult WriteData(int fd, const Record& record);
  ZipResult ExtractHere(std::uint64_t index, std::string_view name);
  ZipResult MoveHere(std::string_view from, std::string_view to);
  // The parent folder of `parts` made as an extraction makes it, except
  // that folders missing strictly inside the top folder `top` are noted as
  // left unmade; then `absent` is set and -1 returned. -1 with `error` set
  // when the folder cannot be had.
  int LiftedParent(const std::vector<std::string>& parts, const std::vector<std::string>& top,
                   bool& absent, int& error);
  // Makes the unmade folder `key` and its unmade parents.
  void Materialize(const std::string& key);
  void MaterializeAll();
  // Makes the unmade folders on the path `parts` (and, when `below`, those
  // inside it).
  void MaterializeOnPath(const std::vector<std::string>& parts, bool below);
  bool Cancelled() const;

  std::unique_ptr<ZipSource> source_;
  std::vector<unsigned char> directory_;  // the central directory's bytes
  std::vector<Record> records_;
  std::uint64_t declaredBytes_ = 0;
  bool described_ = false;
  ZipEntry last_;
  int rootFd_ = -1;
  // Folders below the root opened so far, by their parts joined with "/".
  std::map<std::string, int> folders_;
  // Folders inside the top folder that extracting and moving would have
  // made and left empty, not made (yet), by their parts joined with "/".
  std::set<std::string> absent_;
  std::uint64_t writeLimit_ = UINT64_MAX;
  std::uint64_t bytesWritten_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  std::vector<unsigned char> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowSize_ = 0;
  std::vector<unsigned char> output_;
};

struct UnpackOptions {
  // The most bytes of data the whole unpacking may write.
  std::uint64_t maxBytes = UINT64_MAX;
  const std::atomic<bool>* cancel = nullptr;
  // Called before each entry with its index and the entry count.
  std::function<void(std::uint64_t index, std::uint64_t count)> onEntry;
};

struct UnpackResult {
  // kOk, or what stopped the unpacking: damaged or unsupported data, the
  // write limit, a file system failure, a cancel.
  ZipResult result = ZipResult::kOk;
  // The cleaned name of the first entry, empty when there is none.
  std::string top;
  // The entry that stopped the unpacking.
  std::string failedEntry;
  bool ok() const { return result == ZipResult::kOk; }
};

// Unpacks `archive` into `versionFolder`, lifting the content of the
// archive's top folder (its first entry) into the version folder: each
// later entry is extracted under its name and then moved to its name cut by
// the top name's length. What is left inside the top folder is for the
// caller to remove (folders that would be left there empty may be missing). Entries whose names are
// refused, and moves that fail, are skipped as the lifting rules expect. Whatever else goes wrong
// stops the unpacking at once: the caller removes what was written.
UnpackResult unpackArchive(ZipArchive& archive, const std::filesystem::path& versionFolder,
                           const UnpackOptions& options = {});
// The same for an archive file; an archive that cannot be opened or is
// refused gives its reason and an empty top name.
UnpackResult unpackArchive(const std::filesystem::path& archive,
                           const std::filesystem::path& versionFolder,
                           const UnpackOptions& options = {});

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
