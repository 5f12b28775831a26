// The Flash page and the image-file commands plugged into the main window:
// the page over the Flash tab, Load File and Save Buffer, the auto reload and
// the code buffer handed to the adapter operations.
//
// Use: hand Hooks() to the main window's constructor, then Attach() the
// window once it exists. The extension must outlive the window, whose hooks
// call into it.
#pragma once

#include "CFlashQuillDlg.h"
#include "CMainFlashDlg.h"
#include "ImageFiles.h"

#include <QPointer>

#include <memory>

namespace fq {

class FlashPageExtension {
 public:
  // `chooser` answers the Select Insert Area choice; nullptr runs the dialog.
  explicit FlashPageExtension(TargetState& state = Target(), InsertAreaChooser* chooser = nullptr);
  ~FlashPageExtension();
  FlashPageExtension(const FlashPageExtension&) = delete;
  FlashPageExtension& operator=(const FlashPageExtension&) = delete;

  // The hooks of the main window; members already set in `others` are kept.
  CFlashQuillDlg::Extensions Hooks(CFlashQuillDlg::Extensions others = {});

  // Builds the page inside the window's Flash tab and brings it up to date
  // with the part the window selected while starting.
  void Attach(CFlashQuillDlg& window);

  CMainFlashDlg* Page() const { return page_; }
  ImageFiles* Files() const { return files_.get(); }

 private:
  void ResetPage(const PartRecord* part);
  void EnableOffLineMode();

  TargetState& state_;
  InsertAreaChooser* chooser_;
  std::unique_ptr<InsertAreaChooser> ownChooser_;
  CFlashQuillDlg* window_ = nullptr;
  QPointer<CMainFlashDlg> page_;
  std::unique_ptr<ImageFiles> files_;
  bool offLineSupported_ = true;
};

}  // namespace fq
