#pragma once

namespace vesk {

// Qt's own dialogs (the save dialog, its questions, standard buttons) speak Simplified Chinese as the
// program's windows do, whatever the system locale. Loads once per application object.
void InstallQtTranslations();

}  // namespace vesk
