#pragma once

#include <QString>
#include <string>

namespace vesk {

// The program's texts are CP936; Qt's are Unicode. Everything shown in a widget passes FromCp936,
// everything the user types passes ToCp936 before the engine sees it (characters CP936 lacks
// become '?').
QString FromCp936(const char* text);
QString FromCp936(const std::string& text);
std::string ToCp936(const QString& text);

}  // namespace vesk
