/*
 * Runs a whole Job against a fake adapter library, a message service that records boxes and plays
 * back answers, and a front end made of plain members. Each test arranges those three, calls Job's
 * public commands, then reads what was left behind: the host's buffer and logs, the boxes shown
 * and the adapter's call counts. Fixture members are built before any test body, but the Job is
 * not started, so a test can still set the remembered part or the adapter's replies before Start.
 * Selecting a part empties the host's buffer, so an image has to be loaded after the part is
 * chosen.
 */
#include "Job.h"

#include "../parts/CatalogueFixture.h"
#include "FakeAdapter.h"
#include "MessageService.h"
#include "PartContext.h"
#include "TempDir.h"
#include "Texts.h"
#include "vq_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fq::job {
namespace {

using fq::adapter::AdapterFunction;
using partstest::MakePart;

// A front end made of plain records: the buffer in memory, the code area for
// every load, and a log of what the job asked it to refresh.
class RecordingHost : public JobHost {
 public:
  // Stands in for the Select Insert Area dialog. The fill settings go back as they were requested,
  // so a test steers only the address and whether the dialog is cancelled.
  std::optional<fq::buffer::InsertAreaChoice> ChooseInsertArea(
      const fq::buffer::InsertAreaRequest& request) override {
    if (!placeImage)
      return std::nullopt;
    return fq::buffer::InsertAreaChoice{true, imageAddress, request.fillByte, request.fillUnused};
  }
  std::optional<fq::isp::IspCodeChoice> ChooseIspCode(const fq::isp::IspCodeRequest&) override {
    return std::nullopt;
  }
  std::optional<std::string> AskCustomerString() override { return std::nullopt; }
  std::optional<fq::project::RequestFormFields> AskRequestFormFields() override {
    return std::nullopt;
  }
  void ShowRequestForm(const TargetContext&, const PartRecord&) override {}
  // With no hook set the dialog counts as cancelled, so a test that wants Off-Line Mode to run
  // must install one that returns true.
  bool EditOffLineSettings(TargetContext&, std::uint32_t) override {
    return duringOffLineDialog ? duringOffLineDialog() : false;
  }
  void WriteOutput(const std::string& line) override { output.push_back(line); }
  fq::buffer::ByteView BufferBytes() const override { return buffer; }
  void AssignBuffer(fq::buffer::ByteView bytes) override {
    buffer.assign(bytes.begin(), bytes.end());
  }
  void ShowFacts(const fq::buffer::PageFacts&) override {}
  std::string BufferChecksumText() const override { return "0000"; }
  void ShowSaveChipChecksum(bool, bool) override {}
  // Does not wait for the worker itself. The hook gives a test a moment in the middle of an
  // operation, while the job still counts as busy.
  void WaitForWorker(const fq::adapter::AdapterWorker&) override {
    if (duringWorker)
      duringWorker();
  }
  void BusyChanged(bool busy) override { busyChanges.push_back(busy); }
  // Takes its snapshots at the moment of the call, because Busy and the list of boxes have both
  // moved on by the time the command returns. A test that wants them must set busyFlag and
  // boxesShown first: without busyFlag false is logged, without boxesShown nothing is.
  void RunFinished(const RunOutcome& outcome) override {
    outcomes.push_back(outcome);
    busyAtOutcome.push_back(ctx != nullptr && busyFlag != nullptr && *busyFlag);
    if (boxesShown != nullptr)
      boxesAtOutcome.push_back(boxesShown->size());
  }
  // Emptying the buffer here is why loading an image and then choosing a part leaves no code
  // behind.
  void PartSelected(const PartRecord& part) override {
    selected.push_back(fq::parts::PartDisplayName(part));
    // The context is already the part's when the page is emptied for it.
    contextMatched.push_back(ctx != nullptr && ctx->partId == part.partId);
    buffer.clear();
  }

  // Borrowed, not owned: it must point at the context of the Job that is using this host, or
  // contextMatched compares against the wrong part.
  const TargetContext* ctx = nullptr;
  fq::buffer::ByteBlock buffer;
  std::vector<std::string> selected;
  std::vector<bool> contextMatched;
  std::vector<std::string> output;
  // Runs on each WaitForWorker call until it is replaced, so whatever it captures by reference
  // must outlive the operations that follow.
  std::function<void()> duringWorker;
  std::function<bool()> duringOffLineDialog;  // its answer: OK or Cancel
  bool placeImage = true;                     // false: Select Insert Area is cancelled
  std::uint32_t imageAddress = 0;
  std::vector<bool> busyChanges;
  std::vector<RunOutcome> outcomes;
  // Busy and the boxes shown so far, as each outcome arrived.
  const bool* busyFlag = nullptr;
  const std::vector<platform::RecordingMessageService::Shown>* boxesShown = nullptr;
  std::vector<bool> busyAtOutcome;
  std::vector<std::size_t> boxesAtOutcome;
};

// The members are declared in dependency order: the message scope needs messages, and job needs
// state, host and the paths. Destruction runs the other way, so job goes first, while everything
// it was given still exists.
class JobFixture : public ::testing::Test {
 protected:
  JobFixture() {
    // The first two parts are the ones the lists offer, at index 0 and 1 in this order. HIDDEN1
    // and ELSEWHERE are there to be left out, so a change to the filter rule shows up as an extra
    // name.
    catalogue.Add(MakePart("KDR1016A", 52))
        .Add(MakePart("KDR0859", 59))
        .Add(MakePart("HIDDEN1", 90, 14, 0))
        .Add(MakePart("ELSEWHERE", 91, 77));
    // Taken after the last Add, so the pointer holds even if adding a record moves the earlier
    // ones. The job was constructed before this body runs, so the list is in place by Start, not
    // by construction.
    adapter.partList_ = const_cast<PartRecord*>(catalogue.Data());
    adapter.offLineSupported_ = 1;
    host.ctx = &state.ctx;
  }

  // Writing the same name again replaces the content, which is how tests change a file behind the
  // job's back. Binary mode keeps the bytes as given, and the temporary stream closes at the end
  // of its statement, so the file is complete before the path is returned.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fqtest::TempDir dir;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scope{&messages};
  fq::adapter::FakeAdapter adapter;
  partstest::Catalogue catalogue;
  fq::adapter::TargetState state;
  RecordingHost host;
  std::string loadPath, savePath, ispPath, vqpPath;
  int filter = 0;
  Job job{state, host, JobPaths{loadPath, savePath, filter, ispPath, vqpPath}};
};

// Intel HEX text of four bytes at address 0.
std::string HexOfFour(const std::string& bytes) {
  // Starts at 4 because the record checksum also covers the length byte; the address and type
  // bytes are zero and add nothing. The argument must be exactly four bytes long, or the fixed
  // length field would be wrong.
  unsigned sum = 4;
  std::string text = ":04000000";
  char digits[3];
  for (const char c : bytes) {
    const auto value = static_cast<unsigned char>(c);
    sum += value;
    std::snprintf(digits, sizeof digits, "%02X", value);
    text += digits;
  }
  // Two's complement of the low byte. For "CODE" the sum is 4 + 43 + 4F + 44 + 45 = 11F in hex,
  // the low byte is 1F, and 100 - 1F gives E1. The outer mask turns 100 into 00 when the low byte
  // is zero, which also keeps the text to the two digits the array has room for.
  std::snprintf(digits, sizeof digits, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  text += digits;
  text += "\n:00000001FF\n";
  return text;
}

std::string Text(const fq::buffer::ByteBlock& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The auto reload repeats the last load that put an image into the buffer,
// here a HEX file. A later load that fails, whatever the reason, must leave
// it reading that file as HEX.
class AutoReloadFixture : public JobFixture {
 protected:
  // Start comes first since the part it selects empties the buffer. The switch goes on last
  // because a part selection turns it off again.
  AutoReloadFixture() {
    job.Start();
    image = WriteFile("app.hex", HexOfFour("CODE"));
    ChooseInLoadFile(image);
    job.LoadFile();
    job.SetAutoReload(true);
  }

  // Queues the answer for one open dialog, so it must be called before each LoadFile.
  void ChooseInLoadFile(const std::string& path) {
    messages.openResults_.push_back(platform::FileDialogResult{true, path, 1});
  }

  std::string image;
};

// Each round changes app.hex on disk, makes a load of some other file fail, then returns to the
// window. Finding the new text in the buffer shows that the reload still reads app.hex and still
// decodes it as HEX.
TEST_F(AutoReloadFixture, ARefusedOrCancelledLoadKeepsWhatTheReloadReads) {
  ASSERT_EQ(Text(host.buffer), "CODE");
  const std::uint32_t flashSize = job.Part()->flashSize;
  // The sizes sit just past the limit: flashSize + 1 bytes is one too many, and four bytes placed
  // at flashSize - 2 end two bytes beyond the flash.
  const struct {
    const char* what;
    std::string file;
    std::string bytes;
    std::function<void()> arrange;
    const char* message;  // what the refusal shows; nullptr: nothing
  } cases[] = {
      {"a project the library finds malformed", "bad.vqp", "not a project",
       [&] { adapter.SetResult(fq::adapter::AdapterFunction::LoadVQP, VANTIC_E_VQP_BAD_FORMAT); },
       "VQP is bad format !"},
      {"a binary larger than the flash", "big.bin", std::string(flashSize + 1, 'B'), [] {},
       "File size is too large !"},
      {"a cancelled Select Insert Area", "other.bin", "OTHR", [&] { host.placeImage = false; },
       nullptr},
      {"an address past the flash", "other.bin", "OTHR", [&] { host.imageAddress = flashSize - 2; },
       "Address is exceed chip size !"},
  };
  int round = 0;
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.what);
    // Gives NEW0, NEW1 and so on: different each round, so a buffer left over from the round
    // before cannot pass, and still the four bytes HexOfFour needs.
    const std::string reloaded = "NEW" + std::to_string(round++);
    WriteFile("app.hex", HexOfFour(reloaded));
    refused.arrange();
    messages.shown_.clear();
    ChooseInLoadFile(WriteFile(refused.file, refused.bytes));
    job.LoadFile();
    if (refused.message != nullptr) {
      ASSERT_EQ(messages.shown_.size(), 1u);
      EXPECT_EQ(messages.shown_[0].text, refused.message);
    } else {
      EXPECT_TRUE(messages.shown_.empty());
    }

    // The refusal is still arranged at this point, so the HEX reload has to succeed without
    // relying on the Select Insert Area answer.
    job.WindowActivated();
    EXPECT_EQ(Text(host.buffer), reloaded);
    // All three settings are put back whichever case ran, so one case's refusal cannot carry over
    // into the next.
    adapter.SetResult(fq::adapter::AdapterFunction::LoadVQP, VANTIC_OK);
    host.placeImage = true;
    host.imageAddress = 0;
  }
}

// A project load replaces the buffer without being an image load, so it leaves nothing to repeat.
// The test changes app.hex afterwards to show it is no longer read, then loads it again to show
// that reloading resumes.
TEST_F(AutoReloadFixture, AfterAProjectLoadNothingReloadsUntilTheNextImageLoad) {
  const std::int32_t partId = job.Part()->partId;
  std::uint8_t projectCode[] = {'V', 'Q', 'P', '!'};
  const std::uint32_t code = vqBlockHandle(projectCode);
  // The fake library names the part at every stage but hands over code at stage 1 alone. The part
  // id is one the job already knows, so the project's part can be found in the catalogue.
  adapter.onLoadVqp_ = [&](TargetContext* ctx, std::int32_t stage) {
    ctx->partId = partId;
    if (stage == 1) {
      ctx->codeImage = code;
      ctx->codeSize = sizeof projectCode;
    }
    return VANTIC_OK;
  };
  ChooseInLoadFile(WriteFile("job.vqp", "project file bytes"));
  job.LoadFile();
  // Released once the load is over; the host's buffer holds its own copy of the bytes, which the
  // next check reads.
  vqReleaseBlockHandle(code);
  ASSERT_EQ(Text(host.buffer), "VQP!");

  WriteFile("app.hex", HexOfFour("NEW1"));
  // The switch is set again after the part selection the project made.
  job.SetAutoReload(true);
  job.WindowActivated();
  EXPECT_EQ(Text(host.buffer), "VQP!");

  // The file holds NEW1 when it is loaded here, so the NEW2 found at the end can only have come
  // from the reload.
  ChooseInLoadFile(image);
  job.LoadFile();
  WriteFile("app.hex", HexOfFour("NEW2"));
  job.WindowActivated();
  EXPECT_EQ(Text(host.buffer), "NEW2");
}

// Off-Line Mode holds Busy while its dialog is open and while it runs; a
// return to the window meanwhile is delivered once, as soon as it ends,
// whether the dialog was confirmed or cancelled.
TEST_F(AutoReloadFixture, AReturnDuringOffLineModeReloadsOnceItEnds) {
  for (const bool confirmed : {true, false}) {
    SCOPED_TRACE(confirmed ? "OK" : "Cancel");
    host.busyChanges.clear();
    WriteFile("app.hex", HexOfFour("OLD!"));
    // Brings the buffer to a known OLD! first; in the second round it still holds NEW! and the
    // file LATE.
    job.WindowActivated();
    ASSERT_EQ(Text(host.buffer), "OLD!");
    WriteFile("app.hex", HexOfFour("NEW!"));

    std::string duringDialog;
    host.duringOffLineDialog = [&] {
      EXPECT_TRUE(job.Busy());
      job.WindowActivated();
      duringDialog = Text(host.buffer);
      return confirmed;
    };
    const int runsBefore = adapter.CallCount(fq::adapter::AdapterFunction::OffLineMode);
    job.OffLineMode();

    EXPECT_EQ(duringDialog, "OLD!");
    EXPECT_EQ(Text(host.buffer), "NEW!");
    // Exactly one rise and one fall: neither the plain reload above nor the held-back one reports
    // a busy change of its own.
    EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
    // A cancelled dialog never reaches the adapter, yet the held-back reload happens all the same.
    EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::OffLineMode) - runsBefore,
              confirmed ? 1 : 0);

    // Delivered once: the next command does not reload again.
    WriteFile("app.hex", HexOfFour("LATE"));
    ASSERT_TRUE(job.CheckId());
    EXPECT_EQ(Text(host.buffer), "NEW!");
  }
}

// One entry in the selected log shows that Start goes straight to the remembered part, without
// first selecting another. Off-line mode stays disabled although the library offers it, because no
// code has been loaded.
TEST_F(JobFixture, StartSelectsTheRememberedPartOnce) {
  job.SetRememberedPart("KDR0859");
  job.Start();

  ASSERT_NE(job.Part(), nullptr);
  EXPECT_EQ(job.Part()->partId, 59);
  EXPECT_EQ(state.CurrentPart, job.Part());
  EXPECT_EQ(job.Options().part(), job.Part());
  EXPECT_EQ(host.selected, (std::vector<std::string>{"KDR0859"}));
  EXPECT_EQ(host.contextMatched, (std::vector<bool>{true}));
  EXPECT_FALSE(job.OffLineModeEnabled());

  job.ChoosePart(0);
  EXPECT_EQ(host.selected.back(), "KDR1016A");
  EXPECT_EQ(state.ctx.partId, 52);
  EXPECT_EQ(job.RememberedPart(), "KDR1016A");
  // Whether off-line mode is offered was asked at the start only.
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::IsSupportOffLineMode), 1);
}

// The command line lists the parts by the same rule the lists are filled
// with: walking every type and series of the lists gives the same parts.
TEST_F(JobFixture, ListedPartsAreWhatTheListsOffer) {
  job.Start();
  std::vector<std::string> offered;
  // A reference, so each ChooseType and ChooseSeries below changes what Series() and Parts()
  // return through it.
  const fq::parts::DeviceSelection& lists = job.Selection();
  for (int type = 0; type < lists.Types().Size(); ++type) {
    job.ChooseType(type);
    for (int series = 0; series < lists.Series().Size(); ++series) {
      job.ChooseSeries(series);
      for (const fq::parts::ChoiceItem& item : lists.Parts().Items())
        offered.push_back(item.text);
    }
  }
  std::vector<std::string> listed;
  for (const fq::parts::ListedPart& part : job.ListedParts()) {
    listed.push_back(part.name);
    EXPECT_EQ(part.type, "Cortex-M0");
    EXPECT_EQ(part.series, "KDR Series");
  }
  EXPECT_EQ(listed, offered);
  // Spelled out as well, since two empty lists would also compare equal above.
  EXPECT_EQ(listed, (std::vector<std::string>{"KDR1016A", "KDR0859"}));
}

// Names match exactly, including case, and a name the lists do not offer leaves the current part
// in place. As kdr0859 differs from the selected part in case alone, the returned false is what
// tells a refusal from a match.
TEST_F(JobFixture, APartIsSelectedByNameThroughTheLists) {
  job.Start();
  EXPECT_TRUE(job.SelectPartNamed("KDR0859"));
  EXPECT_EQ(job.Part()->partId, 59);
  EXPECT_EQ(job.Selection().Parts().Selected(), 1);
  for (const char* name : {"HIDDEN1", "ELSEWHERE", "kdr0859"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(job.SelectPartNamed(name));
    EXPECT_EQ(job.Part()->partId, 59);
  }
}

TEST_F(JobFixture, OffLineModeNeedsNewCodeAndTheLibrarysOffer) {
  const std::string image = WriteFile("app.bin", "CODE");
  for (const std::int32_t supported : {1, 0}) {
    SCOPED_TRACE(supported);
    // Set before Start, which is when the library is asked. That is also why each round needs a
    // new Job with a state of its own.
    adapter.offLineSupported_ = supported;
    fq::adapter::TargetState fresh;
    Job other{fresh, host, JobPaths{loadPath, savePath, filter, ispPath, vqpPath}};
    host.ctx = &fresh.ctx;
    other.Start();
    EXPECT_FALSE(other.OffLineModeEnabled());
    ASSERT_EQ(other.LoadImageFile(image, false), 0);
    EXPECT_EQ(other.OffLineModeEnabled(), supported == 1);
    // Choosing a part takes the new code away, so the mode is disabled again even where the
    // library offers it.
    other.ChoosePart(1);
    EXPECT_FALSE(other.OffLineModeEnabled());
  }
}

// The return to the window arrives from inside the worker wait. The buffer must still read CODE
// there, so the bytes being programmed do not change mid-operation, and NEW CODE once the command
// has returned.
TEST_F(JobFixture, AReturnDuringAnOperationReloadsOnceItEnds) {
  job.Start();
  const std::string image = WriteFile("app.bin", "CODE");
  ASSERT_EQ(job.LoadImageFile(image, false), 0);
  job.SetAutoReload(true);
  WriteFile("app.bin", "NEW CODE");

  std::string duringOperation;
  host.duringWorker = [&] {
    job.WindowActivated();
    duringOperation.assign(host.buffer.begin(), host.buffer.end());
  };
  ASSERT_TRUE(job.UpdateTarget());

  EXPECT_EQ(duringOperation, "CODE");
  EXPECT_EQ(std::string(host.buffer.begin(), host.buffer.end()), "NEW CODE");
}

// An empty buffer would leave the chip erased: Update Target asks first,
// naming the fill byte, and only Yes reaches the adapter.
TEST_F(JobFixture, UpdateTargetWithAnEmptyBufferAsksBeforeErasing) {
  struct Case {
    const char* name;
    int language;
    std::uint8_t fill;
    platform::MessageAnswer answer;
    const char* question;
    int runs;
  };
  // The question prints the fill byte as two hex digits, so 0x00 appears as 00. The Chinese case
  // shows that the text follows the language set at the time of the command.
  const Case cases[] = {
      {"yes, FF", fq::texts::kEnglish, 0xFF, platform::MessageAnswer::Yes,
       "The code buffer is empty. Erase the chip to FF?", 1},
      {"no, 00", fq::texts::kEnglish, 0x00, platform::MessageAnswer::No,
       "The code buffer is empty. Erase the chip to 00?", 0},
      {"no, Chinese", fq::texts::kChinese, 0xFF, platform::MessageAnswer::No,
       "代码缓冲区是空的。将芯片擦除为 FF？", 0},
  };
  job.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fq::texts::SetLanguageIndex(c.language);
    messages.shown_.clear();
    const int before = adapter.CallCount(AdapterFunction::UpdateTarget);
    state.ctx.fillByte = c.fill;
    messages.answers_ = {c.answer};
    // True even when the answer is No: the command was accepted and then declined. False is what
    // it returns while another command holds Busy.
    EXPECT_TRUE(job.UpdateTarget());
    ASSERT_GE(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, c.question);
    EXPECT_EQ(messages.shown_[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(adapter.CallCount(AdapterFunction::UpdateTarget) - before, c.runs);
    // Yes goes on to the run and its result; No shows nothing more.
    EXPECT_EQ(messages.shown_.size(), 1u + static_cast<unsigned>(c.runs));
    EXPECT_FALSE(state.Busy);
  }
  // The language outlasts this test's loop, so it is put back to English before the result text
  // below is compared.
  fq::texts::SetLanguageIndex(fq::texts::kEnglish);

  // With code in the buffer nothing is asked.
  messages.shown_.clear();
  ASSERT_EQ(job.LoadImageFile(WriteFile("app.bin", "CODE"), false), 0);
  EXPECT_TRUE(job.UpdateTarget());
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Update Target ok !");
}

// Each of the four adapter commands that ran hands its front end one outcome,
// before its result box and while Busy still holds, passing or failing.
TEST_F(JobFixture, EveryCommandThatRanHandsOneOutcome) {
  struct Case {
    const char* name;
    RunCommand command;
    AdapterFunction function;
    std::int32_t result;  // the library call's own result
    std::int32_t answer;  // Check ID's answer, the checksum read
    bool passed;
    std::int64_t code;
    const char* text;
    bool chipKnown;
  };
  // A case's code is the library call's own result if that failed, else the answer: the locked
  // chip has result 0 and answer 1, so the code is 1 and the run failed. The checksum read returns
  // 0x5A5AA, of which the low 16 bits, 0xA5AA, are reported. Each name must begin with its
  // command's name, as a check below compares the two.
  const Case cases[] = {
      {"program", RunCommand::Program, AdapterFunction::UpdateTarget, 0, 0, true, 0,
       "Update Target ok !", true},
      {"program, wrong target", RunCommand::Program, AdapterFunction::UpdateTarget, 0x2000000B, 0,
       false, 0x2000000B, "Target is not \"KDR1016A\" !", false},
      {"check-id", RunCommand::CheckId, AdapterFunction::CheckDeviceID, 0, 0, true, 0,
       "KDR1016A : PASS !", false},
      {"check-id, locked", RunCommand::CheckId, AdapterFunction::CheckDeviceID, 0, 1, false, 1,
       "KDR1016A : IC is Locked!", false},
      {"check-id, no adapter", RunCommand::CheckId, AdapterFunction::CheckDeviceID,
       VANTIC_E_NO_ADAPTER, 0, false, VANTIC_E_NO_ADAPTER, "Carrow is not found !", false},
      {"read-checksum", RunCommand::ReadChecksum, AdapterFunction::ReadChecksum, 0, 0x5A5AA, true,
       0, "Chip Checksum : 0xA5AA", true},
      {"read-checksum, not responding", RunCommand::ReadChecksum, AdapterFunction::ReadChecksum,
       VANTIC_E_NOT_RESPONDING, 0, false, VANTIC_E_NOT_RESPONDING, "The device is not responding !",
       false},
      {"offline", RunCommand::OffLine, AdapterFunction::OffLineMode, 0, 0, true, 0,
       "Off-Line Mode ok !", false},
      {"offline, no adapter", RunCommand::OffLine, AdapterFunction::OffLineMode,
       VANTIC_E_NO_ADAPTER, 0, false, VANTIC_E_NO_ADAPTER, "Carrow is not found !", false},
  };
  host.busyFlag = &state.Busy;
  host.boxesShown = &messages.shown_;
  // Confirms the dialog, else the off-line cases would end as NotRun and hand over no outcome.
  host.duringOffLineDialog = [] { return true; };
  job.Start();
  ASSERT_TRUE(job.SelectPartNamed("KDR1016A"));
  ASSERT_EQ(job.LoadImageFile(WriteFile("app.bin", "CODE"), false), 0);
  // The chip checksum worked out for the loaded image; a passing program run must report this
  // value, not one read back.
  const std::uint16_t imageChip = state.ctx.chipChecksum;
  // Else an outcome that left the checksum at zero would pass for known.
  ASSERT_NE(imageChip, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.outcomes.clear();
    host.busyAtOutcome.clear();
    host.boxesAtOutcome.clear();
    messages.shown_.clear();
    adapter.SetResult(c.function, c.result);
    // The same answer goes to both settings; each case checks the one its command uses.
    adapter.checkAnswer_ = c.answer;
    adapter.checksumValue_ = c.answer;
    switch (c.command) {
      case RunCommand::Program:
        EXPECT_TRUE(job.UpdateTarget());
        break;
      case RunCommand::CheckId:
        EXPECT_TRUE(job.CheckId());
        break;
      case RunCommand::ReadChecksum:
        EXPECT_TRUE(job.ReadChipChecksum());
        break;
      case RunCommand::OffLine:
        EXPECT_EQ(job.OffLineMode(), project::OffLineRun::Ran);
        break;
    }
    // Clears the failure so that it cannot reach a later case that calls the same function.
    adapter.SetResult(c.function, 0);

    ASSERT_EQ(host.outcomes.size(), 1u);
    const RunOutcome& outcome = host.outcomes[0];
    // The name leads each case's own name, as flashquill-cli spells it.
    EXPECT_EQ(std::string(c.name).substr(0, RunCommandName(c.command).size()),
              RunCommandName(outcome.command));
    EXPECT_EQ(outcome.command, c.command);
    EXPECT_EQ(outcome.passed, c.passed);
    EXPECT_EQ(outcome.resultCode, c.code);
    EXPECT_EQ(outcome.resultText, c.text);
    // The size of the loaded CODE image, given for failing runs too.
    EXPECT_EQ(outcome.codeSize, 4u);
    EXPECT_GE(outcome.durationMs, 0);
    if (!c.chipKnown)
      EXPECT_EQ(outcome.chipChecksum, std::nullopt);
    else if (c.command == RunCommand::ReadChecksum)
      EXPECT_EQ(outcome.chipChecksum, std::optional<std::uint16_t>(0xA5AA));
    else
      EXPECT_EQ(outcome.chipChecksum, std::optional<std::uint16_t>(imageChip));
    // The box the outcome names comes after it.
    EXPECT_EQ(host.busyAtOutcome, (std::vector<bool>{true}));
    EXPECT_EQ(host.boxesAtOutcome, (std::vector<std::size_t>{0}));
    ASSERT_EQ(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, c.text);
  }
}

// Covers three ways to stop early: a question answered No, a cancelled dialog and a Busy already
// held. The first returns true and the last false, so the return value alone does not tell a
// caller whether the command ran.
TEST_F(JobFixture, ACommandRefusedBeforeItRanHandsNoOutcome) {
  job.Start();
  ASSERT_TRUE(job.SelectPartNamed("KDR1016A"));

  // The erase question answered No.
  messages.answers_ = {platform::MessageAnswer::No};
  EXPECT_TRUE(job.UpdateTarget());

  ASSERT_EQ(job.LoadImageFile(WriteFile("app.bin", "CODE"), false), 0);
  // The Off-Line Mode dialog cancelled.
  host.duringOffLineDialog = [] { return false; };
  EXPECT_EQ(job.OffLineMode(), project::OffLineRun::NotRun);

  // Another command holds Busy.
  state.Busy = true;
  EXPECT_FALSE(job.UpdateTarget());
  EXPECT_FALSE(job.CheckId());
  EXPECT_FALSE(job.ReadChipChecksum());
  state.Busy = false;

  EXPECT_TRUE(host.outcomes.empty());
  EXPECT_EQ(adapter.CallCount(AdapterFunction::UpdateTarget), 0);
}

// The duration is the library call's, measured around it.
TEST_F(JobFixture, TheOutcomeTimesTheLibraryCall) {
  // The replacement lambda captures nothing, so it reaches the fake through a static. The static
  // is assigned afresh on every run because each test has its own adapter.
  static const fq::adapter::AdapterApi* fake = nullptr;
  fake = &adapter.api();
  // A copy, so replacing one entry leaves the fake's own table intact for the lambda to call on
  // to.
  fq::adapter::AdapterApi api = adapter.api();
  api.CheckDeviceID = [](TargetContext* ctx, std::int32_t* answer) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return fake->CheckDeviceID(ctx, answer);
  };
  fq::adapter::ScopedAdapterApi scope(api);
  job.Start();
  ASSERT_TRUE(job.CheckId());
  ASSERT_EQ(host.outcomes.size(), 1u);
  EXPECT_GE(host.outcomes[0].durationMs, 60);
  // Loose enough for a slow machine, yet it still catches a wrong unit: 60 ms counted in
  // microseconds would be at least 60000.
  EXPECT_LT(host.outcomes[0].durationMs, 10000);
}

}  // namespace
}  // namespace fq::job
