// A run off the user-interface thread: the window keeps repainting and shows progress, takes no
// other input, and a cancelled run leaves the display, the labels and the layer folder as they
// were; a completed one shows what the synchronous run showed.

#include "button.h"
#include "check_box.h"
#include "fake_widget_host.h"
#include "fcm.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "frm_fcm_layout_table.h"
#include "frm_fcm_rules.h"
#include "my_text_box.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "qt_picture_box.h"
#include "radio_button.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"
#include "window_harness.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr std::uint64_t kSeed = 77;

// Many colours in no order, so that every pass has work and the colours are not few enough
// for the histogram path.
PixelBuffer Noise(int width, int height) {
    PixelBuffer pixels(width, height);
    std::uint32_t state = 12345;
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        state = state * 1664525u + 1013904223u;
        std::uint8_t* p = pixels.Pixel(k);
        p[0] = static_cast<std::uint8_t>(state >> 24);
        p[1] = static_cast<std::uint8_t>(state >> 16);
        p[2] = static_cast<std::uint8_t>(state >> 8);
    }
    return pixels;
}

QStringList LayerFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
}

} // namespace

class FrmFcmAsyncTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void runShowsProgressAndHoldsInputBack();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();
    void runAfterCancelCompletesLikeAFreshRun();
    void busyLookKeepsEveryStoredProperty();
    void nothingIsDroppedDuringARun();

  private:
    // Starts a long run (24 clusters, 100 passes) and waits until `passes` of them are done.
    // `byClick`: by a click on "预 览"; otherwise by the controller alone, so that no control's
    // look changes with the start.
    void startLongRun(int passes, bool byClick = true);
    void setLongRunParameters();

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_layers;
    QString m_picture;
    std::unique_ptr<Harness> m_harness;
};

void FrmFcmAsyncTest::init() {
    QLocale::setDefault(QLocale::c());
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_layers = m_folder->filePath(QStringLiteral("layers"));
    QVERIFY(QDir().mkpath(m_layers));
    m_picture = m_folder->filePath(QStringLiteral("noise.bmp"));
    SaveBmpFile(Noise(1200, 900), m_picture);
    m_harness = std::make_unique<Harness>(m_layers, kSeed);
    QVERIFY(QTest::qWaitForWindowExposed(&m_harness->window));
    m_harness->dialogs.openAnswer = m_picture;
    Click(m_harness->window.CmdOpen());
    QCOMPARE(m_harness->window.Pic().size(), QSize(1200, 900));
    QCOMPARE(m_harness->dialogs.openFilters.size(), 1);
    // Earlier results that a cancelled run must leave standing, and an earlier layer file.
    m_harness->window.LblFP().setText(QStringLiteral("聚类有效性 0.12345"));
    m_harness->window.LblTime().setText(QStringLiteral("共用时99毫秒!"));
    QFile earlier(m_layers + QStringLiteral("/1.BMP"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
}

void FrmFcmAsyncTest::cleanup() {
    m_harness.reset();
    m_folder.reset();
}

void FrmFcmAsyncTest::setLongRunParameters() {
    FrmFcm& w = m_harness->window;
    // Many clusters, the most passes the box takes and the least distance: a run of seconds
    // even on a fast machine.
    w.TxtCluster().setText(QStringLiteral("24"));
    w.TxtIteration().setText(QStringLiteral("100"));
    w.TxtMinImporove().setText(QStringLiteral("3"));
}

void FrmFcmAsyncTest::startLongRun(int passes, bool byClick) {
    FrmFcm& w = m_harness->window;
    if (w.TxtCluster().Text() != QStringLiteral("24")) {
        setLongRunParameters();
    }
    QSignalSpy started(&m_harness->controller, &FrmFcmController::runStarted);
    QSignalSpy progress(&m_harness->controller, &FrmFcmController::runProgress);
    if (byClick) {
        Click(w.CmdPreview());
    } else {
        m_harness->controller.Run();
    }
    QCOMPARE(started.size(), 1);
    QVERIFY(m_harness->controller.Running());
    // The click returned while the run goes on; its passes are heard as they end.
    const auto passDone = [&] {
        return !progress.isEmpty() &&
               progress.last().at(0).toInt() == static_cast<int>(EngineStage::Iterating) &&
               progress.last().at(1).toInt() >= passes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(passDone() || !m_harness->controller.Running(), 60000);
    QVERIFY2(m_harness->controller.Running(),
             qPrintable(QStringLiteral("%1 reports; %2")
                            .arg(progress.size())
                            .arg(m_harness->dialogs.messageTexts().join(QLatin1Char('\n')))));
}

void FrmFcmAsyncTest::runShowsProgressAndHoldsInputBack() {
    FrmFcm& w = m_harness->window;
    PaintCounter barPaints(w.RunProgress());
    PaintCounter picPaints(w.Pic());
    QSignalSpy progress(&m_harness->controller, &FrmFcmController::runProgress);
    startLongRun(1);
    const int firstValue = w.RunProgress().value();
    QTRY_VERIFY_WITH_TIMEOUT(
        w.RunProgress().value() > firstValue || progress.last().at(1).toInt() >= 3, 60000);
    QVERIFY(m_harness->controller.Running());

    // Progress stands in place of the time label and advances pass by pass.
    QVERIFY(w.RunProgress().isVisible());
    QVERIFY(!w.LblTime().isVisible());
    QVERIFY(w.CmdCancel().isVisible());
    QVERIFY(w.RunProgress().format().startsWith(QStringLiteral("迭代 ")));
    QVERIFY2(w.RunProgress().format().endsWith(QStringLiteral("/100")),
             qPrintable(w.RunProgress().format()));
    int lastPass = 0;
    for (const QList<QVariant>& report : progress) {
        if (report.at(0).toInt() == static_cast<int>(EngineStage::Iterating)) {
            QVERIFY(report.at(1).toInt() >= lastPass);
            lastPass = report.at(1).toInt();
        }
    }
    QVERIFY(lastPass >= 1);
    // The window still repaints: the bar as it moves, the picture when asked to.
    QTRY_VERIFY(barPaints.paints > 0);
    const int before = picPaints.paints;
    w.Pic().update();
    QTRY_VERIFY(picPaints.paints > before);
    QVERIFY(m_harness->controller.Running());
    QCOMPARE(w.cursor().shape(), Qt::BusyCursor);

    // No second run, no option change, no Open or Save while it runs.
    QSignalSpy started(&m_harness->controller, &FrmFcmController::runStarted);
    Click(w.CmdPreview());
    Click(w.CmdOpen());
    Click(w.CmdSave());
    Click(w.RadPixel(1));
    Click(w.ChkFcmOrHcm());
    QTest::keyClicks(&w.TxtCluster(), QStringLiteral("7"));
    QCOMPARE(started.size(), 0);
    QCOMPARE(m_harness->dialogs.openFilters.size(), 1);
    QCOMPARE(m_harness->dialogs.saveFilters.size(), 0);
    QVERIFY(!m_harness->controller.Options().PixelMode);
    QVERIFY(!w.RadPixel(1).Value());
    QCOMPARE(w.ChkFcmOrHcm().Value(), 0);
    QCOMPARE(w.TxtCluster().Text(), QStringLiteral("24"));

    QSignalSpy finished(&m_harness->controller, &FrmFcmController::runFinished);
    m_harness->controller.Cancel();
    QVERIFY(finished.wait(60000));
    QVERIFY(!w.RunProgress().isVisible());
    QVERIFY(w.LblTime().isVisible());
    QVERIFY(!w.CmdCancel().isVisible());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void FrmFcmAsyncTest::cancelLeavesEverythingAsItWas_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<int>("iniCenter");
    QTest::newRow("Esc, random colours") << true << 0;
    QTest::newRow("取消, whole-picture hard c-means start") << false << 4;
    QTest::newRow("Esc, thumbnail hard c-means start") << true << 3;
}

void FrmFcmAsyncTest::cancelLeavesEverythingAsItWas() {
    QFETCH(bool, byEscape);
    QFETCH(int, iniCenter);
    FrmFcm& w = m_harness->window;
    Click(w.RadIniCenter(iniCenter));
    QCOMPARE(m_harness->controller.Options().IniCenter, iniCenter);
    const PixelBuffer display = w.Pic().ImagePixels();
    const PixelBuffer work = w.PicTemp().ImagePixels();
    const QStringList layers = LayerFiles(m_layers);

    startLongRun(2);
    // The hard c-means start has written its layer files by now.
    if (iniCenter >= 3) {
        QVERIFY(LayerFiles(m_layers).size() > layers.size());
    }
    QSignalSpy finished(&m_harness->controller, &FrmFcmController::runFinished);
    if (byEscape) {
        QTest::keyClick(&w.TxtCluster(), Qt::Key_Escape);
    } else {
        Click(w.CmdCancel());
    }
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(!m_harness->controller.Running());
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(w.Pic().ImagePixels(), display);
    QCOMPARE(w.PicTemp().ImagePixels(), work);
    QCOMPARE(w.LblFP().text(), QStringLiteral("聚类有效性 0.12345"));
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时99毫秒!"));
    QCOMPARE(LayerFiles(m_layers), layers); // the earlier file stays, none of the run's
}

void FrmFcmAsyncTest::runAfterCancelCompletesLikeAFreshRun() {
    FrmFcm& w = m_harness->window;
    Click(w.RadIniCenter(4));
    startLongRun(1);
    QSignalSpy finished(&m_harness->controller, &FrmFcmController::runFinished);
    Click(w.CmdCancel());
    QVERIFY(finished.wait(60000));

    // The same window, 6 passes this time.
    w.TxtCluster().setText(QStringLiteral("2"));
    w.TxtIteration().setText(QStringLiteral("6"));
    Click(w.CmdPreview());
    QVERIFY(m_harness->controller.Running());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).toBool(), true);
    QVERIFY(m_harness->dialogs.messages.isEmpty());

    // What the engine paints and reports for the source picture, run as before on its own.
    QTemporaryDir folder;
    FileLayerFolder referenceLayers(folder.path());
    RandomSource random(kSeed);
    MemoryPictureBox display;
    MemoryPictureBox work;
    EngineContext context{random, work, referenceLayers};
    const double validity = FcmSegment(
        *LoadPictureFile(m_picture).picture, 2, display, 2, 6, 3, false, DistanceKind::Euclidean,
        Defuzzification::MaxMembership, CentreInit::FullHcm, context);
    QCOMPARE(w.Pic().ImagePixels(), display.Image());
    QCOMPARE(w.PicTemp().ImagePixels(), work.Image()); // the last layer, as the work box held it
    QCOMPARE(w.LblFP().text(), ValidityCaption(validity, QLocale::c()));
    // One tick at the click, one after the labels: the same span as ever.
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时1234毫秒!"));
    QVERIFY(w.LblTime().isVisible());
    QVERIFY(!w.BusyVeil().isVisible()); // the form looks live again
    // The earlier file and the 2 + 2 layers of this run (hard c-means start, then the result);
    // none of the cancelled run.
    const QStringList files = LayerFiles(m_layers);
    QCOMPARE(files.size(), 1 + 4);
    QStringList expected = LayerFiles(folder.path());
    expected.append(QStringLiteral("1.BMP"));
    expected.sort();
    QCOMPARE(files, expected);
}

void FrmFcmAsyncTest::busyLookKeepsEveryStoredProperty() {
    FrmFcm& w = m_harness->window;
    setLongRunParameters();
    QTest::qWait(50); // the controls' first paints
    const QImage before = Grab(w);
    const PropertyStore stored = m_harness->host.properties();
    QSignalSpy notified(&m_harness->host, &WidgetHost::propertyNotified);

    startLongRun(1, false);
    QVERIFY(w.BusyVeil().isVisible());
    QCOMPARE(w.BusyVeil().geometry(), w.rect());
    QCOMPARE(w.BusyVeil().cursor().shape(), Qt::BusyCursor);

    // The veil lies over every control, so the pointer over one shows busy and reaches none;
    // the progress and "取消" stand above it, and "取消" keeps the ordinary pointer.
    for (const ControlPlacement& placement : FrmFcmControls()) {
        QWidget* control = w.Control(ControlKey(placement));
        if (!control->isVisibleTo(&w)) {
            continue; // PicTemp, and the time label while the progress stands in its place
        }
        const QRect visible =
            control->rect().intersected(QRect(control->mapFrom(&w, QPoint(0, 0)), w.size()));
        const QPoint centre = control->mapTo(&w, visible.center());
        QVERIFY2(w.childAt(centre) == &w.BusyVeil(), placement.name);
    }
    const auto centreOf = [&w](QWidget& widget) {
        return widget.mapTo(&w, widget.rect().center());
    };
    QCOMPARE(w.childAt(centreOf(w.CmdCancel())), &w.CmdCancel());
    QCOMPARE(w.childAt(centreOf(w.RunProgress())), &w.RunProgress());
    QVERIFY(w.CmdCancel().isEnabled());
    QCOMPARE(w.CmdCancel().cursor().shape(), Qt::ArrowCursor);

    // What shows: the form as before, under the veil's colour, everywhere but where the run's
    // progress stands.
    const QImage during = Grab(w);
    const QColor veil = FrmFcm::BusyVeilColour();
    const double a = veil.alphaF();
    const QRect status =
        w.LblTime().geometry().united(w.RunProgress().geometry()).united(w.CmdCancel().geometry());
    int mismatches = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (status.contains(x, y)) {
                continue;
            }
            const QRgb was = before.pixel(x, y);
            const QRgb is = during.pixel(x, y);
            const auto veiled = [a](int under, int over) { return over * a + under * (1.0 - a); };
            const bool ok = std::abs(qRed(is) - veiled(qRed(was), veil.red())) <= 2 &&
                            std::abs(qGreen(is) - veiled(qGreen(was), veil.green())) <= 2 &&
                            std::abs(qBlue(is) - veiled(qBlue(was), veil.blue())) <= 2;
            mismatches += ok ? 0 : 1;
        }
    }
    QCOMPARE(mismatches, 0);
    QVERIFY(during != before);

    // No control was disabled for it: each keeps its own Enabled, stored or not.
    for (const ControlPlacement& placement : FrmFcmControls()) {
        QWidget* control = w.Control(ControlKey(placement));
        QVERIFY2(control->isEnabled(), placement.name);
        const QVariant enabled = control->property("Enabled");
        QVERIFY2(!enabled.isValid() || enabled.toBool(), placement.name);
    }

    QSignalSpy finished(&m_harness->controller, &FrmFcmController::runFinished);
    Click(w.CmdCancel());
    QVERIFY(finished.wait(60000));
    QVERIFY(!w.BusyVeil().isVisible());
    QCOMPARE(Grab(w), before); // the look returns, pixel for pixel
    QVERIFY(m_harness->host.properties() == stored);
    QCOMPARE(notified.size(), 0); // and no property was written meanwhile
}

void FrmFcmAsyncTest::nothingIsDroppedDuringARun() {
    FrmFcm& w = m_harness->window;
    const QString other = m_folder->filePath(QStringLiteral("other.bmp"));
    SaveBmpFile(Noise(30, 20), other);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(other)});
    const QPoint at = w.Pic().mapTo(&w, w.Pic().rect().center());
    // Offered over the picture, as the platform offers a drag from another program; the
    // application hands it on to the window, the nearest that takes drops.
    const auto enter = [&] {
        QDragEnterEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.Pic(), &event);
        return event.isAccepted();
    };
    const auto drop = [&] {
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    };

    // A drag that came in before the run, dropped while it goes on.
    QVERIFY(enter());
    startLongRun(1);
    QVERIFY(!drop());
    // A drag that comes in meanwhile.
    QVERIFY(!enter());
    QVERIFY(m_harness->controller.Running());
    QCOMPARE(w.Pic().size(), QSize(1200, 900));
    QVERIFY(m_harness->dialogs.messages.isEmpty());

    QSignalSpy finished(&m_harness->controller, &FrmFcmController::runFinished);
    m_harness->controller.Cancel();
    QVERIFY(finished.wait(60000));
    // After the run the same drag opens the file.
    QVERIFY(enter());
    QVERIFY(drop());
    QCOMPARE(w.Pic().size(), QSize(30, 20));
}

QTEST_MAIN(FrmFcmAsyncTest)
#include "frm_fcm_async_test.moc"
