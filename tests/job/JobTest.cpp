#include "Job.h"

#include "../parts/CatalogueFixture.h"
#include "FakeAdapter.h"
#include "MessageService.h"
#include "PartContext.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using fq::AdapterFunction;
using partstest::MakePart;

// A front end made of plain records: the buffer in memory, the code area for
// every load, and a log of what the job asked it to refresh.
class RecordingHost : public fq::JobHost {
 public:
  std::optional<fq::InsertAreaChoice> ChooseInsertArea(
      const fq::InsertAreaRequest& request) override {
    return fq::InsertAreaChoice{true, 0, request.fillByte, request.fillUnused};
  }
  std::optional<fq::IspCodeChoice> ChooseIspCode(const fq::IspCodeRequest&) override {
    return std::nullopt;
  }
  std::optional<std::string> AskCustomerString() override { return std::nullopt; }
  std::optional<fq::RequestFormFields> AskRequestFormFields() override { return std::nullopt; }
  void ShowRequestForm(const TargetContext&, const PartRecord&) override {}
  bool EditOffLineSettings(TargetContext&, std::uint32_t) override { return false; }
  void WriteOutput(const std::string& line) override { output.push_back(line); }
  fq::ByteView BufferBytes() const override { return buffer; }
  void AssignBuffer(fq::ByteView bytes) override { buffer.assign(bytes.begin(), bytes.end()); }
  void ShowFacts(const fq::PageFacts&) override {}
  std::string BufferChecksumText() const override { return "0000"; }
  void ShowSaveChipChecksum(bool, bool) override {}
  void WaitForWorker(const fq::AdapterWorker&) override {
    if (duringWorker)
      duringWorker();
  }
  void PartSelected(const PartRecord& part) override {
    selected.push_back(parts::PartDisplayName(part));
    // The context is already the part's when the page is emptied for it.
    contextMatched.push_back(ctx != nullptr && ctx->partId == part.partId);
    buffer.clear();
  }

  const TargetContext* ctx = nullptr;
  fq::ByteBlock buffer;
  std::vector<std::string> selected;
  std::vector<bool> contextMatched;
  std::vector<std::string> output;
  std::function<void()> duringWorker;
};

class JobFixture : public ::testing::Test {
 protected:
  JobFixture() {
    catalogue.Add(MakePart("KDR1016A", 52))
        .Add(MakePart("KDR0859", 59))
        .Add(MakePart("HIDDEN1", 90, 14, 0))
        .Add(MakePart("ELSEWHERE", 91, 77));
    adapter.partList = const_cast<PartRecord*>(catalogue.Data());
    adapter.offLineSupported = 1;
    host.ctx = &state.ctx;
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fqtest::TempDir dir;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scope{&messages};
  fq::FakeAdapter adapter;
  partstest::Catalogue catalogue;
  fq::TargetState state;
  RecordingHost host;
  std::string loadPath, savePath, ispPath, vqpPath;
  int filter = 0;
  fq::Job job{state, host, fq::JobPaths{loadPath, savePath, filter, ispPath, vqpPath}};
};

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
  EXPECT_EQ(adapter.CallCount(AdapterFunction::IsSupportOffLineMode), 1);
}

// The command line lists the parts by the same rule the lists are filled
// with: walking every type and series of the lists gives the same parts.
TEST_F(JobFixture, ListedPartsAreWhatTheListsOffer) {
  job.Start();
  std::vector<std::string> offered;
  const parts::DeviceSelection& lists = job.Selection();
  for (int type = 0; type < lists.Types().Size(); ++type) {
    job.ChooseType(type);
    for (int series = 0; series < lists.Series().Size(); ++series) {
      job.ChooseSeries(series);
      for (const parts::ChoiceItem& item : lists.Parts().Items())
        offered.push_back(item.text);
    }
  }
  std::vector<std::string> listed;
  for (const parts::ListedPart& part : job.ListedParts()) {
    listed.push_back(part.name);
    EXPECT_EQ(part.type, "Cortex-M0");
    EXPECT_EQ(part.series, "KDR Series");
  }
  EXPECT_EQ(listed, offered);
  EXPECT_EQ(listed, (std::vector<std::string>{"KDR1016A", "KDR0859"}));
}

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
    adapter.offLineSupported = supported;
    fq::TargetState fresh;
    fq::Job other{fresh, host, fq::JobPaths{loadPath, savePath, filter, ispPath, vqpPath}};
    host.ctx = &fresh.ctx;
    other.Start();
    EXPECT_FALSE(other.OffLineModeEnabled());
    ASSERT_EQ(other.LoadImageFile(image, false), 0);
    EXPECT_EQ(other.OffLineModeEnabled(), supported == 1);
    other.ChoosePart(1);
    EXPECT_FALSE(other.OffLineModeEnabled());
  }
}

TEST_F(JobFixture, AReturnDuringAnOperationReloadsOnceItEnds) {
  job.Start();
  const std::string image = WriteFile("app.bin", "CODE");
  ASSERT_EQ(job.LoadImageFile(image, false), 0);
  loadPath = image;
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

}  // namespace
