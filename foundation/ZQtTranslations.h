#pragma once
// Qt's own texts (file, print and colour dialogs, the standard buttons of
// message boxes) in the program's language, Russian, whatever language the
// system is set to.

// Installs Qt's Russian translations into the running application; False
// when the translation files are not installed (Qt's texts stay English).
bool ZInstallQtTranslations();
