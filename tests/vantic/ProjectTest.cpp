/*
 * Checks how projects are saved to and loaded from disk through the adapter library. The tests
 * fill a job record, write it with SaveVQP and read it back with LoadVQP, where stage 0 yields the
 * part id and stage 1 the whole job including a code block owned by the library. Refusals are
 * checked by copying the record before the call and comparing it byte for byte afterwards, so a
 * half-written record shows up. The catalogue is chosen through an environment variable, which
 * several tests switch between the save and the load.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "VanticFixture.h"
#include "vantic.h"
#include "vq_process.h"

namespace vantic {
namespace {

using vantictest::ReadBytes;
using vantictest::VanticTest;
using vantictest::WriteFile;

// Holds one part and one code buffer for the tests. The buffer is registered as a block handle
// from SetUp to TearDown, so code_ must not be resized in between: the handle stands for the
// address of its data.
class ProjectTest : public VanticTest {
 protected:
  void SetUp() override {
    VanticTest::SetUp();
    part_ = Part("KDR3128A");
    ASSERT_NE(part_, nullptr);
    // 70000 bytes is more than 65535, so a code size cut to 16 bits would come back wrong. The
    // pattern starts 1, 14, 27 and takes all 256 byte values before repeating, because 13 is odd.
    code_.resize(70000);
    for (std::size_t i = 0; i < code_.size(); ++i)
      code_[i] = static_cast<uint8_t>(i * 13 + 1);
    codeHandle_ = vqBlockHandle(code_.data());
  }
  void TearDown() override {
    // The handle goes first, while code_ still owns the memory behind it.
    vqReleaseBlockHandle(codeHandle_);
    VanticTest::TearDown();
  }

  void SetPath(TargetContext& ctx, const std::filesystem::path& path) {
    // Clearing the whole field keeps the tail of a longer earlier path from staying behind the
    // terminator, where the memcmp checks on whole records would see it. A path that does not fit
    // is cut by snprintf.
    std::memset(ctx.projectPath, 0, sizeof ctx.projectPath);
    std::snprintf(ctx.projectPath, sizeof ctx.projectPath, "%s", path.c_str());
  }

  // The value of the last choice of list option `index`; the memory sizes
  // are written in hexadecimal.
  static int32_t LastChoice(const PartRecord& part, int index) {
    // With no text or no comma, rfind gives npos, and npos + 1 wraps to 0, so parsing starts at
    // the beginning and an empty string yields 0. For "Slow,0|Fast,1|Turbo,2" the last comma is
    // followed by 2, which is the result.
    const char* text = static_cast<const char*>(vqBlockAddress(part.options[index].choices));
    const std::string choices = text != nullptr ? text : "";
    // Base 0 lets strtoul take decimal or a 0x prefix. The two memory size options need base 16,
    // since their text may lack the prefix: 800 there means 0x800, or 2048.
    const int base = index == part.ispOptionIndex || index == part.iapOptionIndex ? 16 : 0;
    return static_cast<int32_t>(
        std::strtoul(choices.c_str() + choices.rfind(',') + 1, nullptr, base));
  }

  // A job with a value other than the default in every field a project
  // keeps, options included (each still one the part offers).
  TargetContext Job(const std::filesystem::path& path) {
    TargetContext ctx;
    SelectPart(ctx, *part_);
    // An index of -1 ends the list of used slots; a part that fills all VANTIC_MAX_OPTIONS slots
    // has no such mark, hence the double condition.
    for (int i = 0; i < VANTIC_MAX_OPTIONS && ctx.options[i].index != -1; ++i) {
      const int index = ctx.options[i].index;
      const OptionEntry& entry = part_->options[index];
      // A check option is 0 or 1, so 1 minus the default flips it. The expectation below catches a
      // list whose last choice is also its default, which would let a load that ignores options
      // pass unnoticed.
      ctx.options[i].value =
          entry.kind == OPTION_LIST ? LastChoice(*part_, index) : 1 - entry.defaultValue;
      EXPECT_NE(ctx.options[i].value, entry.defaultValue) << entry.name;
    }
    // The record carries the fixture's handle and not a copy of the code, so it is usable until
    // TearDown releases the handle.
    ctx.codeImage = codeHandle_;
    ctx.codeSize = static_cast<uint32_t>(code_.size());
    ctx.codeChecksum = 0xBEEF;
    ctx.chipChecksum = 0xCAFE;
    std::snprintf(ctx.codeFileName, sizeof ctx.codeFileName, "motor_v2.hex");
    std::snprintf(ctx.ispFileName, sizeof ctx.ispFileName, "Default ISP");
    std::memcpy(ctx.customerString, "ACME", 4);
    ctx.formatTag = 31;
    ctx.ispState = 0;
    ctx.appVersion = 0x0102;
    ctx.saveChipChecksum = 1;
    ctx.serialEnabled = 1;
    ctx.serialAutoIncrement = 1;
    ctx.serialAddress = 0x1FFF0;
    std::memset(ctx.serialString, 0xFF, sizeof ctx.serialString);
    std::memcpy(ctx.serialString, "SN-", 3);
    ctx.serialNumber = 0x00C0FFEE;
    ctx.maxCounter = 500;
    ctx.fillUnused = 1;
    ctx.fillByte = 0x00;
    SetPath(ctx, path);
    return ctx;
  }

  // A saved project's bytes.
  std::vector<uint8_t> SavedProject() {
    std::filesystem::path path = dir_ / "good.vqp";
    TargetContext ctx = Job(path);
    EXPECT_EQ(SaveVQP(&ctx), VANTIC_OK);
    return ReadBytes(path);
  }

  const PartRecord* part_ = nullptr;
  std::vector<uint8_t> code_;
  uint32_t codeHandle_ = 0;
};

// Covers the round trip in the order a program uses it: stage 0 to learn the part, selection of
// that part, then stage 1 for the rest.
TEST_F(ProjectTest, SaveFillsTheKeysAndLoadGivesBackEveryJobField) {
  setenv("VANTIC_CUSTOMER_ID", "0x5A", 1);
  std::filesystem::path path = dir_ / "job.vqp";
  TargetContext saved = Job(path);
  ASSERT_EQ(SaveVQP(&saved), VANTIC_OK);
  EXPECT_EQ(saved.customerId, 0x5A);
  EXPECT_GE(saved.saveTime[1], 1);
  EXPECT_LE(saved.saveTime[1], 12);
  EXPECT_GE(saved.saveTime[2], 1);
  EXPECT_GE(saved.saveTime[0], 25);  // the year after 2000

  // Stage 0 into an empty record: the part id and nothing else.
  TargetContext stage0{};
  SetPath(stage0, path);
  // The copy is taken before the load and then given the expected part id, so the memcmp fails if
  // stage 0 writes any other field.
  TargetContext before0 = stage0;
  ASSERT_EQ(LoadVQP(&stage0, 0), VANTIC_OK);
  EXPECT_EQ(stage0.partId, part_->partId);
  before0.partId = part_->partId;
  EXPECT_EQ(std::memcmp(&stage0, &before0, sizeof stage0), 0);

  // Stage 1 after the program has selected that part.
  TargetContext loaded;
  SelectPart(loaded, *part_);
  SetPath(loaded, path);
  ASSERT_EQ(LoadVQP(&loaded, 1), VANTIC_OK);
  ASSERT_NE(loaded.codeImage, 0u);
  ASSERT_EQ(loaded.codeSize, code_.size());
  const auto* image = static_cast<const uint8_t*>(vqBlockAddress(loaded.codeImage));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::memcmp(image, code_.data(), code_.size()), 0);
  EXPECT_NE(image, code_.data());  // the library's own block

  // Everything but the code address equals what was saved.
  TargetContext expected = saved;
  // The handle is the one field that must differ, as the load makes its own block. Because saved
  // was updated by SaveVQP, the comparison also covers the customer id, random key and save time
  // that the save filled in.
  expected.codeImage = loaded.codeImage;
  EXPECT_EQ(std::memcmp(&loaded, &expected, sizeof loaded), 0);
}

TEST_F(ProjectTest, EachSaveDrawsAFreshRandomKey) {
  std::set<uint32_t> keys;
  for (int i = 0; i < 4; ++i) {
    TargetContext ctx = Job(dir_ / "k.vqp");
    ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
    keys.insert(ctx.randomKey);
  }
  // More than one distinct key among four saves is enough; asking for four would let a chance
  // repeat fail the test.
  EXPECT_GT(keys.size(), 1u);
  // Saving replaced the file each time and left no temporary file behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ProjectTest, TheNextLoadReleasesTheLastCodeBlock) {
  std::filesystem::path path = dir_ / "job.vqp";
  TargetContext saved = Job(path);
  ASSERT_EQ(SaveVQP(&saved), VANTIC_OK);
  TargetContext first;
  SelectPart(first, *part_);
  SetPath(first, path);
  ASSERT_EQ(LoadVQP(&first, 1), VANTIC_OK);
  // The copy still carries the first load's handle. After the second load that handle resolves to
  // null, so a caller that needs the old code must copy it before loading again.
  TargetContext second = first;
  ASSERT_EQ(LoadVQP(&second, 1), VANTIC_OK);
  EXPECT_NE(second.codeImage, first.codeImage);
  EXPECT_EQ(vqBlockAddress(first.codeImage), nullptr);
  EXPECT_NE(vqBlockAddress(second.codeImage), nullptr);
}

// Files that are not intact projects are refused with 0x20000003, and the
// record stays byte for byte as it was, in both stages.
TEST_F(ProjectTest, DamagedAndForeignFilesAreRefusedWithoutTouchingTheRecord) {
  const std::vector<uint8_t> good = SavedProject();
  ASSERT_GT(good.size(), code_.size());
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{16}, std::size_t{700},
                           good.size() - code_.size(), good.size() - 4, good.size() - 1}) {
    // Sizes range from an empty file to one missing its last byte, so the loader must cope with a
    // file that ends before, inside or after the header and job fields.
    files.push_back({"truncated to " + std::to_string(size),
                     std::vector<uint8_t>(good.begin(), good.begin() + size)});
  }
  // One flipped bit in the magic, the version, the sizes, the part id, the
  // job fields, the code and the CRC itself.
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{10}, std::size_t{12},
                         std::size_t{16}, std::size_t{300}, std::size_t{600},
                         good.size() - code_.size() - 4, good.size() - 100, good.size() - 1}) {
    std::vector<uint8_t> bytes = good;
    // XOR with 0x10 changes exactly one bit whatever the byte was, so each copy is sure to differ
    // from the good file while keeping its length.
    bytes[at] ^= 0x10;
    files.push_back({"bit flipped at " + std::to_string(at), bytes});
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  files.push_back({"one byte longer", longer});
  files.push_back({"PNG picture", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}});
  files.push_back({"text", std::vector<uint8_t>(2000, 'A')});
  // Has the right length but no valid content, so a check on size alone would let it through.
  std::vector<uint8_t> zeros(good.size(), 0);
  files.push_back({"zeros of the right size", zeros});

  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    std::filesystem::path path = dir_ / "bad.vqp";
    WriteFile(path, bytes);
    // Stage 0 hands back no more than the part id, yet it must refuse damage anywhere in the file,
    // the code and CRC included.
    for (int32_t mode : {0, 1}) {
      TargetContext ctx = Job(path);
      // A marker that differs from the fixture's handle. A refused load that cleared or replaced
      // the code handle would show in the memcmp.
      ctx.codeImage = 0x77;
      const TargetContext before = ctx;
      EXPECT_EQ(LoadVQP(&ctx, mode), VANTIC_E_VQP_BAD_FORMAT) << "mode " << mode;
      EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "mode " << mode;
    }
  }
}

// A project must set only options its part has, and a list only to a value
// the part's panel can show: a file another program wrote, or one edited by
// hand, is refused like a damaged one and leaves the record alone.
TEST_F(ProjectTest, OptionValuesThePartDoesNotOfferAreRefused) {
  // Finds a slot by option key, so the cases do not depend on the order in which the part lists
  // its options.
  const auto slotOf = [](TargetContext& ctx, int32_t key) -> OptionValue& {
    for (OptionValue& o : ctx.options) {
      if (o.key == key)
        return o;
    }
    // The lambda must return a reference, so after recording the failure it falls back to the
    // first slot and the test runs on.
    ADD_FAILURE() << "no slot for key " << key;
    return ctx.options[0];
  };
  // The edits touch the record before it is saved. The value 800 is what the text 800 gives when
  // read as decimal, while the hexadecimal reading is 2048. Changing key 17 to 16 leaves two slots
  // claiming the same option.
  const struct {
    const char* what;
    std::function<void(TargetContext&)> edit;
    int32_t result;
  } cases[] = {
      {"list value outside its choices", [&](TargetContext& c) { slotOf(c, 3).value = 2457; },
       VANTIC_E_VQP_BAD_FORMAT},
      {"memory size that is not a choice", [&](TargetContext& c) { slotOf(c, 1).value = 0x300; },
       VANTIC_E_VQP_BAD_FORMAT},
      {"memory size taken as decimal", [&](TargetContext& c) { slotOf(c, 1).value = 800; },
       VANTIC_E_VQP_BAD_FORMAT},
      {"a key the part does not have", [&](TargetContext& c) { slotOf(c, 16).key = 99; },
       VANTIC_E_VQP_BAD_FORMAT},
      {"a key twice", [&](TargetContext& c) { slotOf(c, 17).key = 16; }, VANTIC_E_VQP_BAD_FORMAT},
      {"a choice given in hexadecimal", [&](TargetContext& c) { slotOf(c, 5).value = 2; },
       VANTIC_OK},
      {"a memory size", [&](TargetContext& c) { slotOf(c, 2).value = 0x4000; }, VANTIC_OK},
      {"a list left at its default", [&](TargetContext& c) { slotOf(c, 3).value = 0; }, VANTIC_OK},
  };
  const std::filesystem::path path = dir_ / "edited.vqp";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TargetContext saved = Job(path);
    c.edit(saved);
    // Saving succeeds even for the bad values: options are judged when a project is loaded, not
    // when it is written. The file is therefore intact, and a refusal below comes from the option
    // values alone.
    ASSERT_EQ(SaveVQP(&saved), VANTIC_OK);
    for (int32_t mode : {0, 1}) {
      TargetContext ctx;
      SelectPart(ctx, *part_);
      SetPath(ctx, path);
      const TargetContext before = ctx;
      EXPECT_EQ(LoadVQP(&ctx, mode), c.result) << "mode " << mode;
      if (c.result != VANTIC_OK) {
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "mode " << mode;
      } else if (mode == 1) {
        // Compared for stage 1 only, since stage 0 leaves the options as they were.
        EXPECT_EQ(std::memcmp(ctx.options, saved.options, sizeof ctx.options), 0);
      }
    }
  }
}

// The catalogue may change between a save and a load: a choice taken away,
// an option gone. The project no longer describes a job for that part.
TEST_F(ProjectTest, AProjectOfAnOlderCatalogueIsRefused) {
  const std::string part = "[part EDIT]\nid = 900\nflash = 1K\n";
  const std::string mode = "[option MODE]\nkind = list\nkey = 7\n";
  const std::string wdt = "[option WDT]\nkind = check\nkey = 16\n";
  const std::string catalogue = part + mode + "choices = Slow,0|Fast,1|Turbo,2\n" + wdt;
  vantictest::WriteFile(dir_ / "saved.txt", catalogue);
  // Must be set before Part looks up EDIT, which is defined in this catalogue alone.
  setenv("VANTIC_CATALOGUE", (dir_ / "saved.txt").c_str(), 1);
  TargetContext saved;
  SelectPart(saved, *Part("EDIT"));
  saved.options[0].value = 2;  // Turbo
  saved.options[1].value = 1;
  SetPath(saved, dir_ / "old.vqp");
  ASSERT_EQ(SaveVQP(&saved), VANTIC_OK);

  // The saved job holds MODE = 2 and WDT = 1. Reordering the options is accepted, so they are
  // matched by key and not by position; by position, the 2 would land on the check option. In the
  // last case the added line falls under the WDT section, because that section ends the text.
  const struct {
    const char* what;
    std::string catalogue;
    int32_t result;
  } cases[] = {
      {"unchanged", catalogue, VANTIC_OK},
      {"options in another order", part + wdt + mode + "choices = Slow,0|Fast,1|Turbo,2\n",
       VANTIC_OK},
      {"the choice taken away", part + mode + "choices = Slow,0|Fast,1\n" + wdt,
       VANTIC_E_VQP_BAD_FORMAT},
      {"the option gone", part + mode + "choices = Slow,0|Fast,1|Turbo,2\n",
       VANTIC_E_VQP_BAD_FORMAT},
      {"the option no longer offered",
       part + mode + "choices = Slow,0|Fast,1|Turbo,2\n" + wdt + "present = 0\n",
       VANTIC_E_VQP_BAD_FORMAT},
  };
  int file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The library reads each catalogue file once per run.
    const std::filesystem::path path = dir_ / ("now" + std::to_string(file++) + ".txt");
    vantictest::WriteFile(path, c.catalogue);
    setenv("VANTIC_CATALOGUE", path.c_str(), 1);
    const PartRecord* now = Part("EDIT");
    ASSERT_NE(now, nullptr);
    TargetContext ctx;
    SelectPart(ctx, *now);
    SetPath(ctx, dir_ / "old.vqp");
    const TargetContext before = ctx;
    EXPECT_EQ(LoadVQP(&ctx, 1), c.result);
    if (c.result != VANTIC_OK) {
      EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
    }
  }
  // The variable belongs to the process and would otherwise outlive this loop.
  unsetenv("VANTIC_CATALOGUE");
}

// The file itself is intact, so the result is the one for an unsupported part and not the one for
// a bad format. Both stages give it.
TEST_F(ProjectTest, AProjectForAPartNotInTheCatalogueIsNotSupported) {
  // Saved with a catalogue that knows part 999, loaded with the shipped one.
  std::filesystem::path catalogue = dir_ / "other.txt";
  vantictest::WriteFile(catalogue, "[part GONE]\nid = 999\nflash = 1K\n");
  setenv("VANTIC_CATALOGUE", catalogue.c_str(), 1);
  TargetContext ctx{};
  ctx.partId = 999;
  SetPath(ctx, dir_ / "gone.vqp");
  ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
  // From here on the shipped catalogue applies again, so id 999 is unknown to the loads below.
  unsetenv("VANTIC_CATALOGUE");

  TargetContext loading = Job(dir_ / "gone.vqp");
  const TargetContext before = loading;
  EXPECT_EQ(LoadVQP(&loading, 0), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(LoadVQP(&loading, 1), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(std::memcmp(&loading, &before, sizeof loading), 0);
}

// Both parts are in the catalogue; what is refused is the mismatch between the part id in the file
// and the part already selected in the record. Callers must select the part reported by stage 0
// before they ask for stage 1.
TEST_F(ProjectTest, StageOneRefusesAProjectOfAnotherPart) {
  std::filesystem::path path = dir_ / "job.vqp";
  TargetContext saved = Job(path);
  ASSERT_EQ(SaveVQP(&saved), VANTIC_OK);
  TargetContext other;
  SelectPart(other, *Part("KDR1016A"));
  SetPath(other, path);
  const TargetContext before = other;
  EXPECT_EQ(LoadVQP(&other, 1), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(std::memcmp(&other, &before, sizeof other), 0);
}

// Failures of the file system are returned as plain errno values, so callers must tell them apart
// from the VANTIC_E codes. An empty path gives ENOENT for both calls.
TEST_F(ProjectTest, PlatformErrorsComeBackAsTheirCodes) {
  TargetContext ctx = Job(dir_ / "missing.vqp");
  EXPECT_EQ(LoadVQP(&ctx, 0), ENOENT);
  SetPath(ctx, dir_.path());
  EXPECT_EQ(LoadVQP(&ctx, 0), EISDIR);
  SetPath(ctx, dir_ / "no-folder" / "x.vqp");
  EXPECT_EQ(SaveVQP(&ctx), ENOENT);
  SetPath(ctx, "");
  EXPECT_EQ(SaveVQP(&ctx), ENOENT);
  EXPECT_EQ(LoadVQP(&ctx, 0), ENOENT);
}

TEST_F(ProjectTest, AnUnwritableFolderGivesAccessDeniedAndKeepsTheOldFile) {
  // Root bypasses the permission bits, so the save would succeed and the test would say nothing.
  if (geteuid() == 0)
    GTEST_SKIP() << "root may write anywhere";
  std::filesystem::path folder = dir_ / "locked";
  std::filesystem::create_directory(folder);
  std::filesystem::path path = folder / "job.vqp";
  TargetContext ctx = Job(path);
  ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
  const std::vector<uint8_t> old = ReadBytes(path);
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // A changed field makes the new project differ from the old one, so an overwrite would show in
  // the final comparison.
  ctx.codeChecksum = 1;
  EXPECT_EQ(SaveVQP(&ctx), EACCES);
  // Write permission is given back so that the folder's contents can be deleted again.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes(path), old);
}

// The record holds at most 259 bytes of path, so a file name of the longest
// legal length is given relative to the working folder.
TEST_F(ProjectTest, ALongFileNameSavesAndLoads) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  // 246 letters and the extension make 250 bytes. With the usual limit of 255 bytes for a file
  // name, a temporary name built by adding more than five characters to this one would be too
  // long.
  const std::string name = std::string(246, 'p') + ".vqp";
  TargetContext ctx = Job(name);
  // Results are kept and checked only after the working folder is restored. A failing ASSERT
  // returns at once and would leave the whole process in the test's folder.
  const int saved = SaveVQP(&ctx);
  TargetContext loaded = Job("");
  SetPath(loaded, name);
  const int read = LoadVQP(&loaded, 1);
  std::filesystem::current_path(before);
  ASSERT_EQ(saved, VANTIC_OK);
  EXPECT_EQ(read, VANTIC_OK);
  EXPECT_EQ(loaded.randomKey, ctx.randomKey);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{name});
}

// Saving over a symbolic link replaces the project it points to; the link
// stays.
TEST_F(ProjectTest, SavingThroughASymbolicLinkKeepsTheLink) {
  std::filesystem::create_directory(dir_ / "jobs");
  const std::filesystem::path real = dir_ / "jobs" / "job.vqp";
  TargetContext ctx = Job(real);
  ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
  const std::vector<uint8_t> first = ReadBytes(real);
  // The relative target is resolved from the link's own folder, not from the working folder. A
  // save that renamed its new file onto link.vqp would replace the link and leave the real project
  // unchanged.
  std::filesystem::create_symlink("jobs/job.vqp", dir_ / "link.vqp");

  SetPath(ctx, dir_ / "link.vqp");
  ctx.codeChecksum = 0x1234;
  ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.vqp"));
  EXPECT_EQ(std::filesystem::read_symlink(dir_ / "link.vqp"), "jobs/job.vqp");
  EXPECT_NE(ReadBytes(real), first);
  TargetContext loaded = Job("");
  SetPath(loaded, real);
  ASSERT_EQ(LoadVQP(&loaded, 1), VANTIC_OK);
  EXPECT_EQ(loaded.codeChecksum, 0x1234);
}

// A save that is refused leaves an existing project and the record alone.
TEST_F(ProjectTest, ARefusedSaveKeepsTheExistingFile) {
  std::filesystem::path path = dir_ / "job.vqp";
  TargetContext ctx = Job(path);
  ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
  const std::vector<uint8_t> old = ReadBytes(path);

  // The second case claims 0x40000, or 262144, bytes for a buffer of 70000, so it has to be
  // refused by its size before the code is read.
  const struct {
    const char* what;
    void (*spoil)(TargetContext&);
  } cases[] = {
      {"unknown part", [](TargetContext& c) { c.partId = 424242; }},
      {"code larger than the flash", [](TargetContext& c) { c.codeSize = 0x40000; }},
      {"code handle that names nothing", [](TargetContext& c) { c.codeImage = 0xFFFFFFF0u; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TargetContext spoiled = ctx;
    c.spoil(spoiled);
    const TargetContext before = spoiled;
    EXPECT_NE(SaveVQP(&spoiled), VANTIC_OK);
    // The record was saved once already, so a new random key or save time written before the
    // refusal would show here.
    EXPECT_EQ(std::memcmp(&spoiled, &before, sizeof spoiled), 0);
    EXPECT_EQ(ReadBytes(path), old);
  }
}

// A job without code is valid. The marker 0x55 proves that the load sets the handle to 0 itself
// and does not merely leave it alone.
TEST_F(ProjectTest, AnEmptyJobRoundTrips) {
  TargetContext ctx;
  SelectPart(ctx, *part_);
  SetPath(ctx, dir_ / "empty.vqp");
  ASSERT_EQ(SaveVQP(&ctx), VANTIC_OK);
  TargetContext loaded;
  SelectPart(loaded, *part_);
  SetPath(loaded, dir_ / "empty.vqp");
  loaded.codeImage = 0x55;
  ASSERT_EQ(LoadVQP(&loaded, 1), VANTIC_OK);
  EXPECT_EQ(loaded.codeSize, 0u);
  EXPECT_EQ(loaded.codeImage, 0u);
}

}  // namespace
}  // namespace vantic
