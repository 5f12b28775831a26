// The Flash page under the main window's tab: the code buffer in a hex editor
// with the loaded file's facts and both checksums, and the Auto Reload,
// Enable Buffer Modify and Save Chip Checksum switches. The page holds the
// code buffer for the file commands (CodeBufferHost); its own logic is only
// those switches and the checksum refresh after each edit, which changes no
// record field and no text member.
#pragma once

#include "ControlIds.h"
#include "ImageFiles.h"

#include <QString>
#include <QWidget>

class QCheckBox;

namespace fq::hexedit {
class CHexEditBase;
}  // namespace fq::hexedit

namespace fq::buffer {

class CMainFlashDlg : public QWidget, public CodeBufferHost {
  Q_OBJECT

 public:
  // `ctx` is the program's one target context; the page writes only its
  // saveChipChecksum field.
  explicit CMainFlashDlg(TargetContext& ctx, QWidget* parent = nullptr);

  // The texts of the five fact fields. Set them, then UpdateControls().
  QString filePath_;
  QString fileSize_;
  QString bufferChecksum_;
  QString chipChecksum_;
  QString modifiedTime_;
  void UpdateControls();

  // Captions in the current language; run with the main window's texts.
  void ApplyLanguage();
  // Part selection: empty fields and buffer, Auto Reload off, and Save Chip
  // Checksum shown and checked (saveChipChecksum 1) when the part supports
  // it, else hidden (saveChipChecksum 0). `part` may be nullptr.
  void PartSelected(const PartRecord* part);
  // A project load decides Save Chip Checksum itself.
  void ShowSaveChipChecksum(bool shown, bool checked);

  // Whether the buffer holds hex edits no file has received yet. An edit
  // sets it; a part selection, a load that replaces the whole buffer and
  // MarkSaved() clear it. File Path shows it as "(modified)".
  bool Modified() const { return modified_; }
  // Save Buffer or Save VQP wrote the buffer as it stands.
  void MarkSaved() { SetModified(false); }
  // The file File Path names, without the modified mark; empty without one.
  const QString& FilePath() const { return filePath_; }

  hexedit::CHexEditBase* hexEditor() const { return hexEdit_; }
  QWidget* control(int id) const;

  // CodeBufferHost
  ByteView BufferBytes() const override;
  void AssignBuffer(ByteView bytes) override;
  void ShowFacts(const PageFacts& facts) override;

 signals:
  // The user switched Auto Reload; the job's auto reload follows it.
  void autoReloadToggled(bool enabled);
  void modifiedChanged(bool modified);
  // A line for the status bar about the hex editor: caret offset and
  // selection length, or what F3 found.
  void hexStatusText(const QString& text);

 private:
  void CreateControls();
  void SetUpHexEditor();
  void ConnectHandlers();
  void OnBufferEdited();
  void OpenGoTo();
  void OpenFind();
  void OnFindAgain(bool found, bool wrapped);
  void SetModified(bool modified);
  // File Path's text: the path, after the mark while modified.
  QString ShownFilePath() const;

  TargetContext& ctx_;
  const PartRecord* part_ = nullptr;
  hexedit::CHexEditBase* hexEdit_ = nullptr;
  QCheckBox* saveChipChecksum_ = nullptr;
  bool modified_ = false;
};

}  // namespace fq::buffer
