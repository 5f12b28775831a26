// The About box (dialog 100): the window icon, the program's name and
// version and the maker's notice in Traditional Chinese, and an OK button
// that closes it. Its font is a Traditional Chinese face at 9 pt, the
// nearest installed CJK face when that one is absent.
#pragma once

#include <QDialog>
#include <QFont>

namespace toolharbor::app {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The About box's font: 新細明體 (PMingLiU) when installed, else WenQuanYi
// Micro Hei or another CJK face, at 9 pt.
QFont aboutFont();

}  // namespace toolharbor::app
