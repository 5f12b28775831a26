/*
 * Builds modal Qt message boxes and file dialogs from platform-neutral requests and turns the
 * user's answer back into neutral results. OpenFile() and SaveFile() share one path:
 * RunFileDialog() configures a dialog, runs it, and reads the result only after it was accepted.
 * The filter list links the two halves, because the names built for the dialog are built again
 * afterwards to find which filter was chosen. Nothing is kept between calls.
 */
#include "QtMessageService.h"

#include "Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>

namespace platform {
namespace {

// The pointer must have started as a QWidget*, because nothing here can check the type behind it.
// Null stays null and gives a box or dialog without a parent.
QWidget* OwnerWidget(const void* owner) {
  return const_cast<QWidget*>(static_cast<const QWidget*>(owner));
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
    case MessageIcon::Stop:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

FileDialogResult RunFileDialog(const FileDialogRequest& request, bool save) {
  QFileDialog dialog(OwnerWidget(request.owner));
  ConfigureFileDialog(dialog, request, save);
  if (dialog.exec() != QDialog::Accepted)
    return {};
  return AcceptedFileDialogResult(dialog, request);
}

}  // namespace

QString MessageCaption(const std::string& caption) {
  if (!caption.empty())
    return QString::fromStdString(caption);
  // Qt's own name is tried first; ApplicationName() is the fallback for when Qt has none.
  const QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QString::fromStdString(ApplicationName()) : name;
}

int CaptionWidth(const QString& caption, const QFont& font) {
  // The window icon and the three title buttons.
  constexpr int kTitleElements = 4;
  QFont title = font;
  title.setBold(true);
  // A 10-point font becomes 12.5 points here. If that face is 20 pixels high, the icon and buttons
  // add 4 * 2 * 20 = 160 pixels to the caption's own width.
  title.setPointSizeF(font.pointSizeF() * 5 / 4);
  const QFontMetrics metrics(title);
  return metrics.horizontalAdvance(caption) + kTitleElements * 2 * metrics.height();
}

// Call this after the title is set and before the box is shown: the width is measured once, here.
void FitMessageBoxToCaption(QMessageBox& box) {
  // The box sets its own fixed size when shown, from its layout's minimum
  // width; a spacer across the layout carries the caption's width into it.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr)
    return;
  // rowCount() is one past the last row, so the spacer gets a row of its own and spans every
  // column. Its height is 0, and the layout takes ownership of it.
  grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle(), box.font()), 0,
                                QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

QString QtNameFilter(const FileFilter& filter) {
  QString patterns = QString::fromStdString(filter.patterns);
  // Qt separates patterns by spaces. "*.bin; *.hex;" becomes "*.bin *.hex" once simplified() has
  // collapsed the doubled blank and dropped the last one.
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  patterns = patterns.simplified();
  if (patterns.isEmpty())
    patterns = QStringLiteral("*");
  return QString::fromStdString(filter.label) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const FileFilter& filter : filters)
    list << QtNameFilter(filter);
  return list;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save) {
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // mustExist counts only when opening; a save dialog has to accept a name that does not exist
  // yet.
  dialog.setFileMode(save || !request.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The labels already show their patterns; Qt's copy of them is hidden.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // A desktop's own dialog speaks the system's language; Qt's follows the
  // translation the program installed for its chosen language.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The option is a negative, so only a save request with confirmOverwrite leaves Qt's question
  // on.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && request.confirmOverwrite));
  const QStringList filters = QtNameFilters(request.filters);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1: with three filters, 2 selects filters[1], while 0 or 4 falls back
    // to the first.
    const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size()
                          ? request.filterIndex - 1
                          : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!request.defaultSuffix.empty()) {
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  }
  if (!request.initialPath.empty()) {
    const QString path = QString::fromStdString(request.initialPath);
    const QFileInfo info(path);
    if (info.isDir()) {
      dialog.setDirectory(path);
    } else {
      // For "/data/out.bin" the dialog opens in /data with out.bin filled in. If /data does not
      // exist, the directory is left alone and only the name is suggested.
      if (!info.path().isEmpty() && QFileInfo(info.path()).isDir()) {
        dialog.setDirectory(info.absolutePath());
      }
      dialog.selectFile(info.fileName());
    }
  }
}

FileDialogResult AcceptedFileDialogResult(const QFileDialog& dialog,
                                          const FileDialogRequest& request) {
  FileDialogResult result;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty())
    return result;
  result.accepted = true;
  result.path = QFileInfo(files.first()).absoluteFilePath().toStdString();
  result.filterIndex = SelectedFilterIndex(dialog, request.filters);
  return result;
}

int SelectedFilterIndex(const QFileDialog& dialog, const std::vector<FileFilter>& filters) {
  if (filters.empty())
    return 0;
  // With the details hidden, Qt reports the filter by its label alone.
  const QString selected = dialog.selectedNameFilter();
  // The names are rebuilt with QtNameFilter(), so it must give the same strings as it did during
  // setup. When nothing matches, the first filter is reported.
  for (std::size_t i = 0; i < filters.size(); ++i) {
    if (selected == QtNameFilter(filters[i]) ||
        selected == QString::fromStdString(filters[i].label).trimmed())
      return static_cast<int>(i) + 1;
  }
  return 1;
}

MessageAnswer QtMessageService::ShowMessage(const void* owner, const std::string& text,
                                            const std::string& caption, MessageIcon icon,
                                            MessageButtons buttons) {
  QMessageBox::StandardButtons standard = QMessageBox::Ok;
  if (buttons == MessageButtons::OkCancel)
    standard = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == MessageButtons::YesNo)
    standard = QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(BoxIcon(icon), MessageCaption(caption), QString::fromStdString(text), standard,
                  OwnerWidget(owner));
  FitMessageBoxToCaption(box);
  const int answer = box.exec();
  // A box closed without Ok or Yes gives the declining answer.
  switch (buttons) {
    case MessageButtons::OkCancel:
      return answer == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    case MessageButtons::YesNo:
      return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    case MessageButtons::Ok:
      break;
  }
  return MessageAnswer::Ok;
}

FileDialogResult QtMessageService::OpenFile(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

FileDialogResult QtMessageService::SaveFile(const FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

void QtMessageService::Beep() {
  QApplication::beep();
}

}  // namespace platform
