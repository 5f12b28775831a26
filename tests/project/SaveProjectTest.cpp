/*
 * Follows the save command from the buffer check to the request form, with recording fakes for
 * window, prompts, message service and adapter. The save dialog's answers are queued in
 * messages.saveResults_, and what reached the adapter is read back from its recorded calls. A
 * successful save goes on to the request form question; a refused, cancelled or failed one stops
 * short of it. The tests also pin down which path is remembered for the next save, since
 * saveVqpPath is shared with the commands and outlives each one.
 */
#include "FakeAdapter.h"
#include "MessageService.h"
#include "ProjectCommands.h"
#include "ProjectFixtures.h"
#include "SaveProject.h"
#include "SystemError.h"
#include "TextTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace fq::project {
namespace {

using fq::adapter::AdapterFunction;
using fqtest::FakePrompts;
using fqtest::FakeWindow;

// A fixed clock, so that file names can be predicted. tm counts years from 1900 and months from 0:
// 125 is 2025 and 2 is March.
std::tm March5() {
  std::tm t{};
  t.tm_year = 125;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 4;
  t.tm_sec = 7;
  return t;
}

platform::FileDialogResult Chosen(const std::string& path) {
  platform::FileDialogResult result;
  result.accepted = true;
  result.path = path;
  result.filterIndex = 1;
  return result;
}

// In the cut case, 30 letters and a two-byte character make 32 bytes. Cutting at 31 would split
// that character, so it is dropped whole and 30 bytes remain.
TEST(ProjectNames, DefaultNameAndStartingPath) {
  EXPECT_EQ(DefaultProjectName("P1", March5()), "P1_20250305_09_04_07");
  // The part's name is cut at 31 bytes, never inside a character.
  EXPECT_EQ(DefaultProjectName(std::string(30, 'x') + "\xC3\xA9", March5()),
            std::string(30, 'x') + "_20250305_09_04_07");

  struct Case {
    std::string remembered;
    std::string start;
    std::string rememberedAfter;
  };
  // With nothing remembered, the program folder is used and the memory stays empty. A remembered
  // path keeps its folder but takes the new name, in the memory as well. A bare file name has no
  // folder to keep and is used unchanged.
  const Case cases[] = {
      {"", "/opt/fq/P1_x", ""},
      {"/home/u/jobs/a.vqp", "/home/u/jobs/P1_x", "/home/u/jobs/P1_x"},
      {"a.vqp", "a.vqp", "a.vqp"},
  };
  for (const Case& c : cases) {
    // The function may rewrite its first argument, so it gets a copy and the table stays intact.
    std::string remembered = c.remembered;
    EXPECT_EQ(InitialProjectPath(remembered, "/opt/fq/", "P1_x"), c.start) << c.remembered;
    EXPECT_EQ(remembered, c.rememberedAfter) << c.remembered;
  }
}

// The command works on catalogue[0], which is a copy of part. Tests that switch on a feature must
// therefore change catalogue[0]; a change to part would have no effect.
class SaveVqpTest : public ::testing::Test {
 protected:
  SaveVqpTest() : commands(state, window, prompts, saveVqpPath) {
    part = fqtest::MakePart("P1", 5, 14, 0x10000);
    catalogue[0] = part;
    catalogue[1] = fqtest::EndRecord();
    state.PartList = catalogue.data();
    state.CurrentPart = &catalogue[0];
    fqtest::SelectInContext(state.ctx, catalogue[0]);
    window.buffer = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // The checksum reaches the command as the window's hexadecimal text and must arrive in the
    // context as the number 0x1A24.
    window.checksumText = "1A24";
    commands.SetProgramFolder("/opt/fq/");
    commands.SetClock(March5);
    commands.SetAppVersion(2, 7);
    commands.SetAppName("FlashQuill");
  }

  fq::adapter::TargetState state;
  FakeWindow window;
  FakePrompts prompts;
  std::string saveVqpPath;
  ProjectCommands commands;
  PartRecord part{};
  std::array<PartRecord, 2> catalogue{};
  platform::RecordingMessageService messages;
  // Declared after messages, so it is destroyed first, while the service it points to still
  // exists.
  platform::ScopedMessageService scopedMessages{&messages};
  fq::adapter::FakeAdapter adapter;
};

TEST_F(SaveVqpTest, FirstSaveStartsInProgramFolderAndNextInTheSameFolder) {
  // One queued answer for each of the two saves, taken in this order.
  messages.saveResults_ = {Chosen("/home/u/jobs/a.vqp"), Chosen("/home/u/jobs/b.vqp")};
  commands.SaveVqpCommand();
  commands.SaveVqpCommand();

  ASSERT_EQ(messages.saveRequests_.size(), 2u);
  const platform::FileDialogRequest& first = messages.saveRequests_[0];
  EXPECT_EQ(first.initialPath, "/opt/fq/P1_20250305_09_04_07");
  EXPECT_EQ(first.defaultSuffix, "vqp");
  EXPECT_TRUE(first.confirmOverwrite);
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[0].label, "velquor Project Format(*.vqp)");
  EXPECT_EQ(first.filters[1].patterns, "*.*");
  // The folder comes from the path accepted before; the name is made anew and looks the same only
  // because the clock stands still.
  EXPECT_EQ(messages.saveRequests_[1].initialPath, "/home/u/jobs/P1_20250305_09_04_07");
  EXPECT_EQ(saveVqpPath, "/home/u/jobs/b.vqp");

  const auto calls = adapter.Calls();
  ASSERT_EQ(calls.size(), 2u);
  const fq::adapter::FakeAdapter::Call& save = calls[0];
  EXPECT_EQ(save.function, fq::adapter::AdapterFunction::SaveVQP);
  EXPECT_EQ(save.ctx.codeSize, 8u);
  // Checked on the recorded call, because the context's own image handle is already cleared when
  // the command returns.
  EXPECT_TRUE(save.codeResolved);
  EXPECT_EQ(save.code, window.buffer);
  EXPECT_EQ(save.ctx.codeImage2, 0u);
  EXPECT_EQ(save.ctx.codeChecksum, 0x1A24);
  // The major version goes into the high byte and the minor into the low one: 2 and 7 give 0x0207.
  EXPECT_EQ(save.ctx.appVersion, 0x0207);
  EXPECT_EQ(save.ctx.formatTag, 31);
  EXPECT_STREQ(save.ctx.projectPath, "/home/u/jobs/a.vqp");
  // The copy is gone once the command ends.
  EXPECT_EQ(state.ctx.codeImage, 0u);
  EXPECT_TRUE(messages.shown_.empty());
}

TEST_F(SaveVqpTest, EmptyBufferShowsMessageAndAsksNothing) {
  // An empty buffer must be caught before the file dialog opens, so no request may be recorded.
  window.buffer.clear();
  commands.SaveVqpCommand();
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "The code buffer is empty !");
  EXPECT_EQ(messages.shown_[0].caption, "FlashQuill");
  EXPECT_EQ(messages.shown_[0].icon, platform::MessageIcon::Error);
  EXPECT_TRUE(messages.saveRequests_.empty());
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 0);
}

TEST_F(SaveVqpTest, NothingHappensWhileAnAdapterOperationRuns) {
  state.Busy = true;
  // A snapshot of the whole context, compared byte by byte below, so a change to a field no one
  // thought to check would show too.
  const TargetContext before = state.ctx;
  // An answer is ready, so a dialog opened by mistake would lead on to a save and be noticed.
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  commands.SaveVqpCommand();
  commands.LoadProject("/tmp/a.vqp");
  EXPECT_TRUE(messages.saveRequests_.empty());
  EXPECT_TRUE(adapter.Calls().empty());
  EXPECT_EQ(std::memcmp(&before, &state.ctx, sizeof before), 0);
}

TEST_F(SaveVqpTest, CancelledSaveDialogKeepsNewFileNamePartAndSavesNothing) {
  saveVqpPath = "/home/u/jobs/old.vqp";
  // No answer is queued, which stands for a cancelled dialog. The starting path has already
  // replaced the old one in saveVqpPath, and cancelling does not bring old.vqp back.
  commands.SaveVqpCommand();
  EXPECT_EQ(saveVqpPath, "/home/u/jobs/P1_20250305_09_04_07");
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 0);
  EXPECT_TRUE(messages.shown_.empty());
}

TEST_F(SaveVqpTest, CustomerStringOnlyForFlaggedParts) {
  // Fills all 16 bytes, so both leaving them alone and clearing them completely can be seen.
  std::memcpy(state.ctx.customerString, "PREVIOUS-CONTENT", 16);
  prompts.customerString = "ABCD";
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  commands.SaveVqpCommand();
  EXPECT_EQ(prompts.customerAsked, 0);
  ASSERT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 1);
  EXPECT_EQ(std::memcmp(adapter.Calls()[0].ctx.customerString, "PREVIOUS-CONTENT", 16), 0);

  catalogue[0].customerStringSupport = 1;
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  commands.SaveVqpCommand();
  EXPECT_EQ(prompts.customerAsked, 1);
  ASSERT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 2);
  // The last twelve entries are zero, so a shorter string must also wipe what the old one left
  // behind.
  const std::array<std::uint8_t, 16> expected = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(std::memcmp(adapter.Calls()[1].ctx.customerString, expected.data(), 16), 0);
}

TEST_F(SaveVqpTest, CustomerStringIsCutAtACharacterBoundary) {
  catalogue[0].customerStringSupport = 1;
  // Six characters of three bytes each: five fit the 16 bytes.
  prompts.customerString =
      "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE4\xB8\xB2\xE5\x95\x8A";
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  commands.SaveVqpCommand();
  // Six characters take 18 bytes. Sixteen would end one byte into the sixth, so five are kept, 15
  // bytes, and the last byte is zero.
  ASSERT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 1);
  const TargetContext saved = adapter.Calls()[0].ctx;
  EXPECT_EQ(std::memcmp(saved.customerString, prompts.customerString->data(), 15), 0);
  EXPECT_EQ(saved.customerString[15], 0);
}

TEST_F(SaveVqpTest, CancelledCustomerStringSavesNothing) {
  catalogue[0].customerStringSupport = 1;
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  // The prompt's string is left empty, which means cancelled, although the file dialog has an
  // accepted path waiting. The command must also drop its copy of the code, as the zero handle
  // shows.
  commands.SaveVqpCommand();
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 0);
  EXPECT_EQ(prompts.formAsked, 0);
  EXPECT_EQ(state.ctx.codeImage, 0u);
}

TEST_F(SaveVqpTest, RequestFormQuestionAfterSuccessOnly) {
  // Cancelled question: the project is saved, no form.
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  commands.SaveVqpCommand();
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 1);
  // The project holds the buffer as it stands, edits and all.
  EXPECT_EQ(window.buffersSaved, 1);
  EXPECT_EQ(prompts.formAsked, 1);
  EXPECT_EQ(prompts.formsShown, 0);
  EXPECT_EQ(state.ctx.formTo[0], 0);

  // Now the question is answered, so the second save fills the context's form fields and shows the
  // form from them.
  prompts.formFields = RequestFormFields{"Ann", "Bob", "PN-7"};
  messages.saveResults_ = {Chosen("/tmp/a.vqp")};
  commands.SaveVqpCommand();
  EXPECT_EQ(prompts.formsShown, 1);
  EXPECT_EQ(prompts.formToShown, "Ann");
  EXPECT_STREQ(state.ctx.formFrom, "Bob");
  EXPECT_STREQ(state.ctx.formPartNo, "PN-7");
}

TEST_F(SaveVqpTest, FailedSavesReportAndStillRememberThePath) {
  struct Case {
    std::int32_t result;
    std::vector<std::string> texts;
    std::vector<int> systemErrors;
  };
  // Four ways a failure is reported: the no-message code and the adapter error 13 stay silent, the
  // bad format has its own text, and a system error is handed to the window as its number.
  const Case cases[] = {
      {VANTIC_NO_MESSAGE, {}, {}},
      {VANTIC_E_VQP_BAD_FORMAT, {"VQP is bad format !"}, {}},
      {VANTIC_ERROR(13), {}, {}},
      {platform::kErrorAccessDenied, {}, {platform::kErrorAccessDenied}},
  };
  // The question would be answered if it came, so a count of zero shows that a failed save never
  // reaches it.
  prompts.formFields = RequestFormFields{"a", "b", "c"};
  for (const Case& c : cases) {
    // The fakes keep adding to their lists, so each row must start with them empty. buffersSaved
    // is not reset and has to stay 0 through the whole loop.
    messages.shown_.clear();
    window.systemErrors.clear();
    saveVqpPath.clear();
    adapter.SetResult(fq::adapter::AdapterFunction::SaveVQP, c.result);
    messages.saveResults_ = {Chosen("/tmp/failed.vqp")};
    commands.SaveVqpCommand();
    std::vector<std::string> texts;
    for (const auto& shown : messages.shown_) {
      texts.push_back(shown.text);
      EXPECT_EQ(shown.icon, platform::MessageIcon::Error);
    }
    EXPECT_EQ(texts, c.texts) << c.result;
    EXPECT_EQ(window.systemErrors, c.systemErrors) << c.result;
    EXPECT_EQ(window.buffersSaved, 0) << c.result;
    EXPECT_EQ(saveVqpPath, "/tmp/failed.vqp") << c.result;
    EXPECT_EQ(prompts.formAsked, 0) << c.result;
  }
}

TEST_F(SaveVqpTest, PathTooLongForTheRecordIsRefused) {
  // 5 + 251 + 4 = 260 bytes, one more than fits beside the closing NUL.
  const std::string longPath = "/tmp/" + std::string(251, 'a') + ".vqp";
  messages.saveResults_ = {Chosen(longPath)};
  commands.SaveVqpCommand();
  // The refusal is reported as a system error through the window, and the adapter is not called.
  EXPECT_EQ(window.systemErrors, std::vector<int>{platform::kErrorNameTooLong});
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 0);
  // Unlike a path whose save failed, a refused path is not remembered.
  EXPECT_NE(saveVqpPath, longPath);

  // 259 bytes still fit with the NUL.
  const std::string fitting = "/" + std::string(254, 'b') + ".vqp";
  ASSERT_EQ(fitting.size(), 259u);
  messages.saveResults_ = {Chosen(fitting)};
  commands.SaveVqpCommand();
  ASSERT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::SaveVQP), 1);
  // Reading up to the NUL gives the full path back, so neither its end nor the NUL was cut off.
  EXPECT_EQ(std::string(adapter.Calls()[0].ctx.projectPath), fitting);
}

}  // namespace
}  // namespace fq::project
