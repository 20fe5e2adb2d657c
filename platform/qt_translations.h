#pragma once

#include <QString>

class QTranslator;

// Where Qt's own translations are installed (QLibraryInfo's TranslationsPath).
QString QtTranslationsFolder();

// Puts Qt's own strings (file dialogs and their questions, the editor's context menu,
// message-box buttons) into Chinese beside the window's Chinese captions, whatever the system's
// language: installs "qtbase_zh_CN.qm" from `folder` into the application. Returns the installed
// translator, owned by the application, or nullptr when the file is missing or unreadable; Qt's
// strings then stay English and nothing else changes. Widgets take their Qt strings when they
// are made, so this runs before the window is built.
QTranslator* InstallQtTranslations(const QString& folder = QtTranslationsFolder());
