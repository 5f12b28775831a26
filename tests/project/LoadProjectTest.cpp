/*
 * Tests loading a project, in which the library is called twice: stage 0 names the part, the
 * window selects that part, and stage 1 fills the job record, which is then shown. A fake adapter
 * plays the library, and a fake window records the calls it gets and their order. The record in
 * `state.ctx` is shared by the stages, the display and Off-Line Mode. A failure at stage 0 or at
 * the selection must leave it byte for byte as it was.
 */
#include "FakeAdapter.h"
#include "ImageFiles.h"
#include "LoadProject.h"
#include "MessageService.h"
#include "ProjectCommands.h"
#include "ProjectFixtures.h"
#include "SystemError.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <optional>

namespace fq::project {
namespace {

using fq::adapter::AdapterFunction;
using fqtest::FakePrompts;
using fqtest::FakeWindow;

constexpr std::int32_t kIspKey = 11;
constexpr std::int32_t kIapKey = 12;
constexpr std::int32_t kWdtKey = 13;

// Two series: the job starts on part A (series 14); the projects are for
// part B (series 15), whose ISP memory and watchdog the project changes.
class LoadProjectTest : public ::testing::Test {
 protected:
  LoadProjectTest() : commands(state, window, prompts, saveVqpPath) {
    catalogue[0] = fqtest::MakePart("A1", 1, 14, 0x8000);
    catalogue[1] = fqtest::MakePart("B2", 2, 15, 0x10000);
    fqtest::AddOption(catalogue[1], 0, OPTION_LIST, "ISP-memory", kIspKey, 0, isp.handle());
    fqtest::AddOption(catalogue[1], 1, OPTION_LIST, "IAP-memory", kIapKey, 0);
    fqtest::AddOption(catalogue[1], 2, OPTION_CHECK, "WDT", kWdtKey, 0);
    catalogue[1].chipChecksumSupport = 1;
    catalogue[2] = fqtest::MakePart("Hidden", 3, 14, 0x8000);
    // In the catalogue but not offered, so that a project naming id 3 can be refused.
    catalogue[2].listed = 0;
    // PartList is a bare pointer without a length, so the list needs this closing record.
    catalogue[3] = fqtest::EndRecord();
    state.PartList = catalogue.data();
    state.CurrentPart = &catalogue[0];
    // The job starts with a part, file name and size of its own, so a failed load that changed any
    // of them would show up.
    fqtest::SelectInContext(state.ctx, catalogue[0]);
    std::strcpy(state.ctx.codeFileName, "current.bin");
    state.ctx.codeSize = 4;
    window.ctx = &state.ctx;
    commands.SetAppName("FlashQuill");

    projectPath = (dir / "motor.vqp").string();
    // The library is faked, so the content does not matter; the file is there to give the project
    // a modified time. The temporary stream closes it at the end of the statement.
    std::ofstream(projectPath) << "project";
    projectCode = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    // The record carries the image as a 32-bit handle instead of a pointer. It refers to the
    // vector's data, so projectCode must not be resized while the handle is in use.
    codeHandle = vqBlockHandle(projectCode.data());
    // The library: stage 0 names the part, stage 1 fills the job.
    adapter.onLoadVqp_ = [this](TargetContext* ctx, std::int32_t mode) {
      // The part id is written even when stage0Result is an error, so the failure tests also show
      // that such a partial answer is not kept.
      if (mode == 0) {
        ctx->partId = projectPartId;
        return stage0Result;
      }
      // Indexes 0 and 2 are the ISP and WDT options added above; 0x2000 is 8192, the second of the
      // ISP choices.
      ctx->options[0].value = 0x2000;  // larger ISP memory than the default 0
      ctx->options[2].value = 1;
      ctx->codeImage = codeHandle;
      ctx->codeSize = static_cast<std::uint32_t>(projectCode.size());
      // The sum of the six code bytes: 0x10 + 0x20 + 0x30 + 0x40 + 0x50 + 0x60 = 0x150.
      ctx->codeChecksum = 0x0150;
      std::strcpy(ctx->codeFileName, "motor_v2.hex");
      ctx->saveChipChecksum = 0;
      return 0;
    };
  }
  ~LoadProjectTest() override { vqReleaseBlockHandle(codeHandle); }

  fqtest::TempDir dir;
  fqtest::ChoicesBlock isp{"4K,4096|8K,8192|"};
  fq::adapter::TargetState state;
  FakeWindow window;
  FakePrompts prompts;
  std::string saveVqpPath;
  // Built from `state`, `window`, `prompts` and `saveVqpPath`, so it must stay declared after
  // them.
  ProjectCommands commands;
  std::array<PartRecord, 4> catalogue{};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  fq::adapter::FakeAdapter adapter;
  std::string projectPath;
  std::vector<std::uint8_t> projectCode;
  std::uint32_t codeHandle = 0;
  // What the faked stage 0 answers; tests change these two to steer it. Id 2 is part B2.
  std::int32_t projectPartId = 2;
  std::int32_t stage0Result = 0;
};

TEST_F(LoadProjectTest, ProjectOfAnotherSeriesSelectsItsPartAndShowsTheJob) {
  commands.LoadProject(projectPath);

  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_EQ(window.selectedPart, &catalogue[1]);
  const std::vector<std::string> expected = {"SelectProjectPart",    "ShowLoadedOptions",
                                             "AssignBuffer",         "ShowProjectFacts",
                                             "ShowSaveChipChecksum", "SetOffLineModeEnabled"};
  // The order is part of the check: the selection clears the record, so it has to come before
  // stage 1, and the display calls follow once the record is filled.
  EXPECT_EQ(window.calls, expected);

  const auto calls = adapter.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].argument, 0);
  EXPECT_EQ(std::string(calls[0].ctx.projectPath), projectPath);
  EXPECT_EQ(calls[1].argument, 1);
  // Stage 1 writes straight into the shared record, not into a copy.
  EXPECT_EQ(calls[1].ctxAddress, &state.ctx);
  // The part selection cleared the record; the path is stored again.
  EXPECT_EQ(std::string(calls[1].ctx.projectPath), projectPath);
  EXPECT_EQ(calls[1].ctx.partId, 2);

  // The option panel is shown after stage 1, with the project's values.
  ASSERT_GE(window.optionsShown.size(), 3u);
  EXPECT_EQ(window.optionsShown[0].key, kIspKey);
  EXPECT_EQ(window.optionsShown[0].value, 0x2000);
  EXPECT_EQ(window.optionsShown[2].value, 1);

  EXPECT_EQ(window.assigned, projectCode);
  ASSERT_TRUE(window.facts.has_value());
  EXPECT_EQ(window.facts->filePath, projectPath + "(motor_v2.hex)");
  EXPECT_FALSE(window.facts->modifiedTime.empty());
  EXPECT_EQ(window.facts->size, 6u);
  // The plain sum is 0x150. The chip sum below adds 0xFF for each of the 65530 unused bytes and
  // comes to 0xFB56.
  EXPECT_EQ(window.facts->sums.buffer16(), 0x0150);
  // 0x150 + 0xFF * (0x10000 - 6), modulo 65536.
  EXPECT_EQ(window.facts->sums.chip16(), static_cast<std::uint16_t>(0x150 + 0xFF * (0x10000 - 6)));
  // The first value shows the box, since part B supports the chip checksum; the second is its
  // state, off because the project stored 0.
  EXPECT_EQ(window.saveChipChecksum, std::make_pair(true, false));
  EXPECT_EQ(window.offLineEnabled, true);
}

// A project saved with its serial number on programs it where it was saved;
// without one, Off-Line Mode offers the last 16 bytes of the flash as ever.
TEST_F(LoadProjectTest, OffLineModeKeepsTheProjectsSerialAddressWhileItIsOn) {
  struct Case {
    std::uint8_t serialEnabled;
    std::uint32_t programmed;
  };
  // 0x10000 - 16 = 0xFFF0 is where the last 16 bytes begin.
  const Case cases[] = {{1, 0x2000}, {0, 0xFFF0}};  // B2 has 64 KiB of flash
  // A copy of the fixture's callback, taken before it is replaced. Each pass wraps this copy, so
  // the wrappers do not pile up.
  const auto loadJob = adapter.onLoadVqp_;
  window.state = &state;
  adapter.offLineSupported_ = 1;
  prompts.offLineAccepts = true;
  for (const Case& test : cases) {
    SCOPED_TRACE(int{test.serialEnabled});
    adapter.onLoadVqp_ = [&](TargetContext* ctx, std::int32_t mode) {
      const std::int32_t result = loadJob(ctx, mode);
      // The address is 0x2000 in both cases, so only the enable flag can account for a different
      // outcome.
      if (mode == 1) {
        ctx->serialEnabled = test.serialEnabled;
        ctx->serialAddress = 0x2000;
      }
      return result;
    };
    commands.LoadProject(projectPath);
    ASSERT_NE(window.selectedPart, nullptr);
    // The limit checked below belongs to the 64 KiB part, so that part must be current first; for
    // A1 the last 16 bytes would begin at 0x7FF0.
    state.CurrentPart = window.selectedPart;

    // Empty until the hooks run, so the comparisons also prove that the dialog was offered and the
    // run took place.
    std::optional<std::uint32_t> offered;
    std::optional<std::uint32_t> programmed;
    prompts.onOffLine = [&](TargetContext& ctx) { offered = ctx.serialAddress; };
    window.onRunOffLine = [&] { programmed = state.ctx.serialAddress; };
    EXPECT_EQ(commands.OffLineCommand(), OffLineRun::Ran);
    EXPECT_EQ(prompts.maxStart, 0xFFF0u);
    EXPECT_EQ(offered, test.programmed);
    EXPECT_EQ(programmed, test.programmed);
  }
}

TEST_F(LoadProjectTest, LowerCaseExtensionFromLoadFileLoadsAsProject) {
  struct NoBuffer : fq::buffer::CodeBufferHost {
    fq::buffer::ByteView BufferBytes() const override { return {}; }
    void AssignBuffer(fq::buffer::ByteView) override {}
    void ShowFacts(const fq::buffer::PageFacts&) override {}
  } host;
  struct NoChoice : fq::buffer::InsertAreaChooser {
    std::optional<fq::buffer::InsertAreaChoice> Choose(
        const fq::buffer::InsertAreaRequest&) override {
      return {};
    }
  } chooser;
  std::string loadPath;
  std::string bufferPath;
  int filter = 0;
  fq::buffer::ImageFiles files(state.ctx, host, chooser, {loadPath, bufferPath, filter});
  // Connects the two halves: LoadFile takes the queued dialog answer, sees the .vqp path and calls
  // this, which makes the two library calls counted below.
  files.SetProjectLoader([this](const std::string& path) { commands.LoadProject(path); });
  platform::FileDialogResult chosen;
  chosen.accepted = true;
  chosen.path = projectPath;
  chosen.filterIndex = 4;
  messages.openResults_ = {chosen};

  files.LoadFile();
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::LoadVQP), 2);
  EXPECT_EQ(window.assigned, projectCode);
}

TEST_F(LoadProjectTest, FailedStageZeroReportsAndLeavesTheJob) {
  struct Case {
    std::int32_t result;
    std::vector<std::string> texts;
    std::vector<int> systemErrors;
  };
  // An error is reported in one of three ways: a message of its own, the window's system error
  // display, or nothing at all.
  const Case cases[] = {
      {VANTIC_E_VQP_BAD_FORMAT, {"VQP is bad format !"}, {}},
      {VANTIC_ERROR(13), {}, {}},
      {platform::kErrorFileNotFound, {}, {platform::kErrorFileNotFound}},
      {VANTIC_NO_MESSAGE, {}, {}},
  };
  for (const Case& c : cases) {
    messages.shown_.clear();
    window.systemErrors.clear();
    window.calls.clear();
    stage0Result = c.result;
    // A full copy, so the memcmp below catches a change to any field.
    const TargetContext before = state.ctx;

    commands.LoadProject(projectPath);

    std::vector<std::string> texts;
    for (const auto& shown : messages.shown_) {
      texts.push_back(shown.text);
      EXPECT_EQ(shown.caption, "FlashQuill");
      EXPECT_EQ(shown.icon, platform::MessageIcon::Error);
    }
    EXPECT_EQ(texts, c.texts) << c.result;
    EXPECT_EQ(window.systemErrors, c.systemErrors) << c.result;
    EXPECT_EQ(std::memcmp(&before, &state.ctx, sizeof before), 0) << c.result;
    EXPECT_EQ(state.CurrentPart, &catalogue[0]);
    std::vector<std::string> expectedCalls;
    if (!c.systemErrors.empty())
      expectedCalls = {"ShowSystemError"};
    EXPECT_EQ(window.calls, expectedCalls) << c.result;
  }
  // One call for each of the four cases: stage 1 is never reached after a failed stage 0.
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::LoadVQP), 4);
}

// The three cases fail at different points: no such id, an id that is not listed, and a listed
// part the window refuses. The user gets the same message for each.
TEST_F(LoadProjectTest, PartThatCannotBeSelectedStopsTheLoad) {
  struct Case {
    std::int32_t partId;
    bool windowAccepts;
    const char* why;
  };
  const Case cases[] = {
      {99, true, "not in the catalogue"},
      {3, true, "not listed"},
      {2, false, "series not offered"},
  };
  for (const Case& c : cases) {
    messages.shown_.clear();
    projectPartId = c.partId;
    window.selectAccepts = c.windowAccepts;
    const TargetContext before = state.ctx;
    // The adapter's count runs on over the cases, so only the difference tells that stage 0 ran
    // and stage 1 did not.
    const int loadsBefore = adapter.CallCount(fq::adapter::AdapterFunction::LoadVQP);

    commands.LoadProject(projectPath);

    ASSERT_EQ(messages.shown_.size(), 1u) << c.why;
    EXPECT_EQ(messages.shown_[0].text, "Part No is not supported !") << c.why;
    EXPECT_EQ(std::memcmp(&before, &state.ctx, sizeof before), 0) << c.why;
    EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::LoadVQP), loadsBefore + 1) << c.why;
    EXPECT_FALSE(window.facts.has_value()) << c.why;
  }
}

TEST_F(LoadProjectTest, PathTooLongIsRefusedBeforeTheLibrary) {
  // 1 + 260 + 4 = 265 characters. The error goes to the window as a system error and the library
  // is not called.
  commands.LoadProject("/" + std::string(260, 'p') + ".vqp");
  EXPECT_EQ(window.systemErrors, std::vector<int>{platform::kErrorNameTooLong});
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::LoadVQP), 0);
}

TEST_F(LoadProjectTest, StageOneWithoutImageAndPartWithoutChipChecksum) {
  catalogue[1].chipChecksumSupport = 0;
  // Replaces the fixture's library: stage 0 succeeds, stage 1 fails and supplies no image.
  adapter.onLoadVqp_ = [](TargetContext* ctx, std::int32_t mode) {
    if (mode == 0)
      ctx->partId = 2;
    return mode == 0 ? 0 : VANTIC_E_VQP_BAD_FORMAT;
  };
  commands.LoadProject(projectPath);
  // Stage 1 is not examined: no message, an empty buffer, the box hidden.
  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_TRUE(window.assigned.empty());
  // The last display call is still made, so the failed stage 1 did not cut the sequence short.
  EXPECT_EQ(window.calls.back(), "SetOffLineModeEnabled");
  ASSERT_TRUE(window.saveChipChecksum.has_value());
  EXPECT_FALSE(window.saveChipChecksum->first);
}

// With 0xF0 bytes of code in a 0x100 flash, 16 fill bytes of 1 are added: 0xFFF0 + 0x10 wraps to
// 0x0000 in 16 bits. Code that fills the flash adds nothing, and neither does code beyond it,
// where an unsigned size difference would wrap to a huge count.
TEST(ProjectPageFacts, ChipChecksumCountsFillOnlyBelowFlashSize) {
  PartRecord part = fqtest::MakePart("P", 1, 14, 0x100);
  TargetContext ctx{};
  ctx.codeChecksum = 0xFFF0;
  ctx.fillByte = 0x01;
  struct Case {
    std::uint32_t codeSize;
    std::uint16_t chip;
  };
  const Case cases[] = {{0xF0, 0x0000}, {0x100, 0xFFF0}, {0x200, 0xFFF0}};
  for (const Case& c : cases) {
    ctx.codeSize = c.codeSize;
    const fq::buffer::PageFacts facts = ProjectPageFacts(ctx, part, "/j/p.vqp", "t");
    EXPECT_EQ(facts.sums.chip16(), c.chip) << c.codeSize;
    // The code file name is empty here, but the brackets stay.
    EXPECT_EQ(facts.filePath, "/j/p.vqp()");
  }
}

}  // namespace
}  // namespace fq::project
