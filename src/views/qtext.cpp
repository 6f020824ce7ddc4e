/*
 * Both directions pass through UTF-8, which QString's std::string conversions use; a null text
 * becomes an empty QString.
 */
#include "views/qtext.h"

#include "platform/codec.h"

namespace vesk {

QString FromCp936(const char* text) {
  return text ? FromCp936(std::string(text)) : QString();
}

QString FromCp936(const std::string& text) {
  return QString::fromStdString(Cp936ToUtf8(text));
}

std::string ToCp936(const QString& text) {
  return Utf8ToCp936(text.toStdString());
}

}  // namespace vesk
