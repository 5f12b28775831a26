// One job of the command line: the part, its hardware options, the code
// buffer, the project and the adapter operations, run through the very
// flows the window runs (DeviceSelection, OptionPanelModel, ImageFiles,
// IspInsertion, ProjectCommands, OperationRunner) with console answers in
// place of dialogs.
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
#include "DeviceSelection.h"
#include "ImageFiles.h"
#include "IspInsertion.h"
#include "OperationRunner.h"
#include "OptionPanelModel.h"
#include "ProjectCommands.h"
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

// A listed part as the window's device lists offer it.
struct ListedPart {
  const PartRecord* record = nullptr;
  std::string name;
  std::string type;
  std::string series;
};

// One hardware option as the option panel shows it now.
struct OptionState {
  std::string name;
  bool isList = false;
  std::string value;                 // the selected item's text, or "0"/"1"
  std::vector<std::string> choices;  // what the panel offers now
};

class CliJob : private ProjectWindow, private ProjectPrompts {
 public:
  // `echo` receives each message box text as one line; `progress` is where
  // worker progress is drawn (nullptr: nowhere).
  CliJob(TargetState& state, std::function<void(const std::string&)> echo,
         ConsoleProgress* progress);
  ~CliJob() override;
  CliJob(const CliJob&) = delete;
  CliJob& operator=(const CliJob&) = delete;

  // The catalogue from the library; the listed parts the window offers.
  // The program version stored with saved projects.
  void SetAppVersion(unsigned major, unsigned minor);

  void LoadCatalogue();
  const std::vector<ListedPart>& Parts() const { return parts_; }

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
  ByteView buffer() const { return buffer_.BufferBytes(); }
  // The buffer's checksums as the flash page shows them.
  std::uint16_t BufferChecksum() const;
  std::uint16_t ChipChecksum() const;
  std::vector<OptionState> Options() const;

 private:
  // ProjectWindow
  ByteView BufferBytes() const override { return buffer_.BufferBytes(); }
  std::string BufferChecksumText() const override;
  bool SelectProjectPart(const PartRecord& part) override;
  void ShowLoadedOptions() override;
  void AssignBuffer(ByteView code) override { buffer_.AssignBuffer(code); }
  void ShowProjectFacts(const PageFacts& facts) override;
  void ShowSaveChipChecksum(bool, bool) override {}
  void SetOffLineModeEnabled(bool) override {}
  void ShowSystemError(int code) override;
  void RunOffLineOperation() override;

  // ProjectPrompts
  std::optional<std::string> AskCustomerString() override { return customerString_; }
  std::optional<RequestFormFields> AskRequestFormFields() override;
  void ShowRequestForm(const TargetContext&, const PartRecord&) override {}
  bool EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) override;

  void PartSelected(const PartRecord& part);
  Status Failure(int exitCode, std::size_t firstMessage, std::string fallback) const;
  Status ApplyOption(const std::string& name, const std::string& value);
  Status NeedCode() const;

  TargetState& state_;
  ConsoleMessages messages_;
  platform::ScopedMessageService installedMessages_;
  ScopedRecordingAdapter recordingAdapter_;
  platform::ConsoleMessageDispatcher dispatcher_;
  ConsoleProgress* progress_;

  ConsoleBuffer buffer_;
  ScriptedInsertArea areaChooser_;
  ScriptedIspChooser ispChooser_;
  parts::DeviceSelection selection_;
  parts::OptionPanelModel options_;
  std::string loadFilePath_;
  std::string saveBufferPath_;
  int lastFilterIndex_ = 0;
  std::string insertIspPath_;
  std::string saveVqpPath_;
  std::unique_ptr<ImageFiles> files_;
  std::unique_ptr<IspInsertion> isp_;
  std::unique_ptr<ProjectCommands> commands_;
  OperationRunner runner_;
  std::vector<std::string> outputLines_;
  std::vector<ListedPart> parts_;

  std::optional<std::string> customerString_;
  bool projectSaved_ = false;
  bool projectShown_ = false;
  bool offLineRan_ = false;
  const CliArgs* offLineArgs_ = nullptr;
  std::string offLineRefusal_;
};

}  // namespace fq::cli
