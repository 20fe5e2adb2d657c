#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "layer_folder_choice.h"
#include "property_store.h"
#include "qt_translations.h"
#include "qt_widget_host.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clustrova"));
    // Qt's own strings in Chinese beside the window's captions; English when Qt's translations
    // are not installed.
    InstallQtTranslations();
    try {
        QString error;
        const std::optional<PropertyStore> form = FrmFcm::StoredForm(&error);
        if (!form) {
            QMessageBox::critical(
                nullptr, QStringLiteral("Clustrova"),
                QStringLiteral("%1: %2").arg(QString::fromLatin1(FrmFcm::kFormPath), error));
            return 1;
        }
        QtWidgetHost host;
        QtUserDialogs dialogs;
        SteadyTickClock clock;
        RandomSource random;
        // An installed program's folder is read-only to its user: the layers then go to the
        // user's data folder.
        FileLayerFolder layers(LayerFolderFor(ProgramFolder()));

        FrmFcm window(host, *form);
        FrmFcmController controller(window, dialogs, clock, random, layers);
        ConnectFrmFcm(window, controller);
        window.CentreOnScreen();
        window.show();
        return QApplication::exec();
    } catch (const std::exception& failure) {
        QMessageBox::critical(nullptr, QStringLiteral("Clustrova"),
                              QString::fromUtf8(failure.what()));
        return 1;
    }
}
