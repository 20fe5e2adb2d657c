// Writes the README's screenshots of the real window into the folder given as the argument:
//   screenshot-start.png  at start
//   screenshot-run.png    after a click on "预 览"
//   screenshot-fit.png    a 4000 x 3000 picture (the built-in photograph enlarged) after
//                         "适应窗口"
//   screenshot-menu.png   the picture area's menu over a run's result on that picture
// Run it under a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1024x768x24" frm_fcm_screenshots docs

#include "button.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "my_text_box.h"
#include "picture_loader.h"
#include "qt_picture_box.h"
#include "qt_widget_host.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Opens the file it is given; saves nothing; messages go to standard error.
class ScriptedDialogs final : public UserDialogs {
  public:
    QString OpenFileName(QWidget*, const QString&) override { return openAnswer; }
    QString SaveFileName(QWidget*, const QString&) override { return {}; }
    void ShowMessage(QWidget*, const QString& text, MessageKind) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    QString openAnswer;
};

bool Save(const QImage& image, const QString& path) {
    if (!image.save(path)) {
        std::fprintf(stderr, "error: %s: cannot write\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool Shoot(QWidget& window, const QString& path) {
    QTest::qWait(300); // let the widgets' first paints and polls settle
    return Save(window.grab().toImage(), path);
}

// The window with its open popup menu drawn where the screen shows it.
bool ShootWithMenu(QWidget& window, QMenu& menu, const QString& path) {
    QTest::qWait(300);
    QImage image = window.grab().toImage();
    {
        QPainter painter(&image);
        painter.drawPixmap(menu.pos() - window.mapToGlobal(QPoint(0, 0)), menu.grab());
    }
    return Save(image, path);
}

bool RunAndWait(FrmFcm& window, FrmFcmController& controller) {
    QSignalSpy finished(&controller, &FrmFcmController::runFinished);
    QTest::mouseClick(&window.CmdPreview(), Qt::LeftButton, {},
                      window.CmdPreview().rect().center());
    // The run goes on a worker thread; the labels change when it ends.
    if (controller.Running() && !finished.wait(600000)) {
        std::fprintf(stderr, "error: the run did not end\n");
        return false;
    }
    if (window.LblTime().text().isEmpty()) {
        std::fprintf(stderr, "error: the run did not finish\n");
        return false;
    }
    QTest::mouseMove(&window, QPoint(5, 5)); // off the button, so it shows its normal look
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
    QTemporaryDir work; // the layer files of the runs and the large picture are not wanted here
    QtWidgetHost host;
    ScriptedDialogs dialogs;
    SteadyTickClock clock;
    RandomSource random;
    FileLayerFolder layers(work.path());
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
    if (!RunAndWait(window, controller) ||
        !Shoot(window, out.filePath(QStringLiteral("screenshot-run.png")))) {
        return 1;
    }

    // A large photograph: the built-in one cut to 4:3 and enlarged to 4000 x 3000 (12 MP).
    const PictureLoadResult builtin = LoadBuiltinPicture();
    if (!builtin.picture) {
        std::fprintf(stderr, "error: built-in picture: %s\n", qPrintable(builtin.error));
        return 1;
    }
    dialogs.openAnswer = work.filePath(QStringLiteral("large.bmp"));
    const QImage large = builtin.picture->Image()
                             .copy(0, 32, 256, 192)
                             .scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!large.save(dialogs.openAnswer, "BMP")) {
        std::fprintf(stderr, "error: %s: cannot write\n", qPrintable(dialogs.openAnswer));
        return 1;
    }
    controller.Open();
    controller.FitPicture();
    if (window.Pic().BoxSize() != QSize(4000, 3000) ||
        !Shoot(window, out.filePath(QStringLiteral("screenshot-fit.png")))) {
        return 1;
    }

    window.TxtCluster().setText(QStringLiteral("4"));
    if (!RunAndWait(window, controller)) {
        return 1;
    }
    QMenu& menu = window.PictureMenu();
    const QPoint at = window.ContainerArea().rect().center() + QPoint(40, -60);
    menu.popup(window.ContainerArea().mapToGlobal(at));
    menu.setActiveAction(&window.FitAction());
    return ShootWithMenu(window, menu, out.filePath(QStringLiteral("screenshot-menu.png"))) ? 0 : 1;
}
