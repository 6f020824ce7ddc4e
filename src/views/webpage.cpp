/*
 * Joins the configured host and path with nothing between, so path brings its leading slash.
 */
#include "views/webpage.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "vesk_config.h"

namespace vesk {

void OpenMakerPage(const char* path) {
  QDesktopServices::openUrl(QUrl(QString("http://") + VESK_WEB_SERVER + path));
}

}  // namespace vesk
