// The window keeps the history of its adapter runs: one row per run on the
// library's simulated adapter, the result line beside it, a history that
// cannot be written, the switch and the count of rows waiting for a server.
#include "CFlashQuillDlg.h"
#include "CMainFlashDlg.h"
#include "CodeAreaChooser.h"
#include "ControlIds.h"
#include "Dialog.h"
#include "HistoryRecorder.h"
#include "HistorySettings.h"
#include "HistoryStore.h"
#include "HistoryWindowFixture.h"
#include "PartContext.h"
#include "ProjectHost.h"
#include "ResultLine.h"
#include "RunHistory.h"
#include "ScopedEnv.h"
#include "Texts.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace fq::shell {
namespace {

namespace id = fq::texts::id;
// Each of the four commands, from its button, leaves one row that says what
// ran on which code, and pane 0 says the same in one line.
TEST_F(HistoryWindowFixture, EachCommandLeavesOneRowAndItsResultLine) {
  Open();
  Settle();
  ASSERT_NE(state.CurrentPart, nullptr);
  const std::string part = fq::parts::PartDisplayName(*state.CurrentPart);
  const std::string file = LoadCode(3000);
  const std::string bufferChecksum = PageField(id::kBufferChecksum).toStdString();
  const std::string imageChip = PageField(id::kChipChecksum).toStdString();
  ASSERT_EQ(bufferChecksum.size(), 4u);
  ASSERT_EQ(imageChip.size(), 4u);

  struct Case {
    int button;
    const char* command;
    std::string chip;  // what the row keeps of the chip's checksum
    const char* text;  // the box shown
  };
  const Case cases[] = {
      {id::kUpdateTarget, "program", imageChip, "Update Target ok !"},
      {id::kCheckId, "check-id", "", nullptr},
      // The chip read back holds what was programmed.
      {id::kReadChecksum, "read-checksum", imageChip, nullptr},
      {id::kOffLineMode, "offline", "", "Off-Line Mode ok !"},
  };
  std::size_t rows = Rows().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    messages.shown_.clear();
    Click(c.button);
    ASSERT_EQ(messages.shown_.size(), 1u);
    if (c.text != nullptr) {
      EXPECT_EQ(messages.shown_[0].text, c.text);
    }
    const std::vector<HistoryRun> all = Rows();
    ASSERT_EQ(all.size(), rows + 1);
    rows = all.size();
    const HistoryRun& row = all.back();
    EXPECT_EQ(row.command, c.command);
    EXPECT_TRUE(row.passed);
    EXPECT_EQ(row.resultCode, 0);
    EXPECT_EQ(row.resultText, messages.shown_[0].text);
    EXPECT_EQ(row.part, part);
    EXPECT_EQ(row.fileName, file);
    EXPECT_EQ(row.bufferChecksum, bufferChecksum);
    EXPECT_EQ(row.chipChecksum, c.chip);
    EXPECT_EQ(row.backend, "Simulated Carrow, firmware 1.0 (no hardware)");
    EXPECT_EQ(row.version, "1.0");
    EXPECT_EQ(row.id.size(), 32u);
    EXPECT_FALSE(row.station.empty());
    EXPECT_GE(row.durationMs, 0);

    const QString line = window->StatusText(0);
    EXPECT_TRUE(line.startsWith(QLatin1String("PASS "))) << line.toStdString();
    EXPECT_TRUE(
        line.contains(QString::fromStdString(" " + part + " " + CodeSizeText(state.ctx.codeSize) +
                                             " chip " + (c.chip.empty() ? "----" : c.chip) + " ")))
        << line.toStdString();
  }
}

TEST_F(HistoryWindowFixture, AFailingRunIsRecordedAsFailed) {
  Open();
  Settle();
  LoadCode(256);
  const fqtest::ScopedEnv fault("VANTIC_FAULT", "wrong_target");
  Click(id::kUpdateTarget);
  ASSERT_EQ(messages.shown_.size(), 1u);
  const std::vector<HistoryRun> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].command, "program");
  EXPECT_FALSE(rows[0].passed);
  EXPECT_NE(rows[0].resultCode, 0);
  EXPECT_EQ(rows[0].resultText, messages.shown_[0].text);
  // A chip that did not take the code has no known checksum.
  EXPECT_EQ(rows[0].chipChecksum, "");
  EXPECT_TRUE(window->StatusText(0).startsWith(QLatin1String("FAIL "))) << "";
  EXPECT_TRUE(window->StatusText(0).contains(QLatin1String(" chip ---- ")));
}

// A history that cannot be written changes nothing of the run: the same box,
// the same verdict, in sight; the status bar and stderr say what was lost,
// until a row is written again.
TEST_F(HistoryWindowFixture, AnUnwritableHistoryLeavesTheResultAlone) {
  std::ofstream(dir / "blocker") << "a file where a folder should be";
  std::optional<fqtest::ScopedEnv> unwritable(std::in_place, "XDG_STATE_HOME",
                                              (dir / "blocker" / "state").c_str());
  Open();
  Settle();
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing" : "passing");
    const std::optional<fqtest::ScopedEnv> fault =
        failing ? std::optional<fqtest::ScopedEnv>(std::in_place, "VANTIC_FAULT", "locked")
                : std::nullopt;
    messages.shown_.clear();
    testing::internal::CaptureStderr();
    Click(id::kCheckId);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(messages.shown_.size(), 1u);
    const std::string part = fq::parts::PartDisplayName(*state.CurrentPart);
    EXPECT_EQ(messages.shown_[0].text, part + (failing ? " : IC is Locked!" : " : PASS !"));
    EXPECT_TRUE(window->StatusText(0).startsWith(QLatin1String(failing ? "FAIL " : "PASS ")))
        << window->StatusText(0).toStdString();
    EXPECT_TRUE(window->StatusPane(0)->isVisible());
    EXPECT_EQ(window->TemporaryStatus(), "");
    EXPECT_EQ(window->HistoryStatusText(), "History: not recorded");
    const QString note = window->HistoryStatusToolTip();
    EXPECT_TRUE(note.startsWith(QLatin1String("The run was not recorded in the history: ")))
        << note.toStdString();
    EXPECT_GT(note.size(), 42);
    EXPECT_NE(err.find(note.toStdString()), std::string::npos) << err;
  }
  unwritable.reset();
  Click(id::kCheckId);
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(window->HistoryStatusText(), "");
}

TEST_F(HistoryWindowFixture, TheSwitchOffWritesNoRow) {
  WriteHistorySettings("[history]\nenabled = 0\n");
  Open();
  Settle();
  Click(id::kCheckId);
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_TRUE(window->StatusText(0).startsWith(QLatin1String("PASS ")));
  EXPECT_FALSE(std::filesystem::exists(history::DefaultHistoryPath()));

  // Switched on again, the next run is recorded.
  ASSERT_TRUE(history::WriteHistoryEnabled(history::HistorySettingsPath(), true));
  Click(id::kCheckId);
  EXPECT_EQ(Rows().size(), 1u);
}

// What a fake server send reports, and whether two sends ever overlapped.
struct FakeSends {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<history::SendOutcome> outcomes;  // one per call, the last repeats
  std::size_t calls = 0;
  int running = 0;
  int mostAtOnce = 0;
  bool held = false;  // a call waits while set

  history::SendOutcome Send() {
    std::unique_lock<std::mutex> lock(mutex);
    mostAtOnce = std::max(mostAtOnce, ++running);
    changed.notify_all();
    changed.wait(lock, [this] { return !held; });
    const history::SendOutcome outcome = outcomes[std::min(calls, outcomes.size() - 1)];
    ++calls;
    --running;
    return outcome;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    held = false;
    changed.notify_all();
  }
  std::size_t Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  void Expect(std::vector<history::SendOutcome> next, bool hold) {
    std::lock_guard<std::mutex> lock(mutex);
    outcomes = std::move(next);
    calls = 0;
    held = hold;
  }
  void WaitUntilRunning() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return running > 0; });
  }
};

TEST_F(HistoryWindowFixture, TheWaitingPaneFollowsTheServersSends) {
  WriteHistorySettings("[history]\nurl = postgresql://line-server/flashquill\n");
  FakeSends sends;
  sends.Expect({{0, 3, std::string("server away")}, {4, 0, std::nullopt}}, false);
  Open();
  window->History().SetSender([&](const history::HistoryRecorder& recorder) {
    EXPECT_TRUE(recorder.HasServer());
    // Never on the window's own thread.
    EXPECT_NE(QThread::currentThread(), QCoreApplication::instance()->thread());
    return sends.Send();
  });
  // Once at start, before any run.
  Settle();
  EXPECT_EQ(sends.Calls(), 1u);
  EXPECT_EQ(window->HistoryStatusText(), "History: 3 unsent");

  // A run is recorded locally and sent; everything arrived.
  Click(id::kCheckId);
  EXPECT_EQ(Rows().size(), 1u);
  Settle();
  EXPECT_EQ(sends.Calls(), 2u);
  EXPECT_EQ(window->HistoryStatusText(), "");

  // Runs while a send is under way wait for it and then send once more.
  sends.Expect({{1, 0, std::nullopt}}, true);
  Click(id::kCheckId);
  sends.WaitUntilRunning();
  Click(id::kCheckId);
  Click(id::kCheckId);
  EXPECT_TRUE(window->History().Sending());
  sends.Release();
  Settle();
  EXPECT_EQ(sends.Calls(), 2u);
  EXPECT_EQ(sends.mostAtOnce, 1);
  EXPECT_EQ(Rows().size(), 4u);
}

// A send that outlives the window's use is waited for when it closes.
TEST_F(HistoryWindowFixture, ClosingWaitsForASendUnderWay) {
  WriteHistorySettings("[history]\nurl = postgresql://line-server/flashquill\n");
  FakeSends sends;
  sends.Expect({{0, 1, std::nullopt}}, true);
  Open();
  window->History().SetSender([&](const history::HistoryRecorder&) { return sends.Send(); });
  QApplication::processEvents();
  sends.WaitUntilRunning();
  QThread* releaser = QThread::create([&] {
    QThread::msleep(50);
    sends.Release();
  });
  releaser->start();
  window.reset();
  EXPECT_EQ(sends.Calls(), 1u);
  releaser->wait();
  delete releaser;
}

}  // namespace
}  // namespace fq::shell
