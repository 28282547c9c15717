// Qt's own Chinese texts for its standard dialogs and buttons (the file dialog, the message
// box buttons, the context menus of the edits): the translations "qtbase_zh_CN" of the Qt
// installation (Debian: qt6-translations-l10n).
#pragma once

class QCoreApplication;

namespace translations {

// Loads qtbase_zh_CN from Qt's translations folder and installs it on the application.
// False when the file is missing (the standard texts then stay in English).
bool installQtChinese(QCoreApplication& app);

}  // namespace translations
