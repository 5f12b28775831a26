// One job of the command line: the window's Job with console answers in
// place of dialogs, and the status of each step for the report.
//
// Guarantees:
//  - every step reports a Status whose exit code says what failed: usage (2),
//    input (3) or adapter (4); the message is the text the window would have
//    shown, or the command line's own text;
//  - nothing asks a person: every question is answered from the arguments,
//    and a request the window's dialogs would not offer is refused;
//  - while the job lives, message boxes go to its recorder, adapter calls
//    through the recording table, and worker messages to its console
//    dispatcher; all three are restored when it ends;
//  - the window's settings file is neither read nor written.
#pragma once

#include "CliArgs.h"
#include "ConsoleHosts.h"
#include "ConsoleMessageDispatcher.h"
#include "Job.h"
#include "RecordingAdapter.h"
#include "TargetState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fq::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitInternal = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInput = 3;
inline constexpr int kExitAdapter = 4;

struct Status {
  int exitCode = kExitOk;
  std::string message;
  bool ok() const { return exitCode == kExitOk; }
};

// One hardware option as the option panel shows it now.
struct OptionState {
  std::string name;
  bool isList = false;
  std::string value;                 // the selected item's text, or "0"/"1"
  std::vector<std::string> choices;  // what the panel offers now
};

class CliJob : private job::JobHost {
 public:
  // `echo` receives each message box text as one line; `progress` is where
  // worker progress is drawn (nullptr: nowhere).
  CliJob(adapter::TargetState& state, std::function<void(const std::string&)> echo,
         ConsoleProgress* progress);
  ~CliJob() override;
  CliJob(const CliJob&) = delete;
  CliJob& operator=(const CliJob&) = delete;

  // The program version stored with saved projects.
  void SetAppVersion(unsigned major, unsigned minor);

  // The catalogue from the library; the listed parts the window offers.
  void LoadCatalogue();
  const std::vector<fq::parts::ListedPart>& Parts() const { return parts_; }

  Status SelectPart(const std::string& name);
  // NAME=VALUE pairs in order, against what the option panel offers.
  Status ApplyOptions(const std::vector<std::pair<std::string, std::string>>& options);
  // Load File for each image file, then Insert ISP when asked.
  Status ComposeImage(const CliArgs& args);
  Status LoadProject(const std::string& path);

  Status WriteBuffer(const std::string& path) const;
  Status SaveProject(const std::string& path, const std::optional<std::string>& customerString);
  Status Program();
  Status CheckId();
  // The chip checksum read from the target in `value`.
  Status ReadChecksum(std::uint16_t& value);
  Status OffLine(const CliArgs& args);

  const TargetContext& ctx() const { return state_.ctx; }
  const PartRecord* part() const { return state_.CurrentPart; }
  buffer::ByteView buffer() const { return buffer_.BufferBytes(); }
  // The buffer's checksums as the flash page shows them.
  std::uint16_t BufferChecksum() const;
  std::uint16_t ChipChecksum() const;
  std::vector<OptionState> Options() const;

 private:
  // JobHost
  std::optional<buffer::InsertAreaChoice> ChooseInsertArea(
      const buffer::InsertAreaRequest& request) override {
    return areaChooser_.Choose(request);
  }
  std::optional<isp::IspCodeChoice> ChooseIspCode(const isp::IspCodeRequest& request) override {
    return ispChooser_.Choose(request);
  }
  std::optional<std::string> AskCustomerString() override { return customerString_; }
  std::optional<project::RequestFormFields> AskRequestFormFields() override;
  void ShowRequestForm(const TargetContext&, const PartRecord&) override {}
  bool EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) override;
  void WriteOutput(const std::string& line) override;
  buffer::ByteView BufferBytes() const override { return buffer_.BufferBytes(); }
  void AssignBuffer(buffer::ByteView code) override { buffer_.AssignBuffer(code); }
  void ShowFacts(const buffer::PageFacts& facts) override;
  std::string BufferChecksumText() const override;
  void ShowSaveChipChecksum(bool, bool) override {}
  std::uint32_t ProgressWindow() const override;
  void WaitForWorker(const adapter::AdapterWorker& worker) override;
  void WorkerEnded() override { dispatcher_.Wake(); }
  void PartSelected(const PartRecord&) override { buffer_.Clear(); }

  Status Failure(int exitCode, std::size_t firstMessage, std::string fallback) const;
  Status ApplyOption(const std::string& name, const std::string& value);
  Status NeedCode() const;

  adapter::TargetState& state_;
  ConsoleMessages messages_;
  platform::ScopedMessageService installedMessages_;
  ScopedRecordingAdapter recordingAdapter_;
  platform::ConsoleMessageDispatcher dispatcher_;
  ConsoleProgress* progress_;

  ConsoleBuffer buffer_;
  ScriptedInsertArea areaChooser_;
  ScriptedIspChooser ispChooser_;
  std::string loadFilePath_;
  std::string saveBufferPath_;
  int lastFilterIndex_ = 0;
  std::string insertIspPath_;
  std::string saveVqpPath_;
  job::Job job_;
  std::vector<std::string> outputLines_;
  std::vector<fq::parts::ListedPart> parts_;

  std::optional<std::string> customerString_;
  bool projectSaved_ = false;
  bool factsShown_ = false;
  const CliArgs* offLineArgs_ = nullptr;
  std::string offLineRefusal_;
};

}  // namespace fq::cli
