/*
 * Checks ReplaceFile on the real file system: it returns 0 with the new content in place, or an
 * errno value with the old content untouched. Content comes as bytes, as text, or from a writer
 * that fills a FileSink and returns its own error code. The tests work in a TempDir, and most list
 * the folder with Names at the end, so that a temporary file left behind fails them. Others cover
 * modes, symbolic links and folders with restricted permissions.
 */
#include "ReplaceFile.h"

#include "FileSizeLimit.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

using fqtest::ReadFile;
using fqtest::WriteFile;

namespace fs = std::filesystem;

// Permission bits with the file type masked off. stat follows symbolic links, so a link gives the
// mode of its target.
unsigned Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Every name in `folder`, hidden ones included, so a temporary file left
// behind shows.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the umask for a scope and puts the old one back. The umask belongs to the whole process, so
// a changed one left behind would alter the modes of files made by later tests.
class UmaskScope {
 public:
  // umask returns the mask it replaces, which is the only portable way to learn it.
  explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskScope() { ::umask(saved_); }

 private:
  mode_t saved_;
};

TEST(ReplaceFile, WritesANewFileAndReplacesItWhole) {
  fqtest::TempDir dir;
  const fs::path file = dir / "out.bin";
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, '\n', 0};
  ASSERT_EQ(ReplaceFile(file, bytes), 0);
  // The length is given because the content begins with a NUL, where a plain literal would end.
  EXPECT_EQ(ReadFile(file), std::string("\0\1\2\xFF\n\0", 6));

  ASSERT_EQ(ReplaceFile(file, std::string_view("shorter")), 0);
  EXPECT_EQ(ReadFile(file), "shorter");
  // Empty content is valid: the file stays and becomes empty.
  ASSERT_EQ(ReplaceFile(file, std::string_view()), 0);
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(ReplaceFile, StreamsWhatTheWriterWritesInPieces) {
  fqtest::TempDir dir;
  const fs::path file = dir / "big.bin";
  WriteFile(file, "old");
  std::string expected;
  const int result = ReplaceFile(file, [&expected](FileSink& sink) {
    std::string chunk(65536, '\0');
    // 48 chunks of 64 KiB make 3 MiB. The letter changes with each chunk, so a lost, doubled or
    // swapped neighbour changes the content.
    for (int i = 0; i < 48; ++i) {
      chunk.assign(chunk.size(), static_cast<char>('a' + i % 26));
      expected += chunk;
      if (const int error = sink.Write(chunk); error != 0)
        return error;
    }
    return 0;
  });
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"big.bin"});
}

TEST(ReplaceFile, KeepsTheModeOfTheReplacedFile) {
  fqtest::TempDir dir;
  for (unsigned mode : {0600u, 0640u, 0444u, 0755u}) {
    const fs::path file = dir / "kept.ini";
    WriteFile(file, "old");
    // chmod ignores the umask, so the file has exactly this mode. With 0444 the file has no write
    // bit and is still replaced.
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_EQ(ReplaceFile(file, std::string_view("new")), 0);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(Mode(file), mode) << std::oct << mode;
  }
}

TEST(ReplaceFile, ANewFileGetsTheModeTheUmaskLeaves) {
  fqtest::TempDir dir;
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    UmaskScope scope(mask);
    // The name differs for each mask (022 is 18 in decimal, giving "new18"), so the file is new
    // each time. An existing one would keep its old mode.
    const fs::path file = dir / ("new" + std::to_string(mask));
    ASSERT_EQ(ReplaceFile(file, std::string_view("x")), 0);
    // For example, 0666 with mask 027 leaves 0640.
    EXPECT_EQ(Mode(file), 0666u & ~mask) << std::oct << mask;
  }
}

TEST(ReplaceFile, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink) {
  fqtest::TempDir dir;
  fs::create_directories(dir / "a" / "b");
  fs::create_directories(dir / "real");
  const fs::path target = dir / "real" / "job.vqp";
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  struct Case {
    const char* what;
    fs::path link;
    // A relative text is resolved from the folder of the link, not from the current directory:
    // "../../real/job.vqp" in a/b leads to real/job.vqp.
    fs::path linkText;
  };
  const Case cases[] = {
      {"absolute", dir / "abs.vqp", target},
      {"relative", dir / "rel.vqp", "real/job.vqp"},
      {"relative from a deeper folder", dir / "a" / "b" / "deep.vqp", "../../real/job.vqp"},
      // A link to a link: both stay links.
      {"chain", dir / "a" / "chain.vqp", "../rel.vqp"},
  };
  for (const Case& c : cases)
    fs::create_symlink(c.linkText, c.link);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Different for each link, so content left by the previous round cannot pass.
    const std::string text = std::string("written through ") + c.what;
    ASSERT_EQ(ReplaceFile(c.link, text), 0);
    EXPECT_EQ(ReadFile(target), text);
    EXPECT_EQ(Mode(target), 0640u);
    // All links are checked after each write, as writing through the chain could replace the link
    // in its middle.
    for (const Case& other : cases) {
      EXPECT_TRUE(fs::is_symlink(other.link)) << other.link;
      EXPECT_EQ(fs::read_symlink(other.link), other.linkText);
    }
  }
  EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"job.vqp"});
  EXPECT_EQ(Names(dir / "a"), (std::vector<std::string>{"b", "chain.vqp"}));
}

TEST(ReplaceFile, ALinkToNothingYetCreatesItsTarget) {
  fqtest::TempDir dir;
  // The target is a bare name, so it is to be created beside the link.
  fs::create_symlink("made.ini", dir / "link.ini");
  ASSERT_EQ(ReplaceFile(dir / "link.ini", std::string_view("[A]\n")), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadFile(dir / "made.ini"), "[A]\n");
}

TEST(ReplaceFile, ANameOfTheLongestLegalLengthWorks) {
  fqtest::TempDir dir;
  // 246 + 4 gives 250 bytes, and the next name takes all 255 that Linux file systems commonly
  // allow. A temporary name made by lengthening the file's own would not fit.
  const std::string name = std::string(246, 'n') + ".vqp";
  ASSERT_EQ(name.size(), 250u);
  ASSERT_EQ(ReplaceFile(dir / name, std::string_view("first")), 0);
  ASSERT_EQ(ReplaceFile(dir / name, std::string_view("second")), 0);
  EXPECT_EQ(ReadFile(dir / name), "second");
  const std::string longest(255, 'm');
  ASSERT_EQ(ReplaceFile(dir / longest, std::string_view("x")), 0);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{longest, name}));
}

TEST(ReplaceFile, AFailedWriterLeavesTheOriginalAndNoTemporaryFile) {
  fqtest::TempDir dir;
  const fs::path file = dir / "keep.bin";
  WriteFile(file, "original");

  // The writer's own reason comes back as it gave it.
  EXPECT_EQ(ReplaceFile(file,
                        [](FileSink& sink) {
                          // Part of the new content has already gone to the sink when the writer
                          // gives up.
                          sink.Write(std::string_view("half of the new"));
                          return ECONNRESET;
                        }),
            ECONNRESET);
  EXPECT_EQ(ReadFile(file), "original");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"keep.bin"});

  // An exception passes through to the caller, and the temporary file is still removed on the way.
  EXPECT_THROW((void)ReplaceFile(file,
                                 [](FileSink& sink) -> int {
                                   sink.Write(std::string_view("partial"));
                                   throw std::runtime_error("writer gave up");
                                 }),
               std::runtime_error);
  EXPECT_EQ(ReadFile(file), "original");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"keep.bin"});
}

TEST(ReplaceFile, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothing) {
  fqtest::TempDir dir;
  const fs::path file = dir / "full.bin";
  WriteFile(file, "original");
  const std::string big(64 * 1024, 'x');
  int writerSaw = -1;
  int result = 0;
  {
    // Held in a block of its own, so the limit covers the replacement but not the checks after it.
    // The 64 KiB write is far beyond 4096 bytes.
    fqtest::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    // A writer that ignores a failed write is still caught.
    result = ReplaceFile(file, [&](FileSink& sink) {
      writerSaw = sink.Write(big);
      // Claims success although the write failed; the result must still be the sink's error.
      return 0;
    });
  }
  EXPECT_EQ(writerSaw, EFBIG);
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(ReadFile(file), "original");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"full.bin"});
}

TEST(ReplaceFile, PathsThatCannotTakeTheFileGiveTheirErrors) {
  fqtest::TempDir dir;
  WriteFile(dir / "plain", "not a folder");
  fs::create_directory(dir / "folder");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  // In order: an empty path, missing parent folders, which are not created, a plain file used as a
  // folder, a folder as the target, and two links that point at each other.
  const struct {
    fs::path path;
    int error;
  } cases[] = {
      {"", ENOENT},
      {dir / "no" / "such" / "a.bin", ENOENT},
      {dir / "plain" / "a.bin", ENOTDIR},
      {dir / "folder", EISDIR},
      {dir / "loop1", ELOOP},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceFile(c.path, std::string_view("x")), c.error) << c.path;
  // Not even root may create files here.
  EXPECT_NE(ReplaceFile("/proc/fq-replace-test.bin", std::string_view("x")), 0);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "loop1", "loop2", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(ReplaceFile, AnUnwritableFolderFailsCleanly) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not apply to root";
  fqtest::TempDir dir;
  const fs::path folder = dir / "ro";
  fs::create_directory(folder);
  WriteFile(folder / "a.bin", "original");
  // Entries can be read but not added. The file a.bin itself is not protected, yet replacing it
  // fails too, because the new file needs an entry in the folder. The mode is put back afterwards
  // so the contents can be deleted.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  EXPECT_EQ(ReplaceFile(folder / "a.bin", std::string_view("new")), EACCES);
  EXPECT_EQ(ReplaceFile(folder / "b.bin", std::string_view("new")), EACCES);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadFile(folder / "a.bin"), "original");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"a.bin"});
}

TEST(ReplaceFile, AFolderThatMayBeSearchedButNotReadStillTakesTheFile) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not apply to root";
  fqtest::TempDir dir;
  const fs::path folder = dir / "dropbox";
  fs::create_directory(folder);
  WriteFile(folder / "a.bin", "original");
  // Write and search without read: files can be created and renamed here, but opening the folder
  // for reading fails. That must not make the replacement fail.
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  EXPECT_EQ(ReplaceFile(folder / "a.bin", std::string_view("new")), 0);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadFile(folder / "a.bin"), "new");
  // Listing needs the read permission, so this works only after the mode is restored.
  EXPECT_EQ(Names(folder), std::vector<std::string>{"a.bin"});
}

}  // namespace
}  // namespace platform
