/*
 * Connects the Flash page and its file commands to the main window through hooks that capture this
 * object. The hooks can run before Attach has built anything, so they tolerate a missing page or
 * ImageFiles. Attach then creates the page, a chooser if none was given, and files_, in that
 * order, and replays the part selection that came too early. Signals of the page lead back to
 * files_ and to the window's gate.
 */
#include "FlashPageExtension.h"

#include "Adapter.h"
#include "CHexEditBase.h"
#include "CSelectAreaDlg.h"
#include "Dialog.h"
#include "ResultMessages.h"

namespace fq {

FlashPageExtension::FlashPageExtension(TargetState& state, InsertAreaChooser* chooser)
    : state_(state), chooser_(chooser) {}

FlashPageExtension::~FlashPageExtension() = default;

CFlashQuillDlg::Extensions FlashPageExtension::Hooks(CFlashQuillDlg::Extensions others) {
  others.resetFlashPage = [this](const PartRecord& part) { ResetPage(&part); };
  others.codeBuffer = [this] {
    // The QPointer turns null by itself when Qt deletes the page, so this test also covers a page
    // that is gone.
    if (page_ == nullptr || page_->hexEditor()->dataLength() == 0) {
      return std::span<const std::uint8_t>();
    }
    return std::span<const std::uint8_t>(page_->hexEditor()->data(),
                                         page_->hexEditor()->dataLength());
  };
  others.loadFile = [this] {
    if (files_) {
      files_->LoadFile();
    }
  };
  others.saveBuffer = [this] {
    if (files_) {
      files_->SaveBuffer();
    }
  };
  others.windowActivated = [this] {
    if (files_) {
      files_->AutoReload(state_.Busy);
    }
  };
  return others;
}

void FlashPageExtension::Attach(CFlashQuillDlg& window) {
  window_ = &window;
  QWidget* area = window.FlashPageArea();
  page_ = new CMainFlashDlg(state_.ctx, area);
  page_->move(0, 0);
  page_->show();
  if (!chooser_) {
    ownChooser_ = std::make_unique<DialogInsertAreaChooser>(&window);
    chooser_ = ownChooser_.get();
  }
  SettingValues& values = window.AppSettings().values;
  files_ = std::make_unique<ImageFiles>(
      state_.ctx, *page_, *chooser_,
      FileSettingsRef{values.loadFilePath, values.saveBufferPath, values.lastFilterIndex});
  files_->SetOwner(&window);
  files_->SetSystemErrorReporter([](const void* owner, std::string_view caption, int code) {
    fq::ShowSystemError(owner, caption, code);
  });

  // The window keeps Off-Line Mode off when the library cannot do it; new
  // code must not turn it on then.
  std::int32_t supported = 0;
  // False only when the call returns 0 and supported is still 0. A nonzero return counts as
  // supported: return 1 with value 0 gives true, return 0 with value 0 gives false.
  offLineSupported_ = !(Adapter().IsSupportOffLineMode(&supported) == 0 && supported == 0);

  QObject::connect(page_, &CMainFlashDlg::autoReloadToggled, page_,
                   [this](bool enabled) { files_->SetAutoReload(enabled); });
  QObject::connect(page_, &CMainFlashDlg::codeLoaded, page_, [this] { EnableOffLineMode(); });

  // The window selected its part and applied its texts before the page
  // existed.
  page_->ApplyLanguage();
  ResetPage(state_.CurrentPart);
}

void FlashPageExtension::ResetPage(const PartRecord* part) {
  if (page_ != nullptr) {
    page_->PartSelected(part);
  }
  if (files_) {
    files_->PartSelected(part);
  }
}

void FlashPageExtension::EnableOffLineMode() {
  if (window_ == nullptr || !offLineSupported_) {
    return;
  }
  // This records the own state only; while no part is selected the gate still refuses the control.
  window_->Gate().SetOwnState(id::kOffLineMode, true);
  window_->RefreshControls();
}

}  // namespace fq
