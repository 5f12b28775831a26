// Qt's own texts (the standard buttons of message boxes, the file and print
// dialogs) in the language the program chose, from the catalogues installed
// with Qt. The choice is the program's, not the system locale's, so it is
// made and changed explicitly. Needs a QCoreApplication.
#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace platform {

class QtTranslation {
 public:
  QtTranslation();
  ~QtTranslation();
  QtTranslation(const QtTranslation&) = delete;
  QtTranslation& operator=(const QtTranslation&) = delete;

  // Installs Qt's catalogue "qtbase_<locale>" from Qt's translations folder
  // in place of the one installed before. An empty locale, or one without a
  // catalogue, leaves Qt's built-in English. True when a catalogue is
  // installed afterwards.
  bool Use(const QString& locale);
  bool Installed() const { return installed_; }

 private:
  std::unique_ptr<QTranslator> translator_;
  bool installed_ = false;
};

}  // namespace platform
