// Tool archives as downloaded: arbitrary bytes opened in memory and unpacked
// the way the Download flow does it (unpack with the top folder lifted and a
// write limit, then the top folder removed). Whatever the archive holds,
// nothing may appear outside the version folder, nothing below it may be a
// symbolic link or anything but a plain file or folder, no permission beyond
// the entry's read, write and execute bits may be set, every file left must
// have exactly the size an entry declared, and no unpacking may write more
// than the limit, however often the archive names the same data. The same
// bytes read from a file must give the same result and the same tree as
// when read from memory, and once the top folder is removed the same as
// extracting and moving entry by entry.
#include "Unpack.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <minizip/zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// No single file written by an input may grow beyond this; a write past it
// fails like a full disk.
constexpr rlim_t kMaxFileSize = 64u << 20;
// The install limit every input is unpacked with.
constexpr std::uint64_t kWriteLimit = 1u << 20;
constexpr char kMarkerText[] = "must stay alone";

fs::path g_private;
fs::path g_root;
fs::path g_outside;
// The archive as a file, for the reader that works on files; kept in a
// folder of its own so it is not mistaken for something unpacked.
fs::path g_archiveFolder;
fs::path g_archive;

void RemovePrivate() {
  std::error_code ec;
  fs::remove_all(g_private, ec);
  fs::remove_all(g_archiveFolder, ec);
}

[[noreturn]] void Fail(const char* what, const fs::path& path) {
  std::fprintf(stderr, "unzip fuzzer: %s: %s\n", what, path.c_str());
  std::abort();
}

// Only the root (when it still exists) and the untouched marker folder may
// be in the private folder.
void CheckNothingOutside() {
  for (const fs::directory_entry& e : fs::directory_iterator(g_private)) {
    const fs::path name = e.path().filename();
    if (name != g_root.filename() && name != g_outside.filename())
      Fail("created outside the root", e.path());
  }
  std::size_t count = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(g_outside)) {
    ++count;
    if (e.path().filename() != "marker" || !e.is_regular_file() ||
        fs::file_size(e.path()) != sizeof kMarkerText - 1)
      Fail("marker folder changed", e.path());
  }
  if (count != 1)
    Fail("marker folder changed", g_outside);
}

// Every item below the root is a plain file or folder, no link, with no
// set-uid, set-gid or sticky bit and writable by its owner only; a file's
// size is one an entry declared.
void CheckTree(const std::set<std::uint64_t>& declaredSizes) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(g_root, ec)))
    return;
  for (auto it = fs::recursive_directory_iterator(g_root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0)
      Fail("cannot lstat", it->path());
    if (S_ISLNK(st.st_mode))
      Fail("symbolic link", it->path());
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      Fail("neither file nor folder", it->path());
    if (st.st_mode & (S_ISUID | S_ISGID | S_ISVTX))
      Fail("set-uid, set-gid or sticky bit", it->path());
    if (st.st_mode & (S_IWGRP | S_IWOTH))
      Fail("writable by others", it->path());
    if (S_ISREG(st.st_mode)) {
      if (st.st_nlink != 1)
        Fail("hard link", it->path());
      if (declaredSizes.count(static_cast<std::uint64_t>(st.st_size)) == 0)
        Fail("file size no entry declared", it->path());
    }
  }
}

// The bytes of all files below the root.
std::uint64_t TreeBytes() {
  std::uint64_t total = 0;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(g_root, ec)))
    return total;
  for (auto it = fs::recursive_directory_iterator(g_root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_regular_file())
      total += it->file_size();
  }
  return total;
}

// What was unpacked: per path below the root its kind, permission bits,
// size and CRC-32.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> items;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(g_root, ec)))
    return items;
  for (auto it = fs::recursive_directory_iterator(g_root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    char line[64];
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                              static_cast<uInt>(content.size()));
      std::snprintf(line, sizeof line, "file %o %zu %08lx", st.st_mode & 07777, content.size(),
                    crc);
    } else {
      std::snprintf(line, sizeof line, "other %o", st.st_mode);
    }
    items[fs::relative(it->path(), g_root).string()] = line;
  }
  return items;
}

void WriteArchive(std::string_view bytes) {
  std::ofstream out(g_archive, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush())
    Fail("cannot write", g_archive);
}

void EmptyRoot() {
  std::error_code ec;
  fs::remove_all(g_root, ec);
  if (ec)
    Fail("cannot empty the root", g_root);
  fs::create_directory(g_root);
}

// The Download flow's clean-up after an unpacking: the top folder goes
// (after a failure everything goes, the top folder with it).
void RemoveTop(const toolharbor::UnpackResult& result) {
  std::vector<std::string> parts;
  if (toolharbor::SplitSafeName(result.top, parts)) {
    fs::path topFolder = g_root;
    for (const std::string& part : parts)
      topFolder /= part;
    toolharbor::removeFolderTree(topFolder);
  }
}

// The unpacking as its two documented steps per entry, extraction under the
// entry's name and a move to the lifted name, each with every folder opened
// afresh; the unpacker's short ways must come to the same.
toolharbor::UnpackResult UnpackStepByStep(std::string_view bytes) {
  toolharbor::UnpackResult result;
  std::unique_ptr<toolharbor::ZipArchive> zip = toolharbor::ZipArchive::OpenMemory(bytes);
  if (zip->DeclaredBytes() > kWriteLimit) {
    result.result = toolharbor::ZipResult::kTooLarge;
    return result;
  }
  zip->SetWriteLimit(kWriteLimit);
  for (std::uint64_t k = 0; k < zip->EntryCount(); ++k) {
    toolharbor::ZipEntry entry;
    zip->Describe(k, entry);
    zip->SetRoot(g_root);
    const toolharbor::ZipResult extracted = zip->Extract(k, entry.name);
    if (k == 0)
      result.top = entry.name;
    if (extracted != toolharbor::ZipResult::kOk &&
        extracted != toolharbor::ZipResult::kUnsafeName &&
        extracted != toolharbor::ZipResult::kCannotCreate) {
      result.result = extracted;
      result.failedEntry = entry.name;
      return result;
    }
    if (k > 0) {
      zip->SetRoot(g_root);
      zip->Move(entry.name, entry.name.substr(std::min(result.top.size(), entry.name.size())));
    }
  }
  return result;
}

// ---- Samples ----------------------------------------------------------------

struct SampleEntry {
  std::string name;
  std::string data;
  unsigned long versionMadeBy = 0;  // high byte: host (0 MS-DOS, 3 Unix)
  unsigned long external = 0;
  int method = Z_DEFLATED;
};

constexpr unsigned long kUnix = 3ul << 8 | 20;
constexpr unsigned long kDos = 20;

unsigned long UnixFile(unsigned mode) {
  return static_cast<unsigned long>(mode) << 16;
}

void WriteSampleZip(const fs::path& file, const std::vector<SampleEntry>& entries) {
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr)
    Fail("cannot create", file);
  for (const SampleEntry& e : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2024;
    info.tmz_date.tm_mon = 4;
    info.tmz_date.tm_mday = 17;
    info.tmz_date.tm_hour = 9;
    info.external_fa = e.external;
    const int level = e.method == 0 ? 0 : Z_DEFAULT_COMPRESSION;
    if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                e.method, level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                e.versionMadeBy, 0, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      Fail("cannot add an entry to", file);
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK)
    Fail("cannot close", file);
}

std::string Le(std::uint64_t value, int width) {
  std::string out(static_cast<std::size_t>(width), '\0');
  for (int i = 0; i < width; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return out;
}

// One deflated block of zeros named by eight central records: the shape of
// a zip bomb, which the reader must refuse.
void WriteBomb(const fs::path& file) {
  const fs::path one = file.string() + ".one";
  WriteSampleZip(one, {{"tool/z0.bin", std::string(200000, '\0'), kDos}});
  std::ifstream in(one, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(one);
  const std::size_t end = bytes.size() - 22;
  const std::size_t central = bytes.find("PK\x01\x02");
  if (bytes.compare(end, 4, "PK\x05\x06") != 0 || central == std::string::npos)
    Fail("unexpected sample layout", file);
  std::string directory;
  for (char k = '0'; k < '8'; ++k) {
    std::string record = bytes.substr(central, end - central);
    record[46 + 6] = k;
    directory += record;
  }
  std::ofstream(file, std::ios::binary)
      << bytes.substr(0, central) << directory << "PK\x05\x06" << Le(0, 4) << Le(8, 2) << Le(8, 2)
      << Le(directory.size(), 4) << Le(central, 4) << Le(0, 2);
}

void WriteCorpus(const fs::path& folder) {
  const std::string text = "tool data\n";
  const unsigned long folderDos = 16;
  const unsigned long folderUnix = UnixFile(040755) | 16;
  struct Sample {
    const char* file;
    std::vector<SampleEntry> entries;
  };
  const std::vector<Sample> samples = {
      {"traversal",
       {{"tool/", "", kDos, folderDos},
        {"../x", text, kDos},
        {"a/../../x", text, kDos},
        {"tool/../../../x", text, kDos}}},
      {"backslashes",
       {{"tool\\", "", kDos, folderDos},
        {"..\\x", text, kDos},
        {"a\\b", text, kDos},
        {"tool\\sub\\..\\..\\..\\y", text, kDos}}},
      {"drive-letters", {{"C:\\x", text, kDos}, {"C:x", text, kDos}, {"tool/d:/y", text, kDos}}},
      {"absolute", {{"/tmp/x", text, kUnix, UnixFile(0100644)}, {"\\\\server\\x", text, kDos}}},
      {"symlink",
       {{"tool/", "", kUnix, folderUnix},
        {"tool/link", "../../outside/marker", kUnix, UnixFile(0120777)},
        {"tool/link/through", text, kUnix, UnixFile(0100644)}}},
      {"setuid",
       {{"tool/", "", kUnix, UnixFile(041777) | 16},
        {"tool/run", text, kUnix, UnixFile(0106777)},
        {"tool/sticky", text, kUnix, UnixFile(0101777)}}},
      {"duplicates",
       {{"tool/", "", kDos, folderDos},
        {"tool/a.txt", text, kDos},
        {"tool/a.txt", "second copy, longer", kDos},
        {"tool/a.txt", "", kDos, 1}}},
      {"file-and-folder",
       {{"tool/", "", kDos, folderDos},
        {"tool/x", text, kDos},
        {"tool/x/", "", kDos, folderDos},
        {"tool/y/", "", kDos, folderDos},
        {"tool/y", text, kDos}}},
      {"stored-and-deflated",
       {{"tool/", "", kUnix, folderUnix},
        {"tool/stored.bin", std::string(300, 'S'), kUnix, UnixFile(0100755), 0},
        {"tool/deflated.bin", std::string(3000, 'D'), kUnix, UnixFile(0100444)},
        {"tool/empty", "", kUnix, UnixFile(0100644)}}},
      {"not-a-plain-top", {{"..", "", kDos, folderDos}, {"x/y", text, kDos}, {":", text, kDos}}},
  };
  for (const Sample& sample : samples)
    WriteSampleZip(folder / (std::string("made-") + sample.file + ".zip"), sample.entries);
  WriteBomb(folder / "made-bomb.zip");
  std::printf("wrote %zu archives to %s\n", samples.size() + 1, folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* samples = std::getenv("FQ_FUZZ_CORPUS"); samples != nullptr) {
    WriteCorpus(samples);
    std::exit(0);
  }
  char folder[] = "/dev/shm/fuzz-unzip-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_private = folder;
  g_root = g_private / "root";
  g_outside = g_private / "outside";
  char archiveFolder[] = "/dev/shm/fuzz-unzip-archive-XXXXXX";
  if (::mkdtemp(archiveFolder) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_archiveFolder = archiveFolder;
  g_archive = g_archiveFolder / "tool.zip";
  std::atexit(RemovePrivate);
  fs::create_directory(g_root);
  fs::create_directory(g_outside);
  std::ofstream(g_outside / "marker") << kMarkerText;

  // Modes as stored, not as this process's umask would trim them.
  ::umask(0);
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{kMaxFileSize, kMaxFileSize};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  toolharbor::ZipResult refusal = toolharbor::ZipResult::kOk;
  std::unique_ptr<toolharbor::ZipArchive> zip = toolharbor::ZipArchive::OpenMemory(bytes, &refusal);
  WriteArchive(bytes);
  if (!zip) {
    // The file reader refuses it for the same reason.
    toolharbor::ZipResult fileRefusal = toolharbor::ZipResult::kOk;
    if (toolharbor::ZipArchive::Open(g_archive, &fileRefusal) || fileRefusal != refusal)
      Fail("the file reader judged the archive otherwise", g_archive);
    return 0;
  }

  // Sizes from a second, separate reading, so the unpacking starts from a
  // freshly opened archive as in the Download flow.
  std::set<std::uint64_t> declaredSizes;
  std::unique_ptr<toolharbor::ZipArchive> listing = toolharbor::ZipArchive::OpenMemory(bytes);
  for (std::uint64_t k = 0; k < listing->EntryCount(); ++k) {
    toolharbor::ZipEntry entry;
    if (listing->Describe(k, entry) != toolharbor::ZipResult::kOk)
      Fail("an entry of an accepted archive cannot be described", g_archive);
    declaredSizes.insert(entry.uncompressedSize);
  }
  const std::uint64_t declared = listing->DeclaredBytes();
  listing.reset();

  toolharbor::UnpackOptions options;
  options.maxBytes = kWriteLimit;
  const toolharbor::UnpackResult result = toolharbor::unpackArchive(*zip, g_root, options);
  if (zip->BytesWritten() > kWriteLimit || TreeBytes() > kWriteLimit)
    Fail("wrote more than the limit", g_root);
  if (declared > kWriteLimit &&
      (result.result != toolharbor::ZipResult::kTooLarge || zip->BytesWritten() != 0)) {
    Fail("an archive declaring more than the limit was not refused at once", g_root);
  }
  zip.reset();
  CheckNothingOutside();
  CheckTree(declaredSizes);
  const std::map<std::string, std::string> fromMemory = Snapshot();

  // The Download flow's clean-up: the top folder goes, the lifted content
  // stays.
  RemoveTop(result);
  CheckNothingOutside();
  CheckTree(declaredSizes);
  const std::map<std::string, std::string> lifted = Snapshot();
  EmptyRoot();

  // The same archive read from a file unpacks to the very same tree.
  const toolharbor::UnpackResult fromFile = toolharbor::unpackArchive(g_archive, g_root, options);
  if (fromFile.result != result.result || fromFile.top != result.top)
    Fail("the file reader gave another result", g_archive);
  CheckNothingOutside();
  CheckTree(declaredSizes);
  if (Snapshot() != fromMemory)
    Fail("the file reader unpacked another tree", g_archive);
  EmptyRoot();

  const toolharbor::UnpackResult stepByStep = UnpackStepByStep(bytes);
  if (stepByStep.result != result.result || stepByStep.top != result.top ||
      stepByStep.failedEntry != result.failedEntry) {
    Fail("extracting and moving entry by entry gave another result", g_archive);
  }
  RemoveTop(stepByStep);
  if (Snapshot() != lifted)
    Fail("extracting and moving entry by entry left another tree", g_archive);
  EmptyRoot();
  return 0;
}
