/*
 * Swaps Qt's catalogue by removing the installed translator first, then loading and installing a
 * new one, so a failed load ends in built-in English.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

QtTranslation::QtTranslation() : translator_(std::make_unique<QTranslator>()) {}

QtTranslation::~QtTranslation() {
  Use(QString());
}

bool QtTranslation::Use(const QString& locale) {
  if (installed_) {
    QCoreApplication::removeTranslator(translator_.get());
    installed_ = false;
  }
  if (locale.isEmpty())
    return false;
  // A fresh translator: load() keeps the old catalogue when it fails.
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + locale,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  // This destroys the previous translator, which is why it was uninstalled above.
  translator_ = std::move(translator);
  installed_ = QCoreApplication::installTranslator(translator_.get());
  return installed_;
}

}  // namespace platform
