// The main window as the user meets it: the real layout, widgets, controller and engine, with
// the dialogs, the clock and the program folder replaced.

#include "button.h"
#include "check_box.h"
#include "fake_widget_host.h"
#include "fcm.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "frm_fcm_layout_table.h"
#include "hcm.h"
#include "live_input.h"
#include "mark_parts.h"
#include "my_text_box.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "qt_picture_box.h"
#include "radio_button.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"
#include "window_harness.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>

namespace {

constexpr std::uint64_t kSeed = kHarnessSeed; // the window's runs draw from it too

QtPicture BuiltinPicture() {
    PictureLoadResult loaded = LoadBuiltinPicture();
    if (!loaded.picture) {
        qFatal("built-in picture: %s", qPrintable(loaded.error));
    }
    return *loaded.picture;
}

// The options of a run as the window's buttons and check box give them; the defaults are the
// selections the window shows at start.
struct RunOptions {
    bool hardCMeans = false;
    CentreInit init = CentreInit::ThumbnailHcm;
    DistanceKind distance = DistanceKind::Euclidean;
    Defuzzification defuzzification = Defuzzification::MaxMembership;
    bool distinct = false;
};

// What the engine itself leaves after a run of the source with the window's start parameters
// (exponent 2, 20 passes, distance 3), `clusters` and `options`, from the window's seed.
struct Reference {
    PixelBuffer pixels;     // the display
    PixelBuffer work;       // the work box
    double validity = 0.0;  // fuzzy runs only
    QStringList layerNames; // sorted
    QList<PixelBuffer> layers;
};

QStringList LayerFileNames(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
}

PixelBuffer FilePixels(const QString& path) {
    PictureLoadResult loaded = LoadPictureFile(path);
    if (!loaded.picture) {
        qWarning("%s: %s", qPrintable(path), qPrintable(loaded.error));
        return {};
    }
    return loaded.picture->ReadPixels();
}

QList<PixelBuffer> LayerFiles(const QString& folder) {
    QList<PixelBuffer> layers;
    for (const QString& name : LayerFileNames(folder)) {
        layers.append(FilePixels(QDir(folder).filePath(name)));
    }
    return layers;
}

Reference EngineRun(const QtPicture& source, std::uint8_t clusters,
                    const RunOptions& options = {}) {
    QTemporaryDir folder;
    FileLayerFolder layers(folder.path());
    RandomSource random(kSeed);
    MemoryPictureBox display;
    MemoryPictureBox work;
    EngineContext context{random, work, layers};
    Reference run;
    if (options.hardCMeans) {
        HcmSegment(source, clusters, display, 20, 3, 0, context);
    } else {
        run.validity = FcmSegment(source, clusters, display, 2, 20, 3, options.distinct,
                                  options.distance, options.defuzzification, options.init, context);
    }
    run.pixels = display.Image();
    run.work = work.Image();
    run.layerNames = LayerFileNames(folder.path());
    run.layers = LayerFiles(folder.path());
    return run;
}

Reference ReferenceFcm(const QtPicture& source, std::uint8_t clusters, bool distinct) {
    RunOptions options;
    options.distinct = distinct;
    return EngineRun(source, clusters, options);
}

PixelBuffer ReferenceHcm(const QtPicture& source, std::uint8_t clusters) {
    RunOptions options;
    options.hardCMeans = true;
    return EngineRun(source, clusters, options).pixels;
}

// A picture with many colours, so that clustering visibly changes it.
PixelBuffer Gradient(int width, int height) {
    PixelBuffer pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.Pixel(static_cast<std::size_t>(y) * width + x);
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
        }
    }
    return pixels;
}

int LayerFileCount(const QString& folder) {
    return static_cast<int>(LayerFileNames(folder).size());
}

void SendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Drags the display with the pointer that starts at `from` in Container's inner area and moves
// by `by`, in steps, as a hand would; positions on Pic follow Pic as it moves.
void Drag(FrmFcm& window, QPointF from, QPointF by, Qt::MouseButtons held = Qt::LeftButton) {
    QtPictureBox& pic = window.Pic();
    SendMouse(&pic, QEvent::MouseButtonPress, from - window.PicPosition(), Qt::LeftButton,
              Qt::LeftButton);
    if (held.testFlag(Qt::RightButton)) {
        SendMouse(&pic, QEvent::MouseButtonPress, from - window.PicPosition(), Qt::RightButton,
                  held);
    }
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        const QPointF pointer = from + by * (double(step) / kSteps);
        SendMouse(&pic, QEvent::MouseMove, pointer - window.PicPosition(), Qt::NoButton, held);
    }
    SendMouse(&pic, QEvent::MouseButtonRelease, from + by - window.PicPosition(), Qt::LeftButton,
              Qt::NoButton);
}

void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
}

// A right click on `on` at `at` (its own pixels), with the context menu request the platform
// makes of it (Qt Test delivers the mouse events alone).
void RightClick(QWidget& on, QPoint at) {
    QTest::mousePress(&on, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, on.mapToGlobal(at));
    QApplication::sendEvent(&on, &request);
    QTest::mouseRelease(&on, Qt::RightButton, {}, at);
}

// Right-clicks `on` at `at`, which opens the picture menu, and clicks `item` in it as a hand
// would. A disabled item takes no click; the menu then stays open and is closed.
void ChooseFromPictureMenu(FrmFcm& window, QWidget& on, QPoint at, QAction& item) {
    QMenu& menu = window.PictureMenu();
    RightClick(on, at);
    QTRY_VERIFY(menu.isVisible());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&item).center());
    menu.hide();
}

void ChooseFromPictureMenu(FrmFcm& window, QAction& item) {
    QtPictureBox& pic = window.Pic();
    // A point of Pic that the frame shows, whatever Pic's size and place.
    const QRect visible = QRect(-pic.pos(), window.ContainerArea().size()).intersected(pic.rect());
    ChooseFromPictureMenu(window, pic, visible.center(), item);
}

// Zooms by `steps` menu steps ("放大" up, "缩小" down).
void ZoomByMenu(FrmFcm& window, int steps) {
    for (; steps > 0; --steps) {
        ChooseFromPictureMenu(window, window.ZoomInAction());
    }
    for (; steps < 0; ++steps) {
        ChooseFromPictureMenu(window, window.ZoomOutAction());
    }
}

// One turn of the wheel over `widget` at `at` (its own pixels): `angle` in eighths of a degree,
// 120 a notch, positive away from the user.
void TurnWheel(QWidget& widget, QPointF at, int angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    // Marked as coming from the platform: Qt passes on to the widgets below only such a wheel
    // event, so one that Pic leaves reaches the area it stands in.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&widget, &event);
}

// The grab of `widget` as 32-bit RGB.
QImage Grab(QWidget& widget, const QRect& area = QRect()) {
    return widget.grab(area.isNull() ? widget.rect() : area)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether `shown` is `image` enlarged, each pixel of the image a block; looked at in the middle
// of each block, where rounding of the block edges cannot matter.
bool ShowsBlocks(const QImage& shown, const QImage& image) {
    const double zx = double(shown.width()) / image.width();
    const double zy = double(shown.height()) / image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint middle(int((x + 0.5) * zx), int((y + 0.5) * zy));
            if (shown.pixel(middle) != image.pixel(x, y)) {
                qWarning("pixel %d,%d shows %08x instead of %08x", x, y, shown.pixel(middle),
                         image.pixel(x, y));
                return false;
            }
        }
    }
    return true;
}

// Which pixel of the picture lies under `at`, a point of Container's inner area, as Pic shows
// it now; fractions of a pixel kept.
QPointF PicturePointAt(FrmFcm& window, QPointF at) {
    const QSizeF shown = window.PicInnerSize();
    const QSize box = window.Pic().BoxSize();
    const QPointF onPic = at - window.PicPosition();
    return {onPic.x() * box.width() / shown.width(), onPic.y() * box.height() / shown.height()};
}

// Clicks "预 览" and waits for the run it starts, which goes on a worker thread, to end.
void RunPreview(Harness& harness) {
    QSignalSpy finished(&harness.controller, &FrmFcmController::runFinished);
    Click(harness.window.CmdPreview());
    if (harness.controller.Running()) {
        QVERIFY(finished.wait(60000));
    }
}

// The window's controls as the designer placed them, in tab order: the control's key, its
// kind, its container ("" the window, "Container" its inner area) and its left, top, width and
// height in twips (15 to the pixel). Typed from the design, not taken from the program.
struct DesignedControl {
    const char* key;
    ControlKind kind;
    const char* container;
    int left, top, width, height;
};

constexpr DesignedControl kDesign[] = {
    {"Frame(0)", ControlKind::Frame, "", 105, 5280, 4035, 1665},
    {"RadIniCenter(0)", ControlKind::RadioButton, "Frame(0)", 270, 300, 1425, 375},
    {"RadIniCenter(1)", ControlKind::RadioButton, "Frame(0)", 270, 735, 1710, 375},
    {"RadIniCenter(2)", ControlKind::RadioButton, "Frame(0)", 285, 1185, 1710, 375},
    {"RadIniCenter(3)", ControlKind::RadioButton, "Frame(0)", 2025, 315, 1980, 375},
    {"RadIniCenter(4)", ControlKind::RadioButton, "Frame(0)", 2025, 750, 1980, 375},
    {"Frame(1)", ControlKind::Frame, "", 4275, 5265, 2265, 1680},
    {"RadDistance(0)", ControlKind::RadioButton, "Frame(1)", 210, 270, 1860, 300},
    {"RadDistance(1)", ControlKind::RadioButton, "Frame(1)", 210, 720, 1860, 300},
    {"RadDistance(2)", ControlKind::RadioButton, "Frame(1)", 225, 1155, 1860, 300},
    {"Frame(2)", ControlKind::Frame, "", 6825, 5340, 1725, 1620},
    {"RadAntiFuzzy(0)", ControlKind::RadioButton, "Frame(2)", 225, 330, 885, 210},
    {"RadAntiFuzzy(1)", ControlKind::RadioButton, "Frame(2)", 255, 795, 945, 210},
    {"RadAntiFuzzy(2)", ControlKind::RadioButton, "Frame(2)", 270, 1230, 870, 210},
    {"Frame(3)", ControlKind::Frame, "", 8700, 60, 2625, 2010},
    {"Label4(3)", ControlKind::Label, "Frame(3)", 180, 1575, 975, 255},
    {"Label4(2)", ControlKind::Label, "Frame(3)", 165, 1185, 975, 255},
    {"lblinfo(1)", ControlKind::Label, "Frame(3)", 165, 765, 1095, 255},
    {"lblinfo(0)", ControlKind::Label, "Frame(3)", 135, 345, 1095, 255},
    {"TxtIteration", ControlKind::TextBox, "Frame(3)", 1575, 315, 765, 270},
    {"TxtMinImporove", ControlKind::TextBox, "Frame(3)", 1575, 720, 765, 270},
    {"TxtCluster", ControlKind::TextBox, "Frame(3)", 1560, 1095, 765, 270},
    {"TxtExp", ControlKind::TextBox, "Frame(3)", 1560, 1515, 765, 270},
    {"Container", ControlKind::PictureBox, "", 120, 120, 8400, 5070},
    {"Frame(4)", ControlKind::Frame, "", 8625, 5340, 2610, 1635},
    {"RadPixel(0)", ControlKind::RadioButton, "Frame(4)", 210, 225, 1800, 420},
    {"RadPixel(1)", ControlKind::RadioButton, "Frame(4)", 225, 735, 1800, 420},
    {"CmdPreview", ControlKind::Button, "", 8775, 3240, 930, 420},
    {"Pic", ControlKind::PictureBox, "Container", 2160, 600, 3840, 3840},
    {"ChkFcmOrHcm", ControlKind::CheckBox, "", 8700, 2250, 2475, 255},
    {"LblTime", ControlKind::Label, "", 8760, 4320, 2295, 285},
    {"CmdReset", ControlKind::Button, "", 10215, 3240, 930, 420},
    {"LblFP", ControlKind::Label, "", 8760, 4680, 2415, 375},
    {"CmdOpen", ControlKind::Button, "", 8760, 2640, 930, 420},
    {"PicTemp", ControlKind::PictureBox, "", 8760, 3840, 375, 375},
    {"CmdSave", ControlKind::Button, "", 10200, 2640, 930, 420},
};

// The library widgets the keyboard reaches, in tab order.
QStringList DesignedTabStops() {
    QStringList keys;
    for (const DesignedControl& control : kDesign) {
        switch (control.kind) {
        case ControlKind::RadioButton:
        case ControlKind::TextBox:
        case ControlKind::CheckBox:
        case ControlKind::Button:
            keys.append(QString::fromLatin1(control.key));
            break;
        default:
            break;
        }
    }
    return keys;
}

// The control whose part holds the keyboard focus, by key; empty when none of `keys` does.
QString FocusOwner(const FrmFcm& window, const QStringList& keys) {
    for (QWidget* part = QApplication::focusWidget(); part != nullptr;
         part = part->parentWidget()) {
        if (keys.contains(part->objectName()) && window.Control(part->objectName()) == part) {
            return part->objectName();
        }
    }
    return {};
}

// The mark shows strip entry `index` of `stripPath`: its number, and the picture's opaque
// pixels on the screen.
bool MarkShows(const QWidget* widget, const char* stripPath, int index, int shownFrame) {
    if (shownFrame != index) {
        qWarning("%s shows entry %d, expected %d", qPrintable(widget->objectName()), shownFrame,
                 index);
        return false;
    }
    const QImage picture = QImage(QString::fromLatin1(stripPath))
                               .convertToFormat(QImage::Format_ARGB32)
                               .copy(13 * index, 0, 13, 13);
    auto* mark = widget->findChild<MarkPart*>(QStringLiteral("Mark"));
    const QImage shown = mark->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            if (qAlpha(picture.pixel(x, y)) == 255 && shown.pixel(x, y) != picture.pixel(x, y)) {
                qWarning("%s: mark pixel (%d, %d) is not that of entry %d",
                         qPrintable(widget->objectName()), x, y, index);
                return false;
            }
        }
    }
    return true;
}

// How a drag over the window ended: refused, or dropped with an action.
struct DragOutcome {
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` from another program over the middle of the picture and drops it there, as the
// platform delivers it to the window (the picture itself takes no drops): enter, move, and the
// drop unless the window refused the drag.
DragOutcome DragAndDrop(FrmFcm& window, const QMimeData& data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    const QPoint at = window.Pic().mapTo(&window, window.Pic().rect().center());
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) {
        return {};
    }
    QDragMoveEvent move(at + QPoint(1, 1), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(&window, &leave);
        return {};
    }
    QDropEvent drop(QPointF(at + QPoint(1, 1)), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCoreApplication::processEvents(); // the picture opens once the drop is over
    return {drop.isAccepted(), drop.dropAction()};
}

QMimeData* Files(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

class FrmFcmTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void startState();
    void startLooksAsShown();
    void everyControlShowsTheFormFont();
    void windowIsFixedAndTitled();
    void formCaptionsMatchTheDesign();
    void controlsStandWhereTheDesignPlacesThem_data();
    void controlsStandWhereTheDesignPlacesThem();
    void tabOrderFollowsTheDesign();
    void tabKeyWalksTheDesignOrder();
    void shiftTabLeavesNoButtonPressed();
    void optionButtonsStoreTheirIndex();
    void fuzzyRunShowsValidityAndTime();
    void elapsedTimeWrapsWithTheCounter();
    void hardRunKeepsValidityLabel();
    void resetAfterRun();
    void saveAfterRunAndAfterReset();
    void saveName_data();
    void saveName();
    void saveReplacesAnExistingFile();
    void saveWithoutPicture();
    void refusedSaveIsReported_data();
    void refusedSaveIsReported();
    void layersNeverReplaceAFile();
    void runAfterRunStartsFromSource();
    void distinctColourOption();
    void optionReachesTheEngine_data();
    void optionReachesTheEngine();
    void openCentresAndBecomesSource();
    void openCancelledChangesNothing();
    void openFileActsAsOpen_data();
    void openFileActsAsOpen();
    void unreadablePictureChangesNothing();
    void devicesAndFifosAreRefusedAtOnce_data();
    void devicesAndFifosAreRefusedAtOnce();
    void fifoHoldingAPictureOpens();
    void openReadsPngTiffAndWebp_data();
    void openReadsPngTiffAndWebp();
    void droppedFileOpensAsOpenDoes_data();
    void droppedFileOpensAsOpenDoes();
    void droppedFileIsCheckedAsOpenChecksIt_data();
    void droppedFileIsCheckedAsOpenChecksIt();
    void dragsWithoutAFileOrOnlyAsAMoveAreRefused_data();
    void dragsWithoutAFileOrOnlyAsAMoveAreRefused();
    void dragLimits_data();
    void dragLimits();
    void dragPastTheFarEdgeLeavesThePicture();
    void twoButtonDragDoesNothing();
    void fastDragStopsAtTheLimits_data();
    void fastDragStopsAtTheLimits();
    void refusedParameter_data();
    void refusedParameter();
    void degenerateExponentsRun_data();
    void degenerateExponentsRun();
    void failingFuzzyRunChangesNothing();
    void failingHardRunKeepsLabels();
    void startPictureAreaIsAsBefore();
    void pictureMenuItems();
    void fitShowsTheWholePicture_data();
    void fitShowsTheWholePicture();
    void zoomStepsFromTheMenu();
    void ctrlWheelZoomsAboutThePointer_data();
    void ctrlWheelZoomsAboutThePointer();
    void dragLimitsWhenZoomed_data();
    void dragLimitsWhenZoomed();
    void runAndSaveIgnoreTheZoom_data();
    void runAndSaveIgnoreTheZoom();
    void showSourceTogglesAndSaveWritesWhatIsShown();
    void layerFilesLine_data();
    void layerFilesLine();

  private:
    QString openGradient(int width, int height);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Harness> m_harness;
};

void FrmFcmTest::init() {
    QLocale::setDefault(QLocale::c());
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("layers")));
    m_harness = std::make_unique<Harness>(m_folder->filePath(QStringLiteral("layers")));
    QVERIFY(QTest::qWaitForWindowExposed(&m_harness->window));
}

void FrmFcmTest::cleanup() {
    m_harness.reset();
    m_folder.reset();
}

QString FrmFcmTest::openGradient(int width, int height) {
    const QString path =
        m_folder->filePath(QStringLiteral("gradient-%1x%2.bmp").arg(width).arg(height));
    SaveBmpFile(Gradient(width, height), path);
    m_harness->dialogs.openAnswer = path;
    m_harness->controller.Open();
    return path;
}

void FrmFcmTest::startState() {
    FrmFcm& w = m_harness->window;
    // The display shows the built-in photograph at 144, 40 inside Container, and that photo
    // is the source picture.
    QCOMPARE(w.Pic().parentWidget(), &w.ContainerArea());
    QCOMPARE(w.Pic().pos(), QPoint(144, 40));
    QCOMPARE(w.PicPosition(), QPointF(144, 40));
    QCOMPARE(w.Pic().size(), QSize(256, 256));
    const PixelBuffer builtin = BuiltinPicture().ReadPixels();
    QCOMPARE(w.Pic().ImagePixels(), builtin);
    QCOMPARE(m_harness->controller.SourcePicture().ReadPixels(), builtin);
    QVERIFY(!w.PicTemp().isVisible());

    // Fuzzy c-means parameters and their ranges, loaded by the text boxes themselves.
    QCOMPARE(w.TxtCluster().Text(), QStringLiteral("2"));
    QCOMPARE(w.TxtExp().Text(), QStringLiteral("2"));
    QCOMPARE(w.TxtIteration().Text(), QStringLiteral("20"));
    QCOMPARE(w.TxtMinImporove().Text(), QStringLiteral("3"));
    QCOMPARE(w.TxtCluster().Max(), 255.0);
    QCOMPARE(w.TxtMinImporove().Min(), 3.0);
    QCOMPARE(w.TxtExp().TextStyle(), 3);
    QCOMPARE(w.TxtIteration().TextStyle(), 4);
    for (MyTextBox* box : {&w.TxtCluster(), &w.TxtExp(), &w.TxtIteration(), &w.TxtMinImporove()}) {
        QCOMPARE(box->BackColor(), RgbColour(255, 255, 255));
        QCOMPARE(box->Font().family(), QStringLiteral("宋体"));
        QCOMPARE(box->Font().pointSize(), 9);
    }

    // Shown selections, the unticked box and the record, which follows the shown selections.
    const auto selected = [](RadioButton& button) { return button.Value(); };
    QVERIFY(selected(w.RadPixel(0)) && !selected(w.RadPixel(1)));
    QVERIFY(selected(w.RadDistance(0)) && !selected(w.RadDistance(1)) &&
            !selected(w.RadDistance(2)));
    QVERIFY(selected(w.RadAntiFuzzy(0)) && !selected(w.RadAntiFuzzy(1)) &&
            !selected(w.RadAntiFuzzy(2)));
    for (int index = 0; index < 5; ++index) {
        QCOMPARE(selected(w.RadIniCenter(index)), index == 3);
    }
    QCOMPARE(w.ChkFcmOrHcm().Value(), 0);
    SegmentOptions shown;
    shown.IniCenter = static_cast<int>(CentreInit::ThumbnailHcm);
    QCOMPARE(m_harness->controller.Options(), shown);

    QVERIFY(w.LblFP().text().isEmpty());
    QVERIFY(w.LblTime().text().isEmpty());
}

// What the user sees of the options at start: the four selected radio buttons show the selected
// picture and the others the unselected one (the one holding the focus shows its hover picture
// instead), and the check box its unticked picture.
void FrmFcmTest::startLooksAsShown() {
    FrmFcm& w = m_harness->window;
    LiveInput input(m_harness->host, w);
    QVERIFY(input.activate());
    const struct {
        const char* name;
        int count;
        int selected;
    } groups[] = {
        {"RadPixel", 2, 0}, {"RadDistance", 3, 0}, {"RadAntiFuzzy", 3, 0}, {"RadIniCenter", 5, 3}};
    for (const auto& group : groups) {
        for (int index = 0; index < group.count; ++index) {
            auto* radio = qobject_cast<RadioButton*>(w.Control(ControlKey(group.name, index)));
            QVERIFY(radio != nullptr);
            const bool selected = index == group.selected;
            QCOMPARE(radio->Value(), selected);
            const bool focused = radio->findChild<MarkPart*>()->hasFocus();
            const int entry = 4 * (selected ? 1 : 0) + (focused ? 1 : 0);
            QVERIFY(MarkShows(radio, RadioButton::kStripPath, entry, radio->shownFrame()));
        }
    }
    CheckBox& box = w.ChkFcmOrHcm();
    QCOMPARE(box.Value(), 0);
    QVERIFY(!box.hasFocus());
    QVERIFY(MarkShows(&box, CheckBox::kStripPath, 0, box.shownFrame()));
}

// Every kind of control shows its text in the form's font, "宋体" at 9 points: the library
// widgets through their Font property and the caption they show, frames and labels by the
// window's font.
void FrmFcmTest::everyControlShowsTheFormFont() {
    FrmFcm& w = m_harness->window;
    const auto isFormFont = [](const QFont& font) {
        return font.family() == QStringLiteral("宋体") && font.pointSize() == 9;
    };
    QSet<ControlKind> kinds;
    for (const DesignedControl& control : kDesign) {
        if (control.kind == ControlKind::PictureBox) {
            continue; // shows no text
        }
        QWidget* widget = w.Control(QString::fromLatin1(control.key));
        QVERIFY2(widget != nullptr, control.key);
        QVERIFY2(isFormFont(widget->font()), control.key);
        const QVariant property = widget->property("Font");
        if (control.kind != ControlKind::Frame && control.kind != ControlKind::Label) {
            QVERIFY2(property.isValid() && isFormFont(property.value<QFont>()), control.key);
        }
        if (const auto* caption = widget->findChild<QLabel*>(QStringLiteral("lbl"))) {
            QVERIFY2(isFormFont(caption->font()), control.key);
        }
        kinds.insert(control.kind);
    }
    QCOMPARE(kinds.size(), 6);
}

void FrmFcmTest::windowIsFixedAndTitled() {
    FrmFcm& w = m_harness->window;
    QCOMPARE(w.windowTitle(), QStringLiteral("图像聚类"));
    QCOMPARE(w.size(), QSize(761, 469));
    QCOMPARE(w.minimumSize(), w.maximumSize()); // cannot be resized
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    w.resize(900, 600);
    QCOMPARE(w.size(), QSize(761, 469));
    const QList<QSize> iconSizes = w.windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    // The Chinese captions need a font with CJK glyphs: the designer's font stands in for one.
    QVERIFY(QFontMetrics(w.font()).inFont(QChar(0x56FE))); // 图
}

void FrmFcmTest::formCaptionsMatchTheDesign() {
    // The captions as the design gives them, typed here rather than read from the table the
    // window is built from, so that a caption changed there shows. The buttons have one space
    // between their two characters; the check box's caption begins with three spaces.
    const struct {
        const char* key;
        const char* caption; // UTF-8
    } design[] = {
        {"Frame(0)", "初始化中心"},
        {"RadIniCenter(0)", "完全随机中心"},
        {"RadIniCenter(1)", "从样本随机选择"},
        {"RadIniCenter(2)", "均值-标准差"},
        {"RadIniCenter(3)", "从缩略图中获得中心"},
        {"RadIniCenter(4)", "由HCM创建中心"},
        {"Frame(1)", "距离的定义方式"},
        {"RadDistance(0)", "Euclidean 距离"},
        {"RadDistance(1)", "City Block 距离"},
        {"RadDistance(2)", "Chess Board 距离"},
        {"Frame(2)", "反模糊化方法"},
        {"RadAntiFuzzy(0)", "最大值"},
        {"RadAntiFuzzy(1)", "中间值"},
        {"RadAntiFuzzy(2)", "最小值"},
        {"Frame(3)", "输入参数"},
        {"Label4(3)", "运算指数"},
        {"Label4(2)", "待分类别数"},
        {"lblinfo(1)", "最小收敛距离"},
        {"lblinfo(0)", "最大迭代次数"},
        {"Frame(4)", "样本来源"},
        {"RadPixel(0)", "原始RGB像素"},
        {"RadPixel(1)", "不重复的RGB像素"},
        {"CmdPreview", "预 览"},
        {"ChkFcmOrHcm", "   进行HCM计算"},
        {"LblTime", ""},
        {"CmdReset", "重 置"},
        {"LblFP", ""},
        {"CmdOpen", "打 开"},
        {"CmdSave", "保 存"},
    };
    FrmFcm& w = m_harness->window;
    for (const auto& [key, caption] : design) {
        QWidget* control = w.Control(QString::fromLatin1(key));
        QVERIFY2(control != nullptr, key);
        QString shown;
        if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            shown = frame->title();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            shown = label->text();
        } else {
            shown = control->property("Caption").toString();
        }
        // The key in both, so that a failure names the control.
        const QString prefix = QString::fromLatin1(key) + QStringLiteral(": ");
        QCOMPARE(prefix + shown, prefix + QString::fromUtf8(caption));
    }
    // The controller finds every control by the design's name, and every control that shows a
    // caption is in the list above (the others are the text boxes and the picture boxes).
    std::size_t captioned = 0;
    for (const ControlPlacement& placement : FrmFcmControls()) {
        QVERIFY2(w.Control(ControlKey(placement)) != nullptr, placement.name);
        const bool shows =
            placement.kind != ControlKind::TextBox && placement.kind != ControlKind::PictureBox;
        captioned += shows ? 1 : 0;
    }
    QCOMPARE(captioned, std::size(design));
}

void FrmFcmTest::controlsStandWhereTheDesignPlacesThem_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    for (const DesignedControl& control : kDesign) {
        QTest::newRow(control.key)
            << static_cast<int>(control.kind) << QString::fromLatin1(control.container)
            << QRect(control.left, control.top, control.width, control.height);
    }
}

void FrmFcmTest::controlsStandWhereTheDesignPlacesThem() {
    QFETCH(int, kind);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    FrmFcm& w = m_harness->window;
    const QString key = QString::fromLatin1(QTest::currentDataTag());
    QWidget* control = w.Control(key);
    QVERIFY(control != nullptr);

    const QWidget* expectedContainer = container.isEmpty() ? &w
                                       : container == QLatin1String("Container")
                                           ? &w.ContainerArea()
                                           : w.Control(container);
    QVERIFY(expectedContainer != nullptr);
    QCOMPARE(control->parentWidget(), expectedContainer);
    QVERIFY(twips.left() % 15 == 0 && twips.top() % 15 == 0 && twips.width() % 15 == 0 &&
            twips.height() % 15 == 0);
    QCOMPARE(control->geometry(),
             QRect(twips.left() / 15, twips.top() / 15, twips.width() / 15, twips.height() / 15));

    const char* className = nullptr;
    switch (static_cast<ControlKind>(kind)) {
    case ControlKind::Frame:
        className = "QGroupBox";
        break;
    case ControlKind::Label:
        className = "QLabel";
        break;
    case ControlKind::TextBox:
        className = "MyTextBox";
        break;
    case ControlKind::RadioButton:
        className = "RadioButton";
        break;
    case ControlKind::CheckBox:
        className = "CheckBox";
        break;
    case ControlKind::Button:
        className = "Button";
        break;
    case ControlKind::PictureBox:
        className = key == QLatin1String("Container") ? "QFrame" : "QtPictureBox";
        break;
    }
    QVERIFY2(control->inherits(className), control->metaObject()->className());
    if (static_cast<ControlKind>(kind) == ControlKind::RadioButton) {
        // The array index the control carries with its Click: the number in its key.
        const int index = key.section(QLatin1Char('('), 1).chopped(1).toInt();
        QCOMPARE(control->property("Index").toInt(), index);
    }
}

void FrmFcmTest::tabOrderFollowsTheDesign() {
    FrmFcm& w = m_harness->window;
    // The focus chain visits the design's focusable controls in the design's order.
    const QStringList expected = DesignedTabStops();
    QSet<QWidget*> owners;
    for (const QString& key : expected) {
        QVERIFY2(w.Control(key) != nullptr, qPrintable(key));
        owners.insert(w.Control(key));
    }
    const auto ownerOf = [&](QWidget* part) -> QWidget* {
        for (QWidget* p = part; p != nullptr; p = p->parentWidget()) {
            if (owners.contains(p)) {
                return p;
            }
        }
        return nullptr;
    };
    QStringList visited;
    QWidget* first = w.Control(expected.first());
    QWidget* start = first->focusPolicy() & Qt::TabFocus ? first : first->nextInFocusChain();
    QWidget* part = start;
    do {
        if ((part->focusPolicy() & Qt::TabFocus) && ownerOf(part) != nullptr) {
            const QString key = ownerOf(part)->objectName();
            if (visited.isEmpty() || visited.last() != key) {
                visited.append(key);
            }
        }
        part = part->nextInFocusChain();
    } while (part != start && visited.size() < expected.size());
    QCOMPARE(visited, expected);
}

// The same order as the keyboard goes: Tab pressed on the window moves the focus control by
// control, and round to the first again.
void FrmFcmTest::tabKeyWalksTheDesignOrder() {
    FrmFcm& w = m_harness->window;
    LiveInput input(m_harness->host, w);
    QVERIFY(input.activate());
    const QStringList expected = DesignedTabStops();
    w.Control(expected.first())->setFocus(Qt::TabFocusReason);
    QStringList visited{FocusOwner(w, expected)};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        input.key(Qt::Key_Tab);
        visited.append(FocusOwner(w, expected));
    }
    QCOMPARE(visited, expected + QStringList{expected.first()});
}

// Shift goes down on the focused "保 存" and presses it; Shift+Tab moves the focus back to
// "打 开", where Shift comes up. Neither button stays pressed, and nothing is clicked.
void FrmFcmTest::shiftTabLeavesNoButtonPressed() {
    FrmFcm& w = m_harness->window;
    LiveInput input(m_harness->host, w);
    QVERIFY(input.activate());
    m_harness->host.setCursorPos(w.mapToGlobal(QPoint(5, 5)));
    const QPoint rest = w.CmdSave().findChild<QLabel*>(QStringLiteral("lbl"))->pos();
    w.CmdOpen().setFocus(Qt::TabFocusReason);
    input.key(Qt::Key_Tab);
    QVERIFY(w.CmdSave().HasFocus());
    input.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w.CmdOpen().HasFocus());
    for (Button* button : {&w.CmdSave(), &w.CmdOpen()}) {
        QVERIFY2(!button->Pressed(), qPrintable(button->objectName()));
    }
    QCOMPARE(w.CmdSave().State(), 0);
    QCOMPARE(w.CmdSave().findChild<QLabel*>(QStringLiteral("lbl"))->pos(), rest);
    QVERIFY(m_harness->dialogs.openFilters.isEmpty());
    QVERIFY(m_harness->dialogs.saveFilters.isEmpty());

    input.move(&w.CmdSave(), {5, 5}); // the hover look comes back at once
    QCOMPARE(w.CmdSave().State(), 3);
}

void FrmFcmTest::optionButtonsStoreTheirIndex() {
    FrmFcm& w = m_harness->window;
    FrmFcmController& c = m_harness->controller;
    for (int index : {4, 1, 2, 0, 3}) {
        Click(w.RadIniCenter(index));
        QCOMPARE(c.Options().IniCenter, index);
        QVERIFY(w.RadIniCenter(index).Value());
    }
    for (int index : {2, 0, 1}) {
        Click(w.RadDistance(index));
        QCOMPARE(c.Options().Distance, index);
        Click(w.RadAntiFuzzy(index));
        QCOMPARE(c.Options().AntiFuzzy, index);
    }
    Click(w.RadPixel(1));
    QVERIFY(c.Options().PixelMode);
    Click(w.RadPixel(1)); // the selected button again: stored again
    QVERIFY(c.Options().PixelMode);
    Click(w.RadPixel(0));
    QVERIFY(!c.Options().PixelMode);
    // The groups are independent: the last clicks of each are still in force.
    QCOMPARE(c.Options().IniCenter, 3);
    QCOMPARE(c.Options().Distance, 1);
}

void FrmFcmTest::fuzzyRunShowsValidityAndTime() {
    FrmFcm& w = m_harness->window;
    RunPreview(*m_harness);
    QVERIFY(m_harness->dialogs.messages.isEmpty());

    // The start method shown selected, "从缩略图中获得中心", is the one used: hard c-means on
    // the thumbnail writes its 2 layers, then the fuzzy run its own 2.
    const Reference expected = ReferenceFcm(BuiltinPicture(), 2, false);
    QCOMPARE(w.Pic().ImagePixels(), expected.pixels);
    QCOMPARE(w.LblFP().text(), ValidityCaption(expected.validity, QLocale::c()));
    QVERIFY(w.LblFP().text().startsWith(QStringLiteral("聚类有效性 0.")));
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时1234毫秒!"));
    QCOMPARE(LayerFileCount(m_harness->layers.Folder()), 2 * 2);
    QCOMPARE(LayerFileNames(m_harness->layers.Folder()), expected.layerNames);
    QCOMPARE(LayerFiles(m_harness->layers.Folder()), expected.layers);
}

void FrmFcmTest::elapsedTimeWrapsWithTheCounter() {
    m_harness->clock.now = 0xFFFFFF00u;
    m_harness->clock.step = 0x110u;
    RunPreview(*m_harness);
    QCOMPARE(m_harness->window.LblTime().text(), QStringLiteral("共用时272毫秒!"));
}

void FrmFcmTest::hardRunKeepsValidityLabel() {
    FrmFcm& w = m_harness->window;
    Click(w.ChkFcmOrHcm());
    QCOMPARE(w.ChkFcmOrHcm().Value(), 1);
    RunPreview(*m_harness);
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(w.Pic().ImagePixels(), ReferenceHcm(BuiltinPicture(), 2));
    QVERIFY(w.LblFP().text().isEmpty()); // its empty start text
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时1234毫秒!"));

    Click(w.ChkFcmOrHcm());
    RunPreview(*m_harness);
    const QString fuzzy = w.LblFP().text();
    QVERIFY(!fuzzy.isEmpty());
    Click(w.ChkFcmOrHcm());
    m_harness->clock.step = 77;
    RunPreview(*m_harness);
    QCOMPARE(w.LblFP().text(), fuzzy); // the last fuzzy run's text
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时77毫秒!"));
}

void FrmFcmTest::resetAfterRun() {
    FrmFcm& w = m_harness->window;
    const PixelBuffer builtin = BuiltinPicture().ReadPixels();
    w.MovePic(-3.5f, 12.0f);
    RunPreview(*m_harness);
    QVERIFY(w.Pic().ImagePixels() != builtin);
    Click(w.CmdReset());
    QCOMPARE(w.Pic().ImagePixels(), builtin);
    QCOMPARE(w.PicPosition(), QPointF(-3.5, 12.0)); // not moved
}

void FrmFcmTest::saveAfterRunAndAfterReset() {
    FrmFcm& w = m_harness->window;
    FakeDialogs& dialogs = m_harness->dialogs;
    RunPreview(*m_harness);
    const PixelBuffer result = w.Pic().ImagePixels();

    dialogs.saveAnswer = m_folder->filePath(QStringLiteral("after-run"));
    Click(w.CmdSave());
    QCOMPARE(dialogs.saveFilters, QStringList{kSaveFilter});
    QCOMPARE(FilePixels(m_folder->filePath(QStringLiteral("after-run.bmp"))), result);

    Click(w.CmdReset());
    dialogs.saveAnswer = m_folder->filePath(QStringLiteral("after-reset.bmp"));
    Click(w.CmdSave());
    QCOMPARE(FilePixels(dialogs.saveAnswer), BuiltinPicture().ReadPixels());
    QVERIFY(dialogs.messages.isEmpty());
}

void FrmFcmTest::saveName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("extension added") << "result"
                                     << "result.bmp";
    QTest::newRow("mixed case kept") << "result.Bmp"
                                     << "result.Bmp";
    QTest::newRow("other extension kept, bmp added") << "result.png"
                                                     << "result.png.bmp";
}

void FrmFcmTest::saveName() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    m_harness->dialogs.saveAnswer = m_folder->filePath(typed);
    Click(m_harness->window.CmdSave());
    const QStringList files = QDir(m_folder->path()).entryList(QDir::Files);
    QCOMPARE(files, QStringList{written});
    QCOMPARE(FilePixels(m_folder->filePath(written)), BuiltinPicture().ReadPixels());
}

void FrmFcmTest::saveReplacesAnExistingFile() {
    const QString path = m_folder->filePath(QStringLiteral("out.bmp"));
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("an older file");
    existing.close();
    m_harness->dialogs.saveAnswer = path;
    Click(m_harness->window.CmdSave());
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(FilePixels(path), BuiltinPicture().ReadPixels());
}

void FrmFcmTest::saveWithoutPicture() {
    FrmFcm& w = m_harness->window;
    w.Pic().SetPicture(QtPicture());
    Click(w.CmdSave());
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QCOMPARE(m_harness->dialogs.messages[0].text, QStringLiteral("无图像可转换."));
    QVERIFY(m_harness->dialogs.saveFilters.isEmpty()); // no dialog shown
}

void FrmFcmTest::refusedSaveIsReported_data() {
    QTest::addColumn<QString>("name");   // relative to the test folder
    QTest::addColumn<QString>("reason"); // empty: any
    QTest::newRow("missing folder") << "no-such-folder/out.bmp"
                                    << "";
    QTest::newRow("FIFO") << "pipe.bmp"
                          << "is not a regular file";
}

void FrmFcmTest::refusedSaveIsReported() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = m_folder->filePath(name);
    const QByteArray native = QFile::encodeName(path);
    const bool fifo = QTest::currentDataTag() == QLatin1String("FIFO");
    if (fifo) {
        QVERIFY(::mkfifo(native.constData(), 0644) == 0);
    }
    m_harness->dialogs.saveAnswer = path;
    Click(m_harness->window.CmdSave());
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QCOMPARE(m_harness->dialogs.messages[0].kind, UserDialogs::MessageKind::Failure);
    QVERIFY2(m_harness->dialogs.messages[0].text.contains(path),
             qPrintable(m_harness->dialogs.messages[0].text));
    QVERIFY2(m_harness->dialogs.messages[0].text.contains(reason),
             qPrintable(m_harness->dialogs.messages[0].text));
    struct stat info {};
    if (fifo) {
        QVERIFY(::lstat(native.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    } else {
        QVERIFY(!QFile::exists(path));
    }
}

void FrmFcmTest::layersNeverReplaceAFile() {
    RunPreview(*m_harness);
    const QString folder = m_harness->layers.Folder();
    const QStringList first = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(first.size(), 4); // the thumbnail hard c-means start's two layers and the run's two
    // One name now holds a file of the user's, the other the earlier run's layer.
    const QString users = QDir(folder).filePath(first[0]);
    const QString earlier = QDir(folder).filePath(first[1]);
    {
        QFile file(users);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("the user's own file") > 0);
    }
    const PixelBuffer earlierPixels = FilePixels(earlier);

    // A new window with the same seed draws the same names first, and must pass them by.
    m_harness.reset();
    m_harness = std::make_unique<Harness>(folder);
    RunPreview(*m_harness);
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(LayerFileCount(folder), 8);
    QFile file(users);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the user's own file"));
    QCOMPARE(FilePixels(earlier), earlierPixels);
}

void FrmFcmTest::runAfterRunStartsFromSource() {
    FrmFcm& w = m_harness->window;
    RunPreview(*m_harness); // 2 clusters: the display now holds at most 2 colours
    w.TxtCluster().setText(QStringLiteral("3"));
    RunPreview(*m_harness);
    // Three clusters of the photograph, not of the two-colour result.
    QCOMPARE(w.Pic().ImagePixels(), ReferenceFcm(BuiltinPicture(), 3, false).pixels);
    QCOMPARE(m_harness->controller.SourcePicture().ReadPixels(), BuiltinPicture().ReadPixels());
}

void FrmFcmTest::distinctColourOption() {
    FrmFcm& w = m_harness->window;
    const QtPicture source = BuiltinPicture();
    const Reference everyPixel = ReferenceFcm(source, 2, false);
    const Reference distinct = ReferenceFcm(source, 2, true);
    QVERIFY(everyPixel.validity != distinct.validity); // the option makes a difference here

    Click(w.RadPixel(1)); // "不重复的RGB像素"
    RunPreview(*m_harness);
    QCOMPARE(w.Pic().ImagePixels(), distinct.pixels);
    QCOMPARE(w.LblFP().text(), ValidityCaption(distinct.validity, QLocale::c()));

    Click(w.RadPixel(0)); // "原始RGB像素"
    RunPreview(*m_harness);
    QCOMPARE(w.Pic().ImagePixels(), everyPixel.pixels);
    QCOMPARE(w.LblFP().text(), ValidityCaption(everyPixel.validity, QLocale::c()));
}

void FrmFcmTest::optionReachesTheEngine_data() {
    QTest::addColumn<QString>("control"); // a button of an option group, or the check box
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("shownAtStart"); // the button already shows selected
    QTest::addColumn<bool>("hardCMeans");
    QTest::addColumn<int>("init");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("defuzzification");
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<int>("layersPerCluster"); // a hard c-means start writes its own layers too

    const auto row = [](const char* name, const char* control, int index, bool shownAtStart,
                        RunOptions options) {
        const bool hardStart = !options.hardCMeans && (options.init == CentreInit::ThumbnailHcm ||
                                                       options.init == CentreInit::FullHcm);
        QTest::newRow(name) << QString::fromLatin1(control) << index << shownAtStart
                            << options.hardCMeans << static_cast<int>(options.init)
                            << static_cast<int>(options.distance)
                            << static_cast<int>(options.defuzzification) << options.distinct
                            << (hardStart ? 2 : 1);
    };
    const auto with = [](auto field, auto value) {
        RunOptions options;
        options.*field = value;
        return options;
    };
    row("完全随机中心", "RadIniCenter", 0, false,
        with(&RunOptions::init, CentreInit::RandomColours));
    row("从样本随机选择", "RadIniCenter", 1, false,
        with(&RunOptions::init, CentreInit::RandomSamples));
    row("均值-标准差", "RadIniCenter", 2, false,
        with(&RunOptions::init, CentreInit::MeanStdSpread));
    row("从缩略图中获得中心", "RadIniCenter", 3, true,
        with(&RunOptions::init, CentreInit::ThumbnailHcm));
    row("由HCM创建中心", "RadIniCenter", 4, false, with(&RunOptions::init, CentreInit::FullHcm));
    row("Euclidean 距离", "RadDistance", 0, true,
        with(&RunOptions::distance, DistanceKind::Euclidean));
    row("City Block 距离", "RadDistance", 1, false,
        with(&RunOptions::distance, DistanceKind::CityBlock));
    row("Chess Board 距离", "RadDistance", 2, false,
        with(&RunOptions::distance, DistanceKind::ChessBoard));
    row("最大值", "RadAntiFuzzy", 0, true,
        with(&RunOptions::defuzzification, Defuzzification::MaxMembership));
    row("中间值", "RadAntiFuzzy", 1, false,
        with(&RunOptions::defuzzification, Defuzzification::HalfCumulative));
    row("最小值", "RadAntiFuzzy", 2, false,
        with(&RunOptions::defuzzification, Defuzzification::WeightedIndex));
    row("原始RGB像素", "RadPixel", 0, true, with(&RunOptions::distinct, false));
    row("不重复的RGB像素", "RadPixel", 1, false, with(&RunOptions::distinct, true));
    row("进行HCM计算", "ChkFcmOrHcm", 0, false, with(&RunOptions::hardCMeans, true));
}

void FrmFcmTest::optionReachesTheEngine() {
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(bool, shownAtStart);
    QFETCH(bool, hardCMeans);
    QFETCH(int, init);
    QFETCH(int, distance);
    QFETCH(int, defuzzification);
    QFETCH(bool, distinct);
    QFETCH(int, layersPerCluster);
    FrmFcm& w = m_harness->window;
    // Four clusters, so that every defuzzification rule paints differently.
    constexpr int kClusters = 4;
    w.TxtCluster().setText(QString::number(kClusters));
    QWidget* clicked = control == QStringLiteral("ChkFcmOrHcm")
                           ? w.Control(control)
                           : w.Control(ControlKey(control.toLatin1().constData(), index));
    QVERIFY(clicked != nullptr);
    Click(*clicked);
    RunPreview(*m_harness);
    QVERIFY(m_harness->dialogs.messages.isEmpty());

    RunOptions options;
    options.hardCMeans = hardCMeans;
    options.init = static_cast<CentreInit>(init);
    options.distance = static_cast<DistanceKind>(distance);
    options.defuzzification = static_cast<Defuzzification>(defuzzification);
    options.distinct = distinct;
    const QtPicture source = BuiltinPicture();
    const Reference expected = EngineRun(source, kClusters, options);
    if (!shownAtStart) {
        // The option changes the result, so a run that ignored it would show.
        const Reference start = EngineRun(source, kClusters);
        QVERIFY(expected.pixels != start.pixels || expected.layers != start.layers ||
                expected.validity != start.validity);
    }
    QCOMPARE(w.Pic().ImagePixels(), expected.pixels);
    QCOMPARE(w.PicTemp().ImagePixels(), expected.work);
    // The layers tell each pixel's cluster; a hard c-means start adds its own.
    const QString folder = m_harness->layers.Folder();
    QCOMPARE(LayerFileCount(folder), layersPerCluster * kClusters);
    QCOMPARE(LayerFileNames(folder), expected.layerNames);
    QCOMPARE(LayerFiles(folder), expected.layers);
    if (!hardCMeans) {
        QCOMPARE(w.LblFP().text(), ValidityCaption(expected.validity, QLocale::c()));
    }
}

void FrmFcmTest::openCentresAndBecomesSource() {
    FrmFcm& w = m_harness->window;
    const QString path = openGradient(300, 200);
    QCOMPARE(m_harness->dialogs.openFilters, QStringList{kOpenFilter});
    QCOMPARE(w.Pic().size(), QSize(300, 200));
    QCOMPARE(w.Pic().ImagePixels(), Gradient(300, 200));
    const QSizeF frame = w.ContainerInnerSize();
    QCOMPARE(w.PicPosition(), QPointF((frame.width() - 300) / 2, (frame.height() - 200) / 2));

    RunPreview(*m_harness);
    QVERIFY(w.Pic().ImagePixels() != Gradient(300, 200));
    Click(w.CmdReset());
    QCOMPARE(w.Pic().ImagePixels(), Gradient(300, 200));
    QVERIFY(m_harness->dialogs.messages.isEmpty());
}

void FrmFcmTest::openCancelledChangesNothing() {
    FrmFcm& w = m_harness->window;
    m_harness->dialogs.openAnswer.clear();
    Click(w.CmdOpen());
    QCOMPARE(m_harness->dialogs.openFilters.size(), 1);
    QCOMPARE(w.PicPosition(), QPointF(144, 40));
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels());
    QVERIFY(m_harness->dialogs.messages.isEmpty());
}

void FrmFcmTest::openFileActsAsOpen_data() {
    QTest::addColumn<QString>("name"); // in the test's folder, or absolute
    QTest::addColumn<bool>("opens");
    QTest::newRow("a picture") << "gradient.bmp" << true;
    QTest::newRow("no picture") << "broken.bmp" << false;
    QTest::newRow("missing") << "missing.bmp" << false;
    QTest::newRow("a device") << "/dev/zero" << false;
}

// The picture named on the command line opens through OpenFile: what it shows, where, the
// source it makes and the message it gives are those of "打 开" choosing the same file.
void FrmFcmTest::openFileActsAsOpen() {
    QFETCH(QString, name);
    QFETCH(bool, opens);
    SaveBmpFile(Gradient(500, 90), m_folder->filePath(QStringLiteral("gradient.bmp")));
    QFile broken(m_folder->filePath(QStringLiteral("broken.bmp")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM this is no picture");
    broken.close();
    const QString path = QDir(m_folder->path()).absoluteFilePath(name);

    Harness& byDialog = *m_harness;
    byDialog.dialogs.openAnswer = path;
    Click(byDialog.window.CmdOpen());
    Harness byName(m_folder->filePath(QStringLiteral("layers")));
    QCOMPARE(byName.controller.OpenFile(path), opens);

    QCOMPARE(byName.dialogs.openFilters, QStringList()); // no dialog
    QCOMPARE(byName.dialogs.messages.size(), opens ? 0 : 1);
    QCOMPARE(byDialog.dialogs.messages.size(), byName.dialogs.messages.size());
    for (qsizetype i = 0; i < byName.dialogs.messages.size(); ++i) {
        QCOMPARE(byName.dialogs.messages[i].text, byDialog.dialogs.messages[i].text);
        QVERIFY(byName.dialogs.messages[i].kind == byDialog.dialogs.messages[i].kind);
    }
    const PixelBuffer shown = opens ? Gradient(500, 90) : BuiltinPicture().ReadPixels();
    QCOMPARE(byName.window.Pic().ImagePixels(), shown);
    QCOMPARE(byName.window.PicPosition(), byDialog.window.PicPosition());
    QCOMPARE(byName.window.Pic().size(), byDialog.window.Pic().size());
    RunPreview(byName);
    Click(byName.window.CmdReset());
    QCOMPARE(byName.window.Pic().ImagePixels(), shown); // the source picture
}

void FrmFcmTest::unreadablePictureChangesNothing() {
    FrmFcm& w = m_harness->window;
    RunPreview(*m_harness);
    const PixelBuffer shown = w.Pic().ImagePixels();
    const QString labels = w.LblFP().text() + w.LblTime().text();

    const QString path = m_folder->filePath(QStringLiteral("broken.bmp"));
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM this is no picture");
    broken.close();
    m_harness->dialogs.openAnswer = path;
    Click(w.CmdOpen());

    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QVERIFY(m_harness->dialogs.messages[0].text.contains(path));
    QCOMPARE(w.Pic().ImagePixels(), shown);
    QCOMPARE(w.PicPosition(), QPointF(144, 40));
    QCOMPARE(w.LblFP().text() + w.LblTime().text(), labels);
    Click(w.CmdReset());
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels()); // the source is unchanged
}

void FrmFcmTest::devicesAndFifosAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("name"); // in the test's folder, or absolute
    QTest::addColumn<QString>("reason");
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "is a character device, not a picture file";
    QTest::newRow("/dev/urandom") << "/dev/urandom"
                                  << "is a character device, not a picture file";
    QTest::newRow("FIFO without a writer") << "fifo.bmp"
                                           << "the file is empty";
}

void FrmFcmTest::devicesAndFifosAreRefusedAtOnce() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    FrmFcm& w = m_harness->window;
    const QString path = QDir(m_folder->path()).absoluteFilePath(name);
    QVERIFY(::mkfifo(QFile::encodeName(m_folder->filePath(QStringLiteral("fifo.bmp"))).constData(),
                     0600) == 0);
    // Opening a FIFO without a writer used to wait forever, and /dev/zero was read to 512 MiB:
    // a hang ends the test by its alarm instead of stalling the suite.
    ::alarm(60);
    m_harness->dialogs.openAnswer = path;
    Click(w.CmdOpen());
    ::alarm(0);
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QCOMPARE(m_harness->dialogs.messages[0].text,
             QStringLiteral("无法打开图片文件 \"%1\": %2").arg(path, reason));
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels());
    QCOMPARE(w.PicPosition(), QPointF(144, 40));
}

void FrmFcmTest::fifoHoldingAPictureOpens() {
    // A FIFO gives its data once: the picture is read once, and becomes display and source.
    FrmFcm& w = m_harness->window;
    const QByteArray fifo = QFile::encodeName(m_folder->filePath(QStringLiteral("fifo.bmp")));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const int keeper = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(keeper >= 0 && writer >= 0);
    const QByteArray bmp = EncodeBmp(Gradient(60, 40)); // fits the pipe's buffer
    QCOMPARE(::write(writer, bmp.constData(), static_cast<size_t>(bmp.size())), bmp.size());
    ::close(writer);
    ::alarm(60);
    m_harness->dialogs.openAnswer = QFile::decodeName(fifo);
    Click(w.CmdOpen());
    ::alarm(0);
    ::close(keeper);
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(w.Pic().ImagePixels(), Gradient(60, 40));
    RunPreview(*m_harness);
    Click(w.CmdReset());
    QCOMPARE(w.Pic().ImagePixels(), Gradient(60, 40)); // the source came from the FIFO too
}

void FrmFcmTest::openReadsPngTiffAndWebp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format"); // Qt's encoder, lossless for each
    QTest::newRow("PNG") << "gradient.png" << QByteArray("png");
    QTest::newRow("TIFF") << "gradient.tif" << QByteArray("tiff");
    QTest::newRow("WebP") << "gradient.webp" << QByteArray("webp");
    QTest::newRow("PNG named .bmp") << "gradient.bmp" << QByteArray("png");
}

void FrmFcmTest::openReadsPngTiffAndWebp() {
    // "打 开" reads each format by its content, as the tool does, and a damaged one of them is
    // refused in one message with the picture shown unchanged.
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    FrmFcm& w = m_harness->window;
    const QString path = m_folder->filePath(name);
    QImageWriter writer(path, format);
    writer.setQuality(100);
    QVERIFY2(writer.write(ImageFromPixels(Gradient(60, 40))), qPrintable(writer.errorString()));
    m_harness->dialogs.openAnswer = path;
    Click(w.CmdOpen());
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(w.Pic().ImagePixels(), Gradient(60, 40));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.left(bytes.size() - 20));
    file.close();
    Click(w.CmdOpen());
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QVERIFY(m_harness->dialogs.messages[0].text.contains(path));
    QCOMPARE(w.Pic().ImagePixels(), Gradient(60, 40));
}

void FrmFcmTest::droppedFileOpensAsOpenDoes_data() {
    QTest::addColumn<QStringList>("dropped"); // file names in the test's folder, or URLs
    QTest::newRow("one file") << QStringList{"gradient.bmp"};
    QTest::newRow("several files: the first") << QStringList{"gradient.bmp", "other.bmp"};
    QTest::newRow("a web address first: the first file")
        << QStringList{"https://example.com/other.bmp", "gradient.bmp", "other.bmp"};
}

void FrmFcmTest::droppedFileOpensAsOpenDoes() {
    QFETCH(QStringList, dropped);
    FrmFcm& w = m_harness->window;
    SaveBmpFile(Gradient(300, 200), m_folder->filePath(QStringLiteral("gradient.bmp")));
    SaveBmpFile(Gradient(40, 30), m_folder->filePath(QStringLiteral("other.bmp")));
    RunPreview(*m_harness);
    m_harness->controller.ZoomIn(); // a new picture starts at its own size again
    QList<QUrl> urls;
    for (const QString& name : dropped) {
        urls.append(name.contains(QLatin1Char(':'))
                        ? QUrl(name)
                        : QUrl::fromLocalFile(m_folder->filePath(name)));
    }
    const std::unique_ptr<QMimeData> data(Files(urls));

    const DragOutcome outcome = DragAndDrop(w, *data);
    QVERIFY(outcome.dropped);
    QCOMPARE(outcome.action, Qt::CopyAction);          // the file stays where it is
    QVERIFY(m_harness->dialogs.openFilters.isEmpty()); // no dialog
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QCOMPARE(w.Pic().Zoom(), 1.0);
    QCOMPARE(w.Pic().size(), QSize(300, 200));
    QCOMPARE(w.Pic().ImagePixels(), Gradient(300, 200));
    const QSizeF frame = w.ContainerInnerSize();
    QCOMPARE(w.PicPosition(), QPointF((frame.width() - 300) / 2, (frame.height() - 200) / 2));
    QVERIFY(m_harness->controller.SourceShown());
    // It is the source picture now: a run and a reset come back to it.
    RunPreview(*m_harness);
    QVERIFY(w.Pic().ImagePixels() != Gradient(300, 200));
    Click(w.CmdReset());
    QCOMPARE(w.Pic().ImagePixels(), Gradient(300, 200));
}

void FrmFcmTest::droppedFileIsCheckedAsOpenChecksIt_data() {
    QTest::addColumn<QString>("name"); // in the test's folder, or absolute
    QTest::newRow("broken BMP") << "broken.bmp";
    QTest::newRow("text named .jpg") << "notes.jpg";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("missing") << "missing.gif";
    QTest::newRow("/dev/zero") << "/dev/zero";
}

void FrmFcmTest::droppedFileIsCheckedAsOpenChecksIt() {
    QFETCH(QString, name);
    FrmFcm& w = m_harness->window;
    const QDir folder(m_folder->path());
    QFile broken(folder.filePath(QStringLiteral("broken.bmp")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM this is no picture");
    broken.close();
    QFile notes(folder.filePath(QStringLiteral("notes.jpg")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list");
    notes.close();
    QVERIFY(folder.mkdir(QStringLiteral("folder")));
    const QString path = folder.absoluteFilePath(name);
    RunPreview(*m_harness);
    const PixelBuffer shown = w.Pic().ImagePixels();

    const std::unique_ptr<QMimeData> data(Files({QUrl::fromLocalFile(path)}));
    QVERIFY(DragAndDrop(w, *data).dropped);
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    const QString dropMessage = m_harness->dialogs.messages[0].text;
    QVERIFY2(dropMessage.startsWith(QStringLiteral("无法打开图片文件 \"%1\": ").arg(path)),
             qPrintable(dropMessage));
    QCOMPARE(w.Pic().ImagePixels(), shown);
    QCOMPARE(w.PicPosition(), QPointF(144, 40));
    Click(w.CmdReset());
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels()); // the source is unchanged

    // "打 开" on the same file says the same.
    m_harness->dialogs.openAnswer = path;
    Click(w.CmdOpen());
    QCOMPARE(m_harness->dialogs.messages.size(), 2);
    QCOMPARE(m_harness->dialogs.messages[1].text, dropMessage);
    QCOMPARE(m_harness->dialogs.messages[1].kind, m_harness->dialogs.messages[0].kind);
}

void FrmFcmTest::dragsWithoutAFileOrOnlyAsAMoveAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("actions"); // Qt::DropActions offered
    QTest::addColumn<int>("taken");   // the action taken; IgnoreAction: refused
    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    QTest::newRow("text") << "text" << copyOrMove << int(Qt::IgnoreAction);
    QTest::newRow("a web address") << "web" << copyOrMove << int(Qt::IgnoreAction);
    QTest::newRow("a file offered only to be moved")
        << "file" << int(Qt::MoveAction) << int(Qt::IgnoreAction);
    QTest::newRow("a file to copy or move") << "file" << copyOrMove << int(Qt::CopyAction);
    QTest::newRow("a file to link")
        << "file" << int(Qt::LinkAction | Qt::MoveAction) << int(Qt::LinkAction);
}

void FrmFcmTest::dragsWithoutAFileOrOnlyAsAMoveAreRefused() {
    QFETCH(QString, kind);
    QFETCH(int, actions);
    QFETCH(int, taken);
    FrmFcm& w = m_harness->window;
    const QString path = m_folder->filePath(QStringLiteral("gradient.bmp"));
    SaveBmpFile(Gradient(50, 60), path);
    QMimeData data;
    if (kind == QLatin1String("text")) {
        data.setText(path);
    } else if (kind == QLatin1String("web")) {
        data.setUrls({QUrl(QStringLiteral("https://example.com/gradient.bmp"))});
    } else {
        data.setUrls({QUrl::fromLocalFile(path)});
    }
    const DragOutcome outcome = DragAndDrop(w, data, Qt::DropActions(actions));
    QCOMPARE(outcome.dropped, taken != Qt::IgnoreAction);
    if (outcome.dropped) {
        QCOMPARE(int(outcome.action), taken);
    }
    QCOMPARE(w.Pic().size(), outcome.dropped ? QSize(50, 60) : QSize(256, 256));
    QVERIFY(m_harness->dialogs.messages.isEmpty());
}

void FrmFcmTest::dragLimits_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<bool>("movesSideways");
    QTest::addColumn<bool>("movesUpAndDown");
    QTest::newRow("smaller than the frame")
        << QSize(100, 80) << QPointF(-30, -20) << false << false;
    QTest::newRow("wider only") << QSize(800, 100) << QPointF(-30, -20) << true << false;
    QTest::newRow("taller only") << QSize(100, 600) << QPointF(-30, -20) << false << true;
    QTest::newRow("larger both ways") << QSize(800, 600) << QPointF(-30, -20) << true << true;
}

void FrmFcmTest::dragLimits() {
    QFETCH(QSize, picture);
    QFETCH(QPointF, by);
    QFETCH(bool, movesSideways);
    QFETCH(bool, movesUpAndDown);
    FrmFcm& w = m_harness->window;
    openGradient(picture.width(), picture.height());
    const QPointF centred = w.PicPosition();
    const QPointF grip = centred + QPointF(50, 50); // on the picture, in Container's area

    Drag(w, grip, by);
    const QPointF moved = w.PicPosition();
    QCOMPARE(moved.x(), movesSideways ? centred.x() + by.x() : centred.x());
    QCOMPARE(moved.y(), movesUpAndDown ? centred.y() + by.y() : centred.y());
    QCOMPARE(w.Pic().pos(), moved.toPoint());

    // Far past the near edge the picture stops with its left/top edge on the frame's.
    Drag(w, grip, QPointF(1000, 1000));
    QCOMPARE(w.PicPosition().x(), movesSideways ? 0.0 : centred.x());
    QCOMPARE(w.PicPosition().y(), movesUpAndDown ? 0.0 : centred.y());
}

void FrmFcmTest::dragPastTheFarEdgeLeavesThePicture() {
    FrmFcm& w = m_harness->window;
    openGradient(800, 100); // left between 556 - 800 = -244 and 0 in a 556 wide frame
    const double limit = w.ContainerInnerSize().width() - 800;
    const QPointF grip(300, 150);
    Drag(w, grip, QPointF(limit - w.PicPosition().x(), 0)); // exactly to the limit
    QCOMPARE(w.PicPosition().x(), limit);
    Drag(w, grip, QPointF(-1, 0)); // one pixel further: stays where it is
    QCOMPARE(w.PicPosition().x(), limit);
    Drag(w, grip, QPointF(40, 0)); // back inside
    QCOMPARE(w.PicPosition().x(), limit + 40);
}

void FrmFcmTest::twoButtonDragDoesNothing() {
    FrmFcm& w = m_harness->window;
    openGradient(800, 600);
    const QPointF centred = w.PicPosition();
    Drag(w, centred + QPointF(50, 50), QPointF(-30, -20), Qt::LeftButton | Qt::RightButton);
    QCOMPARE(w.PicPosition(), centred);
}

void FrmFcmTest::fastDragStopsAtTheLimits_data() {
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<bool>("farEdge"); // true: towards the far limits; false: towards 0, 0
    QTest::newRow("far past the right and bottom limits") << QPointF(-5000, -5000) << true;
    QTest::newRow("just past the right and bottom limits") << QPointF(-300, -150) << true;
    QTest::newRow("far past the left and top edges") << QPointF(5000, 5000) << false;
}

void FrmFcmTest::fastDragStopsAtTheLimits() {
    QFETCH(QPointF, by);
    QFETCH(bool, farEdge);
    FrmFcm& w = m_harness->window;
    openGradient(800, 600);
    const QSizeF frame = w.ContainerInnerSize();
    const QPointF limit = farEdge ? QPointF(frame.width() - 800, frame.height() - 600) : QPointF();
    // Where the jump alone would take the picture: beyond the limit on both axes.
    const QPointF unclamped = w.PicPosition() + by;
    if (farEdge) {
        QVERIFY(unclamped.x() < limit.x() && unclamped.y() < limit.y());
    } else {
        QVERIFY(unclamped.x() > 0 && unclamped.y() > 0);
    }
    // One move from the press to far past the limit, as a quick hand gives it.
    QtPictureBox& pic = w.Pic();
    const QPointF grip = w.PicPosition() + QPointF(400, 300);
    SendMouse(&pic, QEvent::MouseButtonPress, grip - w.PicPosition(), Qt::LeftButton,
              Qt::LeftButton);
    SendMouse(&pic, QEvent::MouseMove, grip + by - w.PicPosition(), Qt::NoButton, Qt::LeftButton);
    SendMouse(&pic, QEvent::MouseButtonRelease, grip + by - w.PicPosition(), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(w.PicPosition(), limit);
    QCOMPARE(w.Pic().pos(), limit.toPoint());
}

void FrmFcmTest::refusedParameter_data() {
    QTest::addColumn<QString>("exponent");
    QTest::newRow("empty") << "";
    QTest::newRow("lone point") << ".";
}

void FrmFcmTest::refusedParameter() {
    QFETCH(QString, exponent);
    FrmFcm& w = m_harness->window;
    w.TxtExp().setText(exponent);
    QCOMPARE(w.TxtExp().Text(), exponent); // the box lets it stand
    RunPreview(*m_harness);
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QVERIFY(m_harness->dialogs.messages[0].text.contains(QStringLiteral("运算指数")));
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels());
    QVERIFY(w.LblFP().text().isEmpty());
    QVERIFY(w.LblTime().text().isEmpty());
    QCOMPARE(LayerFileCount(m_harness->layers.Folder()), 0);

    // Hard c-means takes no exponent, so the same text does not stop it.
    Click(w.ChkFcmOrHcm());
    RunPreview(*m_harness);
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QVERIFY(!w.LblTime().text().isEmpty());
}

void FrmFcmTest::degenerateExponentsRun_data() {
    QTest::addColumn<QString>("exponent");
    QTest::newRow("0") << "0";
    QTest::newRow("1") << "1";
    QTest::newRow("0.5 rounds to 0") << "0.5";
}

void FrmFcmTest::degenerateExponentsRun() {
    // m of 0 or 1 gives hard memberships in the engine; the window passes it on and reports.
    QFETCH(QString, exponent);
    FrmFcm& w = m_harness->window;
    w.TxtExp().setText(exponent);
    RunPreview(*m_harness);
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    QVERIFY(w.LblFP().text().startsWith(QStringLiteral("聚类有效性 ")));
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时1234毫秒!"));
}

void FrmFcmTest::failingFuzzyRunChangesNothing() {
    // A program folder that cannot take the layer files.
    const QString missing = m_folder->filePath(QStringLiteral("missing"));
    m_harness = std::make_unique<Harness>(missing);
    FrmFcm& w = m_harness->window;
    RunPreview(*m_harness);
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QVERIFY2(m_harness->dialogs.messages[0].text.contains(missing),
             qPrintable(m_harness->dialogs.messages[0].text));
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels());
    QVERIFY(w.LblFP().text().isEmpty());
    QVERIFY(w.LblTime().text().isEmpty());
}

void FrmFcmTest::failingHardRunKeepsLabels() {
    const QString missing = m_folder->filePath(QStringLiteral("missing"));
    m_harness = std::make_unique<Harness>(missing);
    FrmFcm& w = m_harness->window;
    w.LblFP().setText(QStringLiteral("earlier"));
    Click(w.ChkFcmOrHcm());
    RunPreview(*m_harness);
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QVERIFY(m_harness->dialogs.messages[0].text.contains(missing));
    QCOMPARE(w.LblFP().text(), QStringLiteral("earlier"));
    QVERIFY(w.LblTime().text().isEmpty());
    QCOMPARE(m_harness->controller.SourcePicture().ReadPixels(), BuiltinPicture().ReadPixels());
}

void FrmFcmTest::startPictureAreaIsAsBefore() {
    // The fresh window's picture area, pixel for pixel: the built-in photograph at 144, 40 on
    // the area's background, as it showed before the display could zoom.
    FrmFcm& w = m_harness->window;
    QWidget& area = w.ContainerArea();
    QCOMPARE(w.Pic().Zoom(), 1.0);
    const QImage shown = Grab(area);
    QImage expected(area.size(), QImage::Format_RGB32);
    expected.fill(area.palette().color(QPalette::Window));
    {
        QPainter painter(&expected);
        painter.drawImage(144, 40, BuiltinPicture().Image());
    }
    QCOMPARE(shown, expected);

    // And as the README's screenshot of the start state has it (taken under X; the area holds
    // only the picture and the background, so the platform does not change it).
    const QImage screenshot(QStringLiteral(CLUSTROVA_DOCS_DIR "/screenshot-start.png"));
    QVERIFY(!screenshot.isNull());
    QCOMPARE(screenshot.size(), w.size());
    const QRect inWindow(area.mapTo(&w, QPoint(0, 0)), area.size());
    QCOMPARE(screenshot.copy(inWindow).convertToFormat(QImage::Format_RGB32), shown);
}

void FrmFcmTest::pictureMenuItems() {
    FrmFcm& w = m_harness->window;
    QMenu& menu = w.PictureMenu();
    QStringList captions;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            captions.append(action->text());
        }
    }
    QCOMPARE(captions, (QStringList{QStringLiteral("适应窗口"), QStringLiteral("实际大小"),
                                    QStringLiteral("放大"), QStringLiteral("缩小"),
                                    QStringLiteral("显示原图")}));
    // At start the picture last opened is on screen and no result can take its place.
    QVERIFY(w.ShowSourceAction().isCheckable());
    QVERIFY(w.ShowSourceAction().isChecked());
    QVERIFY(!w.ShowSourceAction().isEnabled());
    QVERIFY(w.ZoomInAction().isEnabled() && w.ZoomOutAction().isEnabled());

    // A right click on Pic or on the area around it opens the menu; one elsewhere does not.
    for (QWidget* on : {static_cast<QWidget*>(&w.Pic()), &w.ContainerArea()}) {
        RightClick(*on, QPoint(5, 5));
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
    }
    RightClick(*w.Control(QStringLiteral("LblFP")), QPoint(5, 5));
    QTest::qWait(20);
    QVERIFY(!menu.isVisible());
    // The right button does not drag.
    QCOMPARE(w.PicPosition(), QPointF(144, 40));
}

void FrmFcmTest::fitShowsTheWholePicture_data() {
    QTest::addColumn<QSize>("picture"); // empty: the built-in photograph
    QTest::addColumn<QSize>("shown");   // in the 556 x 334 frame
    QTest::newRow("large photograph") << QSize(2000, 1500) << QSize(445, 334);
    QTest::newRow("panorama") << QSize(3000, 200) << QSize(556, 37);
    QTest::newRow("tiny picture") << QSize(14, 10) << QSize(468, 334);
    QTest::newRow("built-in photograph") << QSize() << QSize(334, 334);
}

void FrmFcmTest::fitShowsTheWholePicture() {
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    FrmFcm& w = m_harness->window;
    if (!picture.isEmpty()) {
        openGradient(picture.width(), picture.height());
    }
    const PixelBuffer full = w.Pic().ImagePixels();
    ChooseFromPictureMenu(w, w.FitAction());

    const QSizeF frame = w.ContainerInnerSize();
    QCOMPARE(w.Pic().Zoom(), FitZoom(w.Pic().BoxSize(), frame));
    QCOMPARE(w.Pic().size(), shown);
    // Centred, so every pixel of the picture is in the frame.
    const QPointF centred((frame.width() - shown.width()) / 2,
                          (frame.height() - shown.height()) / 2);
    QCOMPARE(w.PicPosition(), centred);
    QVERIFY(w.ContainerArea().rect().contains(w.Pic().geometry()));

    // What the area shows: the picture reduced by averaging, or enlarged into blocks.
    const QImage area = Grab(w.ContainerArea(), w.Pic().geometry());
    const QImage image = ImageFromPixels(full);
    if (w.Pic().Zoom() < 1.0) {
        QCOMPARE(area, image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        QVERIFY(ShowsBlocks(area, image));
    }
    // The picture itself keeps every pixel.
    QCOMPARE(w.Pic().ImagePixels(), full);

    // "实际大小" shows it at its own size again.
    ChooseFromPictureMenu(w, w.ActualSizeAction());
    QCOMPARE(w.Pic().Zoom(), 1.0);
    QCOMPARE(w.Pic().size(), w.Pic().BoxSize());
}

void FrmFcmTest::zoomStepsFromTheMenu() {
    FrmFcm& w = m_harness->window;
    // The first step about the frame's centre (278, 167): 256 -> 384 pixels, left
    // 278 - 134 * 1.5 = 77, top 167 - 127 * 1.5 = -23.5, both within the limits.
    ChooseFromPictureMenu(w, w.ZoomInAction());
    QCOMPARE(w.Pic().size(), QSize(384, 384));
    QCOMPARE(w.PicPosition(), QPointF(77, -23.5));

    const QList<double> up = {2.0, 3.0, 4.0, 6.0, 8.0};
    for (double zoom : up) {
        ChooseFromPictureMenu(w, w.ZoomInAction());
        QCOMPARE(w.Pic().Zoom(), zoom);
        QCOMPARE(w.Pic().size(), QSize(int(256 * zoom), int(256 * zoom)));
    }
    // 800 %: "放大" is no longer offered and a click on it changes nothing.
    QVERIFY(!w.ZoomInAction().isEnabled());
    ChooseFromPictureMenu(w, w.ZoomInAction());
    QCOMPARE(w.Pic().Zoom(), 8.0);

    const QList<double> down = {6.0, 4.0,       3.0,  2.0, 1.5,  1.0, 2.0 / 3.0,
                                0.5, 1.0 / 3.0, 0.25, 0.2, 0.15, 0.1};
    for (double zoom : down) {
        ChooseFromPictureMenu(w, w.ZoomOutAction());
        QCOMPARE(w.Pic().Zoom(), zoom);
        const QSize size(std::lround(256 * zoom), std::lround(256 * zoom));
        QVERIFY2((w.Pic().size() - size).width() <= 1, qPrintable(QString::number(zoom)));
        // Every zoomed picture smaller than the frame lies wholly inside it.
        if (size.width() <= 334) {
            QVERIFY(w.ContainerArea().rect().contains(w.Pic().geometry()));
        }
    }
    QVERIFY(!w.ZoomOutAction().isEnabled());
    QVERIFY(w.ZoomInAction().isEnabled());
    QCOMPARE(w.Pic().size(), QSize(26, 26)); // 25.6
    QCOMPARE(w.Pic().ImagePixels(), BuiltinPicture().ReadPixels());

    // Open shows the new picture at its own size, centred, as ever.
    openGradient(300, 200);
    QCOMPARE(w.Pic().Zoom(), 1.0);
    QCOMPARE(w.Pic().size(), QSize(300, 200));
    QCOMPARE(w.PicPosition(), QPointF(128, 67));
}

void FrmFcmTest::ctrlWheelZoomsAboutThePointer_data() {
    QTest::addColumn<QPointF>("pointer");  // in Container's inner area
    QTest::addColumn<QList<int>>("turns"); // eighths of a degree, one event each
    QTest::addColumn<double>("zoom");
    QTest::newRow("one notch up") << QPointF(200, 100) << QList<int>{120} << 1.5;
    QTest::newRow("one notch down") << QPointF(400, 250) << QList<int>{-120} << 2.0 / 3.0;
    QTest::newRow("two notches at once") << QPointF(30, 300) << QList<int>{240} << 2.0;
    QTest::newRow("half notches add up") << QPointF(500, 20) << QList<int>{60, 60} << 1.5;
    QTest::newRow("a half notch alone does nothing") << QPointF(300, 200) << QList<int>{60} << 1.0;
}

void FrmFcmTest::ctrlWheelZoomsAboutThePointer() {
    QFETCH(QPointF, pointer);
    QFETCH(QList<int>, turns);
    QFETCH(double, zoom);
    FrmFcm& w = m_harness->window;
    // Large enough that no zoom here reaches a limit: the pointer's point stays exactly.
    openGradient(2000, 1500);
    const QPointF before = PicturePointAt(w, pointer);
    const QPointF position = w.PicPosition();

    // The wheel alone does nothing over the picture.
    TurnWheel(w.Pic(), pointer - w.PicPosition(), 120, Qt::NoModifier);
    QCOMPARE(w.Pic().Zoom(), 1.0);
    QCOMPARE(w.PicPosition(), position);

    for (int angle : turns) {
        TurnWheel(w.Pic(), pointer - w.PicPosition(), angle, Qt::ControlModifier);
    }
    QCOMPARE(w.Pic().Zoom(), zoom);
    QCOMPARE(w.Pic().size(), QSize(std::lround(2000 * zoom), std::lround(1500 * zoom)));
    const QPointF after = PicturePointAt(w, pointer);
    QVERIFY2(std::abs(after.x() - before.x()) < 0.01 && std::abs(after.y() - before.y()) < 0.01,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(after.x())
                            .arg(after.y())));
    // And the area shows that pixel of the picture under the pointer (or, where Pic stands at
    // a whole pixel, its neighbour).
    const QImage area = Grab(w.ContainerArea());
    const QRgb underPointer = area.pixel(pointer.toPoint());
    const QImage picture = ImageFromPixels(Gradient(2000, 1500));
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
            found = picture.pixel(int(after.x()) + dx, int(after.y()) + dy) == underPointer;
        }
    }
    QVERIFY(zoom < 1.0 || found); // reduced pixels are blends; their place is checked above

    // A turn over the area itself (as around a small picture) zooms too, down to 10 %.
    TurnWheel(w.ContainerArea(), QPointF(3, 3), -120 * 20, Qt::ControlModifier);
    QCOMPARE(w.Pic().Zoom(), 0.1);
}

void FrmFcmTest::dragLimitsWhenZoomed_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("steps"); // menu steps: -2 is 50 %, +2 is 200 %
    QTest::addColumn<QSize>("shown");
    // The frame is 556 x 334.
    QTest::newRow("50 %, still larger than the frame")
        << QSize(1400, 1000) << -2 << QSize(700, 500);
    QTest::newRow("50 %, now inside the frame") << QSize(800, 600) << -2 << QSize(400, 300);
    QTest::newRow("50 %, wider only") << QSize(1400, 400) << -2 << QSize(700, 200);
    QTest::newRow("200 %, larger both ways") << QSize(800, 600) << 2 << QSize(1600, 1200);
    QTest::newRow("200 %, taller only") << QSize(200, 300) << 2 << QSize(400, 600);
    QTest::newRow("200 %, still inside the frame") << QSize(200, 100) << 2 << QSize(400, 200);
}

void FrmFcmTest::dragLimitsWhenZoomed() {
    QFETCH(QSize, picture);
    QFETCH(int, steps);
    QFETCH(QSize, shown);
    FrmFcm& w = m_harness->window;
    openGradient(picture.width(), picture.height());
    ZoomByMenu(w, steps);
    QCOMPARE(w.Pic().size(), shown);
    QCOMPARE(w.PicInnerSize(), QSizeF(shown));
    const QSizeF frame = w.ContainerInnerSize();
    const bool sideways = shown.width() > frame.width();
    const bool upAndDown = shown.height() > frame.height();
    const QPointF zoomed = w.PicPosition();

    // Far past the right and bottom: stops with the far edges on the frame's, the scaled size
    // deciding where that is.
    const auto fling = [&](QPointF by) {
        QtPictureBox& pic = w.Pic();
        const QPointF grip = w.PicPosition() + QPointF(shown.width() / 2, shown.height() / 2);
        SendMouse(&pic, QEvent::MouseButtonPress, grip - w.PicPosition(), Qt::LeftButton,
                  Qt::LeftButton);
        SendMouse(&pic, QEvent::MouseMove, grip + by - w.PicPosition(), Qt::NoButton,
                  Qt::LeftButton);
        SendMouse(&pic, QEvent::MouseButtonRelease, grip + by - w.PicPosition(), Qt::LeftButton,
                  Qt::NoButton);
    };
    fling(QPointF(-5000, -5000));
    const QPointF farLimit(frame.width() - shown.width(), frame.height() - shown.height());
    QCOMPARE(w.PicPosition().x(), sideways ? farLimit.x() : zoomed.x());
    QCOMPARE(w.PicPosition().y(), upAndDown ? farLimit.y() : zoomed.y());
    QCOMPARE(w.Pic().pos(), w.PicPosition().toPoint());

    // Far past the left and top: stops at 0.
    fling(QPointF(5000, 5000));
    QCOMPARE(w.PicPosition().x(), sideways ? 0.0 : zoomed.x());
    QCOMPARE(w.PicPosition().y(), upAndDown ? 0.0 : zoomed.y());

    // A drag within the limits follows the pointer pixel for pixel on the screen.
    Drag(w, w.PicPosition() + QPointF(40, 40), QPointF(-30, -20));
    QCOMPARE(w.PicPosition().x(), sideways ? -30.0 : zoomed.x());
    QCOMPARE(w.PicPosition().y(), upAndDown ? -20.0 : zoomed.y());
}

void FrmFcmTest::runAndSaveIgnoreTheZoom_data() {
    QTest::addColumn<int>("steps"); // menu steps; 0: "适应窗口"
    QTest::newRow("200 %") << 2;
    QTest::newRow("50 %") << -2;
    QTest::newRow("fitted") << 0;
}

void FrmFcmTest::runAndSaveIgnoreTheZoom() {
    QFETCH(int, steps);
    FrmFcm& w = m_harness->window;
    if (steps == 0) {
        ChooseFromPictureMenu(w, w.FitAction());
    } else {
        ZoomByMenu(w, steps);
    }
    const QSize shown = w.Pic().size();
    const QPointF position = w.PicPosition();
    QVERIFY(shown != QSize(256, 256));

    // The run reads the full picture and its result replaces the full image, shown at the
    // same zoom and place.
    RunPreview(*m_harness);
    QVERIFY(m_harness->dialogs.messages.isEmpty());
    const PixelBuffer result = ReferenceFcm(BuiltinPicture(), 2, false).pixels;
    QCOMPARE(w.Pic().ImagePixels(), result);
    QCOMPARE(w.Pic().size(), shown);
    QCOMPARE(w.PicPosition(), position);

    m_harness->dialogs.saveAnswer = m_folder->filePath(QStringLiteral("zoomed.bmp"));
    Click(w.CmdSave());
    QCOMPARE(FilePixels(m_harness->dialogs.saveAnswer), result); // 256 x 256, every pixel
}

void FrmFcmTest::showSourceTogglesAndSaveWritesWhatIsShown() {
    FrmFcm& w = m_harness->window;
    FakeDialogs& dialogs = m_harness->dialogs;
    QAction& showSource = w.ShowSourceAction();
    const PixelBuffer source = BuiltinPicture().ReadPixels();
    const auto saved = [&](const QString& name) {
        dialogs.saveAnswer = m_folder->filePath(name);
        Click(w.CmdSave());
        return FilePixels(dialogs.saveAnswer);
    };

    // Nothing to toggle to before a run: the click changes nothing.
    ChooseFromPictureMenu(w, showSource);
    QVERIFY(showSource.isChecked());
    QCOMPARE(w.Pic().ImagePixels(), source);

    ZoomByMenu(w, 1); // the toggle keeps the zoom and the place
    const QSize shown = w.Pic().size();
    const QPointF position = w.PicPosition();
    RunPreview(*m_harness);
    const PixelBuffer result = w.Pic().ImagePixels();
    QVERIFY(result != source);
    QVERIFY(showSource.isEnabled());
    QVERIFY(!showSource.isChecked()); // the result is on screen

    ChooseFromPictureMenu(w, showSource);
    QVERIFY(showSource.isChecked());
    QVERIFY(m_harness->controller.SourceShown());
    QCOMPARE(w.Pic().ImagePixels(), source);
    QVERIFY(ShowsBlocks(Grab(w.Pic()), ImageFromPixels(source))); // and the screen shows it
    QCOMPARE(w.Pic().size(), shown);
    QCOMPARE(w.PicPosition(), position);
    QCOMPARE(saved(QStringLiteral("source.bmp")), source);

    ChooseFromPictureMenu(w, showSource);
    QVERIFY(!showSource.isChecked());
    QCOMPARE(w.Pic().ImagePixels(), result);
    QVERIFY(ShowsBlocks(Grab(w.Pic()), ImageFromPixels(result)));
    QCOMPARE(saved(QStringLiteral("result.bmp")), result);

    // Reset shows the source; the result stays at hand.
    Click(w.CmdReset());
    QVERIFY(showSource.isChecked() && showSource.isEnabled());
    ChooseFromPictureMenu(w, showSource);
    QCOMPARE(w.Pic().ImagePixels(), result);

    // A new run's result is the one the toggle brings back.
    w.TxtCluster().setText(QStringLiteral("3"));
    RunPreview(*m_harness);
    const PixelBuffer second = w.Pic().ImagePixels();
    QVERIFY(second != result);
    ChooseFromPictureMenu(w, showSource);
    ChooseFromPictureMenu(w, showSource);
    QCOMPARE(w.Pic().ImagePixels(), second);
    // Runs start from the source whichever is shown.
    QCOMPARE(m_harness->controller.SourcePicture().ReadPixels(), source);

    // Opening a picture leaves no result to toggle to.
    openGradient(40, 30);
    QVERIFY(showSource.isChecked());
    QVERIFY(!showSource.isEnabled());
    ChooseFromPictureMenu(w, showSource);
    QCOMPARE(w.Pic().ImagePixels(), Gradient(40, 30));
}

void FrmFcmTest::layerFilesLine_data() {
    QTest::addColumn<bool>("hard");
    QTest::addColumn<int>("iniCenter");
    QTest::addColumn<int>("files");
    QTest::newRow("fuzzy, random colours: one file per cluster") << false << 0 << 2;
    QTest::newRow("fuzzy, hard c-means start: its layers too") << false << 4 << 4;
    QTest::newRow("hard c-means") << true << 0 << 2;
}

void FrmFcmTest::layerFilesLine() {
    QFETCH(bool, hard);
    QFETCH(int, iniCenter);
    QFETCH(int, files);
    FrmFcm& w = m_harness->window;
    QVERIFY(w.LblTime().toolTip().isEmpty());
    Click(w.RadIniCenter(iniCenter));
    if (hard) {
        Click(w.ChkFcmOrHcm());
    }
    RunPreview(*m_harness);
    const QString folder = m_harness->layers.Folder();
    QCOMPARE(LayerFileCount(folder), files);
    QCOMPARE(w.LblTime().toolTip(),
             QStringLiteral("图层文件 %1 个: %2").arg(files).arg(QDir::toNativeSeparators(folder)));
    // The label itself keeps its text and place.
    QCOMPARE(w.LblTime().text(), QStringLiteral("共用时1234毫秒!"));
    QCOMPARE(w.LblTime().geometry(), QRect(584, 288, 153, 19));

    // The next run says what it wrote, not what the folder holds by then.
    RunPreview(*m_harness);
    QCOMPARE(LayerFileCount(folder), 2 * files);
    QCOMPARE(w.LblTime().toolTip(),
             QStringLiteral("图层文件 %1 个: %2").arg(files).arg(QDir::toNativeSeparators(folder)));
}

QTEST_MAIN(FrmFcmTest)
#include "frm_fcm_test.moc"
