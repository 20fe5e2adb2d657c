/*
 * Finds Qt's translations folder and installs Qt's Chinese strings into the running application.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QTranslator* InstallQtTranslations(const QString& folder) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return nullptr;
    }
    // The application is the parent, so after release() it owns the translator; on either failure
    // the unique_ptr still deletes it.
    auto translator = std::make_unique<QTranslator>(application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr; // the unique_ptr deletes it, which also takes it off the application
    }
    return translator.release();
}
