// The History dialog on a scratch station: its rows, filters, CSV export and
// recording switch, with the history and settings files where the window
// finds them.
#include "CHistoryDlg.h"

#include "ControlIds.h"
#include "CsvIds.h"
#include "Dialog.h"
#include "Files.h"
#include "HistorySettings.h"
#include "HistoryStore.h"
#include "HistoryText.h"
#include "MessageService.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TextTable.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace fq::history {
namespace {

namespace id = fq::texts::id;

// Builds a run that differs from its siblings only in id, time, part and outcome. The time must be
// text that ParseDate accepts, since its result is dereferenced at once. A failed run gets no chip
// checksum and a failure text.
HistoryRun MakeRun(const char* id, const char* utc, bool passed, const char* part) {
  HistoryRun run;
  run.id = id;
  run.timeUtc = *ParseDate(utc);
  run.station = "bench-7";
  run.command = "program";
  run.part = part;
  run.fileName = "motor, v2.hex";  // quoted in the CSV
  run.bufferChecksum = "1A2B";
  run.chipChecksum = passed ? "1A2B" : "";
  run.passed = passed;
  run.resultText = passed ? "Update Target ok !" : "Program code failed !";
  run.durationMs = 1500;
  return run;
}

template <class Widget>
Widget* Find(QWidget* dialog, int controlId) {
  // Null comes back both for a missing control and for one of another widget type. The check is a
  // non-fatal one because gtest's fatal assertions can only be used in functions that return void.
  auto* widget = qobject_cast<Widget*>(platform::FindControl(dialog, controlId));
  EXPECT_NE(widget, nullptr) << controlId;
  return widget;
}

void TypeDay(QWidget* dialog, int controlId, const char* day) {
  auto* field = Find<QLineEdit>(dialog, controlId);
  // Typed over, as a user does: Return reports only what was edited.
  field->selectAll();
  // Deletes the old text even when day is empty; typing nothing would leave the selection in
  // place. That is how the tests lift a day filter.
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, day);
  QTest::keyClick(field, Qt::Key_Return);
}

// What the table shows in one column, top to bottom.
std::vector<std::string> Column(QWidget* dialog, HistoryColumn column) {
  // Reads the model behind the table, so the texts come back in the order and with the rows that
  // the current filters leave.
  const QAbstractItemModel* model = Find<QTableView>(dialog, id::kHistoryTable)->model();
  std::vector<std::string> texts;
  for (int row = 0; row < model->rowCount(); ++row)
    texts.push_back(model->index(row, static_cast<int>(column)).data().toString().toStdString());
  return texts;
}

using historytest::CsvIds;

struct HistoryDialogFixture : testing::Test {
  // Declared first because the two paths below are built from it; members are destroyed in
  // reverse, so the folder outlives everything that refers to it.
  fqtest::TempDir dir;
  fqtest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").c_str()};
  fqtest::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").c_str()};
  // Fixes local time to UTC, so the expected times end in +00:00 and a filter day starts and ends
  // at UTC midnight.
  fqtest::ScopedTimeZone zone{"UTC0"};
  // Collects the messages and save requests of the dialog, and hands out the save answers a test
  // has queued. It must come before messageScope, which keeps its address.
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};

  // The tests compare captions, counts and results word for word, so the language has to be set
  // before a dialog is built.
  HistoryDialogFixture() { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // Oldest first, as runs are recorded.
  void Record(const std::vector<HistoryRun>& runs) {
    std::string error;
    // The store belongs to this call and is closed on return, before a test opens the dialog on
    // the same path. A failed assertion here ends only this function, not the test that called it.
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(DefaultHistoryPath(), error);
    ASSERT_NE(store, nullptr) << error;
    for (const HistoryRun& run : runs)
      ASSERT_TRUE(store->Add(run, error)) << error;
  }

  // The runs are laid out so that each filter leaves a different pair: results alternate, parts
  // change after r2, and r3 and r4 sit one second apart on either side of midnight.
  void RecordFour() {
    Record({MakeRun("r1", "2026-12-14T08:00:00Z", true, "KDR1016A"),
            MakeRun("r2", "2026-12-15T09:00:00Z", false, "KDR1016A"),
            MakeRun("r3", "2026-12-15T23:59:59Z", true, "KDR0859"),
            MakeRun("r4", "2026-12-16T00:00:00Z", false, "KDR0859")});
  }

  // Shows the dialog as well, because isVisible is false for children of a window that was never
  // shown. Runs must be recorded before this call to be among the rows the tests expect.
  std::unique_ptr<CHistoryDlg> Open() {
    auto dialog = std::make_unique<CHistoryDlg>(DefaultHistoryPath(), HistorySettingsPath());
    dialog->show();
    return dialog;
  }
};

TEST_F(HistoryDialogFixture, EachFilterPicksItsRowsNewestFirst) {
  RecordFour();
  auto dialog = Open();
  QWidget* d = dialog.get();
  EXPECT_EQ(Column(d, HistoryColumn::Time),
            (std::vector<std::string>{"2026-12-16T00:00:00+00:00", "2026-12-15T23:59:59+00:00",
                                      "2026-12-15T09:00:00+00:00", "2026-12-14T08:00:00+00:00"}));
  EXPECT_EQ(Column(d, HistoryColumn::Result),
            (std::vector<std::string>{"FAIL", "PASS", "FAIL", "PASS"}));
  EXPECT_EQ(Find<QLabel>(d, id::kHistoryCount)->text(), "4 of 4 runs");
  auto* parts = Find<QComboBox>(d, id::kHistoryPart);
  // Four runs with two distinct parts give three entries, the first of which filters nothing.
  ASSERT_EQ(parts->count(), 3);
  EXPECT_EQ(parts->itemText(0), "All parts");
  EXPECT_EQ(parts->itemText(1), "KDR0859");
  EXPECT_EQ(parts->itemText(2), "KDR1016A");

  auto* result = Find<QComboBox>(d, id::kHistoryResult);
  result->setCurrentIndex(2);  // FAIL
  EXPECT_EQ(Column(d, HistoryColumn::Time),
            (std::vector<std::string>{"2026-12-16T00:00:00+00:00", "2026-12-15T09:00:00+00:00"}));
  EXPECT_EQ(Find<QLabel>(d, id::kHistoryCount)->text(), "2 of 4 runs");
  result->setCurrentIndex(1);  // PASS
  EXPECT_EQ(Column(d, HistoryColumn::Part), (std::vector<std::string>{"KDR0859", "KDR1016A"}));
  // Back to no filter, so that the part filter below is tested alone.
  result->setCurrentIndex(0);

  parts->setCurrentIndex(2);
  EXPECT_EQ(Column(d, HistoryColumn::Part), (std::vector<std::string>{"KDR1016A", "KDR1016A"}));
  parts->setCurrentIndex(0);
  EXPECT_EQ(Column(d, HistoryColumn::Part).size(), 4u);

  // The "to" day counts to its last second.
  TypeDay(d, id::kHistoryTo, "2026-12-15");
  EXPECT_EQ(Column(d, HistoryColumn::Time),
            (std::vector<std::string>{"2026-12-15T23:59:59+00:00", "2026-12-15T09:00:00+00:00",
                                      "2026-12-14T08:00:00+00:00"}));
  TypeDay(d, id::kHistoryFrom, "2026-12-15");
  // Both ends are now the same day, which is a valid range: r2 and r3 stay, while r1 falls before
  // it and r4 starts the next day.
  EXPECT_EQ(Column(d, HistoryColumn::Time).size(), 2u);
  EXPECT_TRUE(messages.shown_.empty());

  // A day that is not one is refused once, and the rows stay.
  TypeDay(d, id::kHistoryFrom, "2026-02-30");
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_NE(messages.shown_[0].text.find("\"2026-02-30\" is not a day"), std::string::npos);
  EXPECT_EQ(messages.shown_[0].caption, "History");
  // Still the rows of the last accepted range, 15 to 15 December, not those of an unfiltered
  // table.
  EXPECT_EQ(Column(d, HistoryColumn::Time).size(), 2u);
  // Return on unchanged text must not raise the same message again.
  QTest::keyClick(Find<QLineEdit>(d, id::kHistoryFrom), Qt::Key_Return);
  EXPECT_EQ(messages.shown_.size(), 1u);
  // So is a range that ends before it starts.
  TypeDay(d, id::kHistoryFrom, "2026-12-16");
  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[1].text,
            "The last day, 2026-12-15, comes before the first day, 2026-12-16.");
  EXPECT_EQ(Column(d, HistoryColumn::Time).size(), 2u);

  TypeDay(d, id::kHistoryFrom, "");
  TypeDay(d, id::kHistoryTo, "");
  EXPECT_EQ(Column(d, HistoryColumn::Time).size(), 4u);
  EXPECT_EQ(messages.shown_.size(), 2u);
}

TEST_F(HistoryDialogFixture, ExportCsvWritesExactlyTheRowsShown) {
  RecordFour();
  auto dialog = Open();
  Find<QComboBox>(dialog.get(), id::kHistoryPart)->setCurrentIndex(1);  // KDR0859
  const std::filesystem::path csv = dir / "out" / "runs.csv";
  std::filesystem::create_directories(csv.parent_path());
  // Longer than the new export, so a write that did not truncate the file would leave its tail
  // behind.
  fqtest::WriteFile(csv, "an older and much longer export that must go entirely\n");
  // Queues the answer to the next save request: accepted, with this path.
  messages.saveResults_.push_back({true, csv.string(), 1});

  Find<QAbstractButton>(dialog.get(), id::kHistoryExport)->click();

  ASSERT_EQ(messages.saveRequests_.size(), 1u);
  EXPECT_EQ(messages.saveRequests_[0].defaultSuffix, "csv");
  EXPECT_TRUE(messages.saveRequests_[0].confirmOverwrite);
  const std::string written = fqtest::ReadFile(csv);
  // Only the two KDR0859 runs, newest first as in the table, not the order in which they were
  // recorded.
  EXPECT_EQ(CsvIds(written), (std::vector<std::string>{"r4", "r3"}));
  // A search limited to position 0, so it checks that the file starts with the header.
  EXPECT_EQ(written.rfind("id,time,", 0), 0u);
  // The file name contains a comma and would split into two fields without its quotes.
  EXPECT_NE(written.find("\"motor, v2.hex\""), std::string::npos);
  EXPECT_EQ(written.find("longer export"), std::string::npos);
  EXPECT_TRUE(messages.shown_.empty());

  // Cancelled: nothing is written.
  std::filesystem::remove(csv);
  // The one queued answer is used up, so this request ends as a cancelled one. The file was
  // removed first so that any write would show.
  Find<QAbstractButton>(dialog.get(), id::kHistoryExport)->click();
  EXPECT_FALSE(std::filesystem::exists(csv));
  EXPECT_TRUE(messages.shown_.empty());

  // A day typed but refused is said again, and nothing is written.
  QTest::keyClicks(Find<QLineEdit>(dialog.get(), id::kHistoryTo), "2026-12-32");
  messages.saveResults_.push_back({true, csv.string(), 1});
  // Unlike Return on unchanged text, every export attempt repeats the message, since the user
  // would otherwise see nothing happen.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    Find<QAbstractButton>(dialog.get(), id::kHistoryExport)->click();
    ASSERT_EQ(messages.shown_.size(), static_cast<std::size_t>(attempt));
    EXPECT_NE(messages.shown_.back().text.find("\"2026-12-32\" is not a day"), std::string::npos);
  }
  // Still the first export and the cancelled one: the day is refused before a file name is asked
  // for.
  EXPECT_EQ(messages.saveRequests_.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(csv));
  TypeDay(dialog.get(), id::kHistoryTo, "");
  // The answer queued above was never used; left here, it could be handed to the next export in
  // place of the missing folder.
  messages.saveResults_.clear();
  messages.shown_.clear();

  // A folder that is not there: said, and no file.
  const std::filesystem::path nowhere = dir / "missing" / "runs.csv";
  messages.saveResults_.push_back({true, nowhere.string(), 1});
  Find<QAbstractButton>(dialog.get(), id::kHistoryExport)->click();
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_NE(messages.shown_[0].text.find(nowhere.string() + " could not be written"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(HistoryDialogFixture, TheSwitchWritesTheStationsSettings) {
  auto dialog = Open();
  auto* record = Find<QCheckBox>(dialog.get(), id::kHistoryRecord);
  // With no settings file yet, recording counts as switched on.
  EXPECT_TRUE(record->isChecked());
  record->click();
  // Read back while the dialog is still open, so the click itself must write the file.
  EXPECT_FALSE(ReadHistorySettings(HistorySettingsPath()).enabled);
  record->click();
  EXPECT_TRUE(ReadHistorySettings(HistorySettingsPath()).enabled);
  // Leaves the switch off, the opposite of the default, so the second dialog can only show it by
  // reading the file.
  record->click();
  dialog.reset();

  // The next dialog starts from the file.
  dialog = Open();
  EXPECT_FALSE(Find<QCheckBox>(dialog.get(), id::kHistoryRecord)->isChecked());
  EXPECT_TRUE(messages.shown_.empty());
}

TEST_F(HistoryDialogFixture, TheSwitchGoesBackWhenTheSettingsCannotBeWritten) {
  // The settings folder is a plain file.
  std::filesystem::create_directories(dir / "config");
  fqtest::WriteFile(dir / "config" / "FlashQuill", "not a folder");
  auto dialog = Open();
  auto* record = Find<QCheckBox>(dialog.get(), id::kHistoryRecord);
  ASSERT_TRUE(record->isChecked());
  record->click();
  // The click cleared the box, the write failed, and the box was set again to match what is in
  // force.
  EXPECT_TRUE(record->isChecked());
  // Exactly one message: setting the box back must not start another write that fails in turn.
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_NE(messages.shown_[0].text.find(HistorySettingsPath()), std::string::npos);
}

TEST_F(HistoryDialogFixture, AHistoryThatCannotBeReadShowsWhyInsteadOfRows) {
  std::filesystem::create_directories(std::filesystem::path(DefaultHistoryPath()).parent_path());
  // A file that exists but holds no history, which must be told apart from having no file at all.
  fqtest::WriteFile(DefaultHistoryPath(), std::string(4096, 'x'));
  auto dialog = Open();
  EXPECT_FALSE(dialog->ReadError().empty());
  auto* error = Find<QLabel>(dialog.get(), id::kHistoryError);
  EXPECT_TRUE(error->isVisible());
  // The label has to give both the path and the reason, so the user knows which file is meant.
  EXPECT_NE(error->text().toStdString().find(DefaultHistoryPath()), std::string::npos);
  EXPECT_NE(error->text().toStdString().find(dialog->ReadError()), std::string::npos);
  EXPECT_FALSE(Find<QTableView>(dialog.get(), id::kHistoryTable)->isVisible());
  EXPECT_FALSE(Find<QAbstractButton>(dialog.get(), id::kHistoryExport)->isEnabled());
  // The switch still works.
  Find<QCheckBox>(dialog.get(), id::kHistoryRecord)->click();
  EXPECT_FALSE(ReadHistorySettings(HistorySettingsPath()).enabled);
}

// A missing history is an ordinary empty one: no error, a visible empty table, and no file created
// just by looking.
TEST_F(HistoryDialogFixture, NoHistoryYetShowsNoRowsAndMakesNoFile) {
  auto dialog = Open();
  EXPECT_TRUE(dialog->ReadError().empty());
  EXPECT_TRUE(Find<QTableView>(dialog.get(), id::kHistoryTable)->isVisible());
  EXPECT_EQ(Find<QLabel>(dialog.get(), id::kHistoryCount)->text(), "0 of 0 runs");
  EXPECT_FALSE(std::filesystem::exists(DefaultHistoryPath()));
}

}  // namespace
}  // namespace fq::history
