// The main window on the simulated library with a history of its own: the
// state and config folders in the test's scratch folder, the Off-Line dialog
// accepted as it stands, and the rows read back from the station's file.
#pragma once

#include "CFlashQuillDlg.h"
#include "CMainFlashDlg.h"
#include "CodeAreaChooser.h"
#include "Dialog.h"
#include "HistoryStore.h"
#include "ProjectHost.h"
#include "RunHistory.h"
#include "ScopedEnv.h"
#include "SimulatedLibraryFixture.h"
#include "Texts.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fq::shell {

using history::HistoryRun;

// Accepts the Off-Line Mode dialog as it stands; nothing else is asked.
struct AcceptingPrompts : project::ProjectPrompts {
  // An empty optional means that no answer was given.
  std::optional<std::string> AskCustomerString() override { return std::nullopt; }
  std::optional<project::RequestFormFields> AskRequestFormFields() override { return std::nullopt; }
  void ShowRequestForm(const TargetContext&, const PartRecord&) override {}
  // Reports acceptance without touching the context, so the run uses the settings already there.
  bool EditOffLineSettings(TargetContext&, std::uint32_t) override { return true; }
};

struct HistoryWindowFixture : SimulatedLibraryFixture {
  // The order of these members matters. The paths come before the variables that take their text,
  // and the window comes last, so it is destroyed first, while the environment, the chooser and
  // the prompts it uses still exist.
  std::filesystem::path stateHome = dir / "state";
  std::filesystem::path configHome = dir / "config";
  fqtest::ScopedEnv stateEnv{"XDG_STATE_HOME", stateHome.c_str()};
  fqtest::ScopedEnv configEnv{"XDG_CONFIG_HOME", configHome.c_str()};
  CodeAreaChooser areas;
  AcceptingPrompts prompts;
  std::unique_ptr<CFlashQuillDlg> window;

  HistoryWindowFixture() { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // Creates the folder first because a file stream does not. Tests call this before Open so that
  // the window starts with these settings.
  void WriteHistorySettings(const std::string& text) {
    std::filesystem::create_directories(configHome / "FlashQuill");
    std::ofstream(configHome / "FlashQuill" / "history.ini") << text;
  }

  // Separate from the constructor, so a test can write settings or change the environment before
  // the window exists.
  void Open() {
    ShellEnvironment environment;
    environment.programPath = (dir / "flashquill").string();
    environment.appName = "flashquill";
    environment.localeName = "en_US.UTF-8";
    environment.versionFile = platform::CurrentExecutablePath();
    window = std::make_unique<CFlashQuillDlg>(environment, state,
                                              WindowAnswers{&areas, nullptr, &prompts});
    window->show();
  }

  // Lets the start-up send and any send under way finish.
  void Settle() {
    // Runs first so that a start-up send still waiting in the event queue can begin; otherwise
    // Sending() could be false too early.
    QApplication::processEvents();
    // Waits at most about 500 * 10 ms = 5 seconds, then returns without a failure, leaving the
    // caller's checks to notice.
    for (int i = 0; i < 500 && window->History().Sending(); ++i) {
      QThread::msleep(10);
      QApplication::processEvents();
    }
  }

  // Writes the bytes 1, 8, 15 and so on, cut to eight bits: index 37 gives 260, stored as 4. Each
  // call overwrites the same file, and the returned path can be compared with a row's file name.
  std::string LoadCode(std::size_t size) {
    const std::filesystem::path file = dir / "app.bin";
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>(i * 7 + 1);
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_TRUE(window->OpenFile(QString::fromStdString(file.string())));
    return file.string();
  }

  void Click(int controlId) {
    qobject_cast<QAbstractButton*>(platform::FindControl(window.get(), controlId))->click();
  }

  QString PageField(int controlId) const {
    return platform::ControlText(window->FlashPage()->control(controlId));
  }

  // Opens the store anew on each call, so the rows come from the file and not from the window's
  // memory. The path is looked up at that moment and follows the current environment.
  std::vector<HistoryRun> Rows() const {
    std::string error;
    const std::unique_ptr<history::HistoryStore> store =
        history::HistoryStore::Open(history::DefaultHistoryPath(), error);
    EXPECT_NE(store, nullptr) << error;
    if (store == nullptr)
      return {};
    // The empty query sets no filter. If it fails, the failure is recorded and the caller gets an
    // empty list.
    std::optional<std::vector<HistoryRun>> rows = store->Query({}, error);
    EXPECT_TRUE(rows.has_value()) << error;
    return rows.value_or(std::vector<HistoryRun>());
  }
};

}  // namespace fq::shell
