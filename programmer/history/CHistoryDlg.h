// The History dialog of the window menu: the station's recorded runs as a
// table, filtered by result, part and a range of days, with their export
// as CSV and the switch that turns recording on and off for the station.
//
// Guarantees:
//  - the rows are read once, when the dialog opens; a history file that
//    does not exist yet shows no rows, one that cannot be read shows why in
//    place of the table;
//  - a day that cannot be read is refused with a message and the rows shown
//    stay as they were;
//  - Export CSV writes exactly the rows shown, in their order, and replaces
//    the chosen file in one step (never a short file); a failure is shown;
//  - the switch writes the settings file at once; when that fails it says
//    so and goes back to what the file still holds.
#pragma once

#include "HistoryView.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace fq::history {

class HistoryTableModel;

class CHistoryDlg : public QDialog {
  Q_OBJECT

 public:
  // Reads the rows of `storePath` and the switch from `settingsPath`
  // (DefaultHistoryPath() and HistorySettingsPath() outside tests).
  CHistoryDlg(std::string storePath, std::string settingsPath, QWidget* parent = nullptr);
  ~CHistoryDlg() override;

  const HistoryView& view() const { return view_; }
  // Why the history could not be read; empty when it was.
  const std::string& ReadError() const { return readError_; }

 private:
  void ReadHistory();
  void ShowRows();
  // False while the day fields hold a range that was refused.
  bool ApplyDays();
  void ExportCsv();
  void SwitchRecording(bool on);
  void ShowMessage(const QString& text);

  std::string storePath_;
  std::string settingsPath_;
  std::string readError_;
  HistoryView view_;
  std::unique_ptr<HistoryTableModel> model_;
  QComboBox* result_ = nullptr;
  QComboBox* part_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QTableView* table_ = nullptr;
  QLabel* count_ = nullptr;
  QCheckBox* record_ = nullptr;
  // The days last refused, so that the focus leaving a field does not ask
  // about them again.
  std::optional<std::pair<QString, QString>> refused_;
  bool applyingDays_ = false;
};

}  // namespace fq::history
