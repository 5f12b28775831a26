// The message service shown with Qt: message boxes and the open and save
// file dialogs. Owners are QWidget pointers; texts are UTF-8.
#pragma once

#include "MessageService.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QFont;
class QMessageBox;

namespace platform {

class QtMessageService : public MessageService {
 public:
  MessageAnswer ShowMessage(const void* owner, const std::string& text, const std::string& caption,
                            MessageIcon icon, MessageButtons buttons = MessageButtons::Ok) override;
  FileDialogResult OpenFile(const FileDialogRequest& request) override;
  FileDialogResult SaveFile(const FileDialogRequest& request) override;
  void Beep() override;
};

// The caption for a message box: `caption`, or the application name when it
// is empty.
QString MessageCaption(const std::string& caption);
// The width a window needs to show `caption` whole in its title bar. The
// title bar belongs to the window manager, whose font and buttons Qt cannot
// ask for, so this errs on the wide side: the caption in a bold face a
// quarter larger than `font`, beside room for the window icon and three
// title buttons, each two lines of that face wide.
int CaptionWidth(const QString& caption, const QFont& font);
// Widens `box` to CaptionWidth() of its title; its text and buttons still
// decide the rest of its size.
void FitMessageBoxToCaption(QMessageBox& box);

// A filter as Qt names it: "Bin Format(*.bin)" with "*.bin;*.hex" gives
// "Bin Format(*.bin) (*.bin *.hex)".
QString QtNameFilter(const FileFilter& filter);
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// The 1-based index in `filters` of the filter `dialog` is on (which Qt may
// name with or without its patterns); 0 when there are no filters.
int SelectedFilterIndex(const QFileDialog& dialog, const std::vector<FileFilter>& filters);

// Sets up `dialog` for `request` (save: a save dialog, else an open dialog),
// always as Qt's own dialog, never the desktop's.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);
// The result of an accepted `dialog` set up by ConfigureFileDialog().
FileDialogResult AcceptedFileDialogResult(const QFileDialog& dialog,
                                          const FileDialogRequest& request);

}  // namespace platform
