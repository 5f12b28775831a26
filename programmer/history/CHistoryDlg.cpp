/*
 * Builds a dialog that filters, counts and exports rows held in memory by view_. The constructor
 * creates the controls, reads the rows, fills the part list and only then connects the signals, so
 * that filling the controls triggers no handler. From then on an accepted filter change goes into
 * view_ first and ShowRows() follows, which brings the table and the count up to date. The table
 * model keeps no rows of its own but asks view_ for them, and ExportCsv() takes its text from the
 * same view_.
 */
#include "CHistoryDlg.h"

#include "ApplyTextTable.h"
#include "ControlIds.h"
#include "Dialog.h"
#include "Fonts.h"
#include "HistorySettings.h"
#include "HistoryStore.h"
#include "HistoryTexts.h"
#include "MessageService.h"
#include "ReplaceFile.h"
#include "SystemError.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fq::history {

// The rows the view shows, one column per HistoryColumn; read only.
class HistoryTableModel : public QAbstractTableModel {
 public:
  // Only a reference is kept: CHistoryDlg declares view_ ahead of model_, so the rows are built
  // before the model and outlive it.
  explicit HistoryTableModel(const HistoryView& view) : view_(view) {}

  // The view changed its rows.
  void Reset() {
    // The model has no copy of the rows to renew, so a reset is enough: the table asks again for
    // the row count and the cells.
    beginResetModel();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(view_.Shown().size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : kHistoryColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Other roles get an empty value, which leaves Qt's defaults in place. The row is checked
    // against the rows shown now, since an index may date from before a filter shortened the list.
    if (role != Qt::DisplayRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= view_.Shown().size())
      return {};
    const std::string text = ColumnText(view_.Shown()[static_cast<std::size_t>(index.row())],
                                        static_cast<HistoryColumn>(index.column()));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
      return {};
    return QString::fromStdString(texts::KeyText(texts::HistoryColumns, section));
  }

 private:
  const HistoryView& view_;
};

namespace {

using platform::ControlKind;

QWidget* MakeTable(QWidget* parent) {
  return new QTableView(parent);
}

// The table and the error label share one rectangle; ReadHistory() swaps them when the history
// cannot be read.
const platform::ControlDef kControls[] = {
    {texts::id::kHistoryResultLabel, ControlKind::SingleLineLabel, {8, 9, 30, 10}, "Result :"},
    {texts::id::kHistoryResult, ControlKind::DropDownList, {40, 7, 50, 60}, nullptr},
    {texts::id::kHistoryPartLabel, ControlKind::SingleLineLabel, {98, 9, 24, 10}, "Part :"},
    {texts::id::kHistoryPart, ControlKind::DropDownList, {124, 7, 90, 120}, nullptr},
    {texts::id::kHistoryFromLabel, ControlKind::SingleLineLabel, {224, 9, 26, 10}, "From :"},
    {texts::id::kHistoryFrom, ControlKind::Edit, {252, 7, 56, 13}, nullptr},
    {texts::id::kHistoryToLabel, ControlKind::SingleLineLabel, {316, 9, 18, 10}, "To :"},
    {texts::id::kHistoryTo, ControlKind::Edit, {336, 7, 56, 13}, nullptr},
    {texts::id::kHistoryTable, ControlKind::Custom, {8, 26, 424, 180}, nullptr, true, &MakeTable},
    {texts::id::kHistoryError, ControlKind::Label, {8, 26, 424, 180}, nullptr, false},
    {texts::id::kHistoryRecord,
     ControlKind::CheckBox,
     {8, 216, 150, 10},
     "Record runs in the history"},
    {texts::id::kHistoryCount, ControlKind::SingleLineLabel, {166, 216, 110, 10}, nullptr},
    {texts::id::kHistoryExport, ControlKind::PushButton, {296, 213, 64, 14}, "Export CSV…"},
    {texts::id::kHistoryClose, ControlKind::PushButton, {368, 213, 64, 14}, "Close"},
};

QString Text(std::int32_t key) {
  return QString::fromStdString(texts::KeyText(texts::HistoryMessages, key));
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the first Export CSV dialog starts: the home folder.
std::string InitialCsvPath() {
  // Only an absolute HOME is used: /home/bench gives /home/bench/history.csv, while an unset,
  // empty or relative one leaves the bare file name.
  const char* home = std::getenv("HOME");
  const std::string name = "history.csv";
  return home != nullptr && home[0] == '/' ? std::string(home) + "/" + name : name;
}

}  // namespace

CHistoryDlg::CHistoryDlg(std::string storePath, std::string settingsPath, QWidget* parent)
    : QDialog(parent),
      storePath_(std::move(storePath)),
      settingsPath_(std::move(settingsPath)),
      model_(std::make_unique<HistoryTableModel>(view_)) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, 440, 236);
  platform::CreateControls(this, kControls);
  texts::ApplyTextTable(this, texts::HistoryTitle, texts::HistoryTexts);
  // The lookups work only after CreateControls(). Each cast below must fit the kind given in
  // kControls, because the pointers are used without a null check.
  const auto find = [this](int id) { return platform::FindControl(this, id); };
  result_ = qobject_cast<QComboBox*>(find(texts::id::kHistoryResult));
  part_ = qobject_cast<QComboBox*>(find(texts::id::kHistoryPart));
  from_ = qobject_cast<QLineEdit*>(find(texts::id::kHistoryFrom));
  to_ = qobject_cast<QLineEdit*>(find(texts::id::kHistoryTo));
  table_ = qobject_cast<QTableView*>(find(texts::id::kHistoryTable));
  count_ = qobject_cast<QLabel*>(find(texts::id::kHistoryCount));
  record_ = qobject_cast<QCheckBox*>(find(texts::id::kHistoryRecord));
  auto* exportButton = qobject_cast<QPushButton*>(find(texts::id::kHistoryExport));
  auto* closeButton = qobject_cast<QPushButton*>(find(texts::id::kHistoryClose));

  // Return in a day field applies the days; it must not press a button.
  for (QPushButton* button : {exportButton, closeButton}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  // The order matters: the handler below reads index 1 as passed and 2 as failed, so a new entry
  // has to be added in both places.
  for (std::int32_t key :
       {texts::kHistoryAllResults, texts::kHistoryPassOnly, texts::kHistoryFailOnly})
    result_->addItem(Text(key));
  for (QLineEdit* day : {from_, to_}) {
    day->setPlaceholderText(Text(texts::kHistoryDayHint));
    day->setMaxLength(32);
  }
  table_->setModel(model_.get());
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAlternatingRowColors(true);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  // One line of text per run, so that a bench's day fits without scrolling.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);

  // This comes before toggled is connected, so showing the stored switch does not write the
  // settings file.
  record_->setChecked(ReadHistorySettings(settingsPath_).enabled);

  // ReadHistory() fills view_ and the part list, ShowRows() announces the rows, and only then is
  // there text to fit the columns to.
  ReadHistory();
  ShowRows();
  table_->resizeColumnsToContents();

  connect(result_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Index 0, and -1 for no entry at all, both select every result.
    view_.SetResult(index == 1   ? ResultChoice::Pass
                    : index == 2 ? ResultChoice::Fail
                                 : ResultChoice::All);
    ShowRows();
  });
  connect(part_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The first entry is the text for all parts, not a part name, so it reaches view_ as an empty
    // string.
    view_.SetPart(index <= 0 ? std::string() : part_->itemText(index).toStdString());
    ShowRows();
  });
  // Qt emits this on Return and again when the focus leaves, so ApplyDays() must notice when
  // nothing new was typed.
  for (QLineEdit* day : {from_, to_})
    connect(day, &QLineEdit::editingFinished, this, &CHistoryDlg::ApplyDays);
  connect(exportButton, &QAbstractButton::clicked, this, &CHistoryDlg::ExportCsv);
  connect(closeButton, &QAbstractButton::clicked, this, &CHistoryDlg::reject);
  connect(record_, &QAbstractButton::toggled, this, &CHistoryDlg::SwitchRecording);
}

CHistoryDlg::~CHistoryDlg() {
  // The table's model goes before the table does.
  table_->setModel(nullptr);
}

void CHistoryDlg::ReadHistory() {
  std::error_code ignored;
  // Nothing recorded yet: no file to make just for looking.
  if (storePath_.empty() || !std::filesystem::exists(storePath_, ignored)) {
    view_.SetRows({});
  } else {
    std::string error;
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(storePath_, error);
    std::optional<std::vector<HistoryRun>> rows;
    if (store != nullptr)
      rows = store->Query(HistoryFilter{}, error);
    if (rows) {
      view_.SetRows(std::move(*rows));
    } else {
      // An empty readError_ means success, so a failure that came without a text still needs a
      // placeholder.
      readError_ = error.empty() ? std::string("?") : error;
      view_.SetRows({});
    }
  }
  // The list is made once from the rows just read. Adding the first entry selects it, which is
  // harmless only while the combo box is not yet connected.
  part_->addItem(Text(texts::kHistoryAllParts));
  for (const std::string& part : view_.Parts())
    part_->addItem(FromUtf8(part));

  if (!readError_.empty()) {
    auto* error = qobject_cast<QLabel*>(platform::FindControl(this, texts::id::kHistoryError));
    // Both texts go into one arg() call, so a path that happens to contain %2 is not taken for a
    // placeholder.
    error->setText(Text(texts::kHistoryOpenFailed).arg(FromUtf8(storePath_), FromUtf8(readError_)));
    error->setVisible(true);
    table_->setVisible(false);
    // Without rows there is nothing to filter or export; the recording switch and Close stay
    // usable.
    for (QWidget* filter : std::initializer_list<QWidget*>{result_, part_, from_, to_})
      filter->setEnabled(false);
    platform::FindControl(this, texts::id::kHistoryExport)->setEnabled(false);
  }
}

void CHistoryDlg::ShowRows() {
  model_->Reset();
  // The shown count comes first, then the total: 12 and 340 when the filters leave 12 of 340 runs.
  count_->setText(Text(texts::kHistoryCount)
                      .arg(static_cast<qulonglong>(view_.Shown().size()))
                      .arg(static_cast<qulonglong>(view_.TotalCount())));
}

// Succeeds at once when the trimmed fields equal the range view_ already uses, which also forgets
// an earlier refusal once the user has typed the old days back.
bool CHistoryDlg::ApplyDays() {
  const QString from = from_->text().trimmed();
  const QString to = to_->text().trimmed();
  if (from == FromUtf8(view_.FromDay()) && to == FromUtf8(view_.ToDay())) {
    refused_.reset();
    return true;
  }
  // After "abc" was refused as the first day, leaving the field again finds the same pair in
  // refused_ and fails silently; changing either field makes a new pair, which is tried.
  if (applyingDays_ || refused_ == std::make_pair(from, to))
    return false;
  // The message box below takes the focus from the field, which can emit editingFinished while
  // this call is still running. The flag makes that nested call return before it opens a second
  // message.
  applyingDays_ = true;
  const DayRefusal refusal = view_.SetDays(from.toStdString(), to.toStdString());
  if (refusal == DayRefusal::None) {
    refused_.reset();
    ShowRows();
  } else {
    refused_ = std::make_pair(from, to);
    // A range that ends before it starts puts the user in the To field, as an unreadable To day
    // does.
    QLineEdit* field = refusal == DayRefusal::BadFrom ? from_ : to_;
    ShowMessage(refusal == DayRefusal::BadFrom ? Text(texts::kHistoryBadFrom).arg(from)
                : refusal == DayRefusal::BadTo ? Text(texts::kHistoryBadTo).arg(to)
                                               : Text(texts::kHistoryToBeforeFrom).arg(from, to));
    field->setFocus();
    field->selectAll();
  }
  applyingDays_ = false;
  return refusal == DayRefusal::None;
}

void CHistoryDlg::ExportCsv() {
  // A day still being typed counts, as it would on Return. The rows of a
  // range that was refused are not what the fields say: say so again.
  refused_.reset();
  if (!ApplyDays())
    return;
  platform::FileDialogRequest request;
  request.owner = this;
  request.initialPath = InitialCsvPath();
  request.filters = {{Text(texts::kHistoryCsvFilter).toStdString(), "*.csv"}};
  request.defaultSuffix = "csv";
  request.confirmOverwrite = true;
  const platform::FileDialogResult chosen = platform::Messages().SaveFile(request);
  if (!chosen.accepted || chosen.path.empty())
    return;
  // Zero means the file was replaced; another value is the system error to explain.
  if (const int error = platform::ReplaceFile(chosen.path, view_.ShownCsv()); error != 0) {
    ShowMessage(Text(texts::kHistoryExportFailed)
                    .arg(FromUtf8(chosen.path), FromUtf8(platform::SystemErrorText(error))));
  }
}

// The file is written first, and the check box keeps its new state only if that worked.
void CHistoryDlg::SwitchRecording(bool on) {
  if (WriteHistoryEnabled(settingsPath_, on))
    return;
  ShowMessage(Text(texts::kHistorySwitchFailed).arg(FromUtf8(settingsPath_)));
  // Without the blocker, setting the box back would emit toggled and start another write, with
  // another message if that failed too.
  const QSignalBlocker quiet(record_);
  record_->setChecked(!on);
}

void CHistoryDlg::ShowMessage(const QString& text) {
  platform::Messages().ShowMessage(this, text.toStdString(), windowTitle().toStdString(),
                                   platform::MessageIcon::Warning);
}

}  // namespace fq::history
