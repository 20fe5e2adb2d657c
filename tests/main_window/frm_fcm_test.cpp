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
#include "my_text_box.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "qt_picture_box.h"
#include "radio_button.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr std::uint64_t kSeed = 20240611;

class FakeDialogs final : public UserDialogs {
  public:
    struct Message {
        QString text;
        MessageKind kind;
    };

    QString OpenFileName(QWidget*, const QString& filter) override {
        openFilters.append(filter);
        return openAnswer;
    }
    QString SaveFileName(QWidget*, const QString& filter) override {
        saveFilters.append(filter);
        return saveAnswer;
    }
    void ShowMessage(QWidget*, const QString& text, MessageKind kind) override {
        messages.append({text, kind});
    }

    QString openAnswer; // empty: the user cancels
    QString saveAnswer;
    QStringList openFilters;
    QStringList saveFilters;
    QList<Message> messages;
};

// Each reading advances by `step`, so one run measures exactly `step` milliseconds.
class FakeClock final : public TickClock {
  public:
    std::uint32_t TickCount() override {
        const std::uint32_t reading = now;
        now += step;
        return reading;
    }
    std::uint32_t now = 1000;
    std::uint32_t step = 1234;
};

// A whole window with its controller, layer files going to `layerFolder`.
struct Harness {
    explicit Harness(const QString& layerFolder)
        : layers(layerFolder), window(host, StoredForm()),
          controller(window, dialogs, clock, random, layers) {
        ConnectFrmFcm(window, controller);
        window.show();
    }

    static PropertyStore StoredForm() {
        QString error;
        std::optional<PropertyStore> form = FrmFcm::StoredForm(&error);
        if (!form) {
            qFatal("stored form: %s", qPrintable(error));
        }
        return *form;
    }

    FakeWidgetHost host;
    FakeDialogs dialogs;
    FakeClock clock;
    RandomSource random{kSeed};
    FileLayerFolder layers;
    FrmFcm window;
    FrmFcmController controller;
};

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

// Clicks "预 览" and waits for the run it starts, which goes on a worker thread, to end.
void RunPreview(Harness& harness) {
    QSignalSpy finished(&harness.controller, &FrmFcmController::runFinished);
    Click(harness.window.CmdPreview());
    if (harness.controller.Running()) {
        QVERIFY(finished.wait(60000));
    }
}

} // namespace

class FrmFcmTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void startState();
    void windowIsFixedAndTitled();
    void formCaptionsMatchTheDesign();
    void tabOrderFollowsTheDesign();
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
    void refusedSaveIsReported();
    void runAfterRunStartsFromSource();
    void distinctColourOption();
    void optionReachesTheEngine_data();
    void optionReachesTheEngine();
    void openCentresAndBecomesSource();
    void openCancelledChangesNothing();
    void unreadablePictureChangesNothing();
    void dragLimits_data();
    void dragLimits();
    void dragPastTheFarEdgeLeavesThePicture();
    void twoButtonDragDoesNothing();
    void refusedParameter_data();
    void refusedParameter();
    void degenerateExponentsRun_data();
    void degenerateExponentsRun();
    void failingFuzzyRunChangesNothing();
    void failingHardRunKeepsLabels();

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
    // The captions live in the stored form; the controller finds controls by the design's
    // names. Both must agree, control by control.
    FrmFcm& w = m_harness->window;
    for (const ControlPlacement& placement : FrmFcmControls()) {
        QWidget* control = w.Control(ControlKey(placement));
        QVERIFY2(control != nullptr, placement.name);
        QVariant caption;
        if (placement.kind == ControlKind::RadioButton || placement.kind == ControlKind::CheckBox ||
            placement.kind == ControlKind::Button) {
            caption = control->property("Caption");
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            caption = label->text();
        } else {
            continue;
        }
        QCOMPARE(caption.toString(), QString::fromUtf8(placement.caption));
    }
}

void FrmFcmTest::tabOrderFollowsTheDesign() {
    FrmFcm& w = m_harness->window;
    // The focus chain visits the design's focusable controls in the design's order.
    QStringList expected;
    for (const ControlPlacement& placement : FrmFcmControls()) {
        if (placement.kind == ControlKind::RadioButton || placement.kind == ControlKind::TextBox ||
            placement.kind == ControlKind::Button) {
            expected.append(ControlKey(placement));
        }
    }
    QSet<QWidget*> owners;
    for (const QString& key : expected) {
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

void FrmFcmTest::refusedSaveIsReported() {
    const QString path = m_folder->filePath(QStringLiteral("no-such-folder/out.bmp"));
    m_harness->dialogs.saveAnswer = path;
    Click(m_harness->window.CmdSave());
    QCOMPARE(m_harness->dialogs.messages.size(), 1);
    QCOMPARE(m_harness->dialogs.messages[0].kind, UserDialogs::MessageKind::Failure);
    QVERIFY2(m_harness->dialogs.messages[0].text.contains(path),
             qPrintable(m_harness->dialogs.messages[0].text));
    QVERIFY(!QFile::exists(path));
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

QTEST_MAIN(FrmFcmTest)
#include "frm_fcm_test.moc"
