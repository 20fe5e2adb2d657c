#include "clustrova_version.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "layer_folder_choice.h"
#include "property_store.h"
#include "qt_translations.h"
#include "qt_widget_host.h"
#include "random_source.h"
#include "start_arguments.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// Qt's dialogs; a failure reported while the picture named on the command line is opened also
// goes to standard error, as one line for the shell that named it.
class StartDialogs final : public UserDialogs {
  public:
    QString OpenFileName(QWidget* parent, const QString& filter) override {
        return m_dialogs.OpenFileName(parent, filter);
    }
    QString SaveFileName(QWidget* parent, const QString& filter) override {
        return m_dialogs.SaveFileName(parent, filter);
    }
    void ShowMessage(QWidget* parent, const QString& text, MessageKind kind) override {
        if (echo && kind == MessageKind::Failure) {
            std::fprintf(stderr, "clustrova: %s\n", text.toUtf8().constData());
            std::fflush(stderr);
        }
        m_dialogs.ShowMessage(parent, text, kind);
    }
    bool echo = false;

  private:
    QtUserDialogs m_dialogs;
};

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[]) {
    // --help and --version answer before Qt starts, so they need no display.
    const StartArguments early = ParseStartArguments(ArgumentsOf(argc, argv));
    if (early.outcome == StartArguments::Outcome::Help) {
        std::fputs(StartUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (early.outcome == StartArguments::Outcome::Version) {
        std::printf("clustrova %s\n", kClustrovaVersion);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clustrova"));
    QApplication::setApplicationVersion(QString::fromLatin1(kClustrovaVersion));
    // The desktop entry's name, so that a desktop shows the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("clustrova"));
    // What is left once Qt took its own options (-platform, -style, ...).
    const StartArguments start = ParseStartArguments(QApplication::arguments().mid(1));
    if (start.outcome == StartArguments::Outcome::UsageError) {
        std::fprintf(stderr, "clustrova: %s (see --help)\n", start.error.toUtf8().constData());
        return 2;
    }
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
        StartDialogs dialogs;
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
        // The start picture opens once the window runs, so that a message about it is a
        // message box of the running window, over the built-in picture that then stays.
        if (start.picture) {
            QTimer::singleShot(0, &window, [&dialogs, &controller, &start] {
                dialogs.echo = true;
                controller.OpenFile(*start.picture);
                dialogs.echo = false;
            });
        }
        if (!qEnvironmentVariableIsEmpty(kQuitAfterStartVariable)) {
            // Queued after the start picture: it also ends a message box about that picture.
            QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
        }
        return QApplication::exec();
    } catch (const std::exception& failure) {
        QMessageBox::critical(nullptr, QStringLiteral("Clustrova"),
                              QString::fromUtf8(failure.what()));
        return 1;
    }
}
