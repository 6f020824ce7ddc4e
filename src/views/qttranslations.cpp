#include "views/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vesk {

void InstallQtTranslations() {
  static const char* const kName = "qtbase_zh_CN";
  if (qApp->findChild<QTranslator*>(kName)) return;
  auto* translator = new QTranslator(qApp);
  translator->setObjectName(kName);
  // Without the translations installed Qt's texts stay English; the program runs as before.
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
}

}  // namespace vesk
