// Writes screenshot-start.png and screenshot-run.png of the real window into the folder given
// as the argument: at start, and after a click on "预 览". Run it under a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1024x768x24" frm_fcm_screenshots docs

#include "button.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "qt_widget_host.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool Shoot(QWidget& window, const QString& path) {
    QTest::qWait(300); // let the widgets' first paints and polls settle
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "error: %s: cannot write\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: frm_fcm_screenshots <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QString error;
    const std::optional<PropertyStore> form = FrmFcm::StoredForm(&error);
    if (!form) {
        std::fprintf(stderr, "error: %s: %s\n", FrmFcm::kFormPath, qPrintable(error));
        return 1;
    }
    QTemporaryDir layerFolder; // the layer files of the run are not wanted here
    QtWidgetHost host;
    QtUserDialogs dialogs;
    SteadyTickClock clock;
    RandomSource random;
    FileLayerFolder layers(layerFolder.path());
    FrmFcm window(host, *form);
    FrmFcmController controller(window, dialogs, clock, random, layers);
    ConnectFrmFcm(window, controller);
    window.CentreOnScreen();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "error: the window was not shown\n");
        return 1;
    }
    if (!Shoot(window, out.filePath(QStringLiteral("screenshot-start.png")))) {
        return 1;
    }
    QSignalSpy finished(&controller, &FrmFcmController::runFinished);
    QTest::mouseClick(&window.CmdPreview(), Qt::LeftButton, {},
                      window.CmdPreview().rect().center());
    // The run goes on a worker thread; the labels change when it ends.
    if (controller.Running() && !finished.wait(120000)) {
        std::fprintf(stderr, "error: the run did not end\n");
        return 1;
    }
    if (window.LblTime().text().isEmpty()) {
        std::fprintf(stderr, "error: the run did not finish\n");
        return 1;
    }
    QTest::mouseMove(&window, QPoint(5, 5)); // off the button, so it shows its normal look
    return Shoot(window, out.filePath(QStringLiteral("screenshot-run.png"))) ? 0 : 1;
}
