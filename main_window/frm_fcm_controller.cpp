/*
 * Turns the main window's user actions into work: it keeps the source picture, the option record
 * and the last result image, and hands a segmentation run to a worker thread. Run reads and checks
 * the parameter boxes, fills a RunJob with its own copy of the request and starts a QThread. The
 * job's Report posts progress back to this thread through queued calls, and the thread's finished
 * signal brings finishRun, which moves the run's in-memory boxes into the window and writes the
 * labels. While m_run is set, Running() is true and nearly every handler returns early, so the
 * options, the source and the display stay as the run found them.
 */
#include "frm_fcm_controller.h"

#include "check_box.h"
#include "engine_context.h"
#include "fcm.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "hcm.h"
#include "my_text_box.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "qt_picture_box.h"
#include "radio_button.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QDir>
#include <QLabel>
#include <QThread>

#include <atomic>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// The captions of the parameter boxes, which name them in messages.
const QString kClusterName = QStringLiteral("待分类别数");
const QString kExponentName = QStringLiteral("运算指数");
const QString kIterationName = QStringLiteral("最大迭代次数");
const QString kMinDistanceName = QStringLiteral("最小收敛距离");

// Reads the exception's message bytes as UTF-8 so that any message can go into a dialog text.
QString WhatOf(const std::exception& failure) { return QString::fromUtf8(failure.what()); }

// The index of the first button of an option group that shows selected; 0 when none does.
int ShownSelection(const FrmFcm& window, RadioButton& (FrmFcm::*button)(int) const, int count) {
    // The window's button accessor comes in as a member-function pointer, so one loop serves all
    // four option groups; buttons 0 to count-1 are asked in order.
    for (int index = 0; index < count; ++index) {
        if ((window.*button)(index).Value()) {
            return index;
        }
    }
    return 0;
}

// Where a run stands, in words and in percent of the whole run: reading and initialisation
// take the first tenth, the passes the next eight, the layers and the painting the last.
std::pair<int, QString> ProgressShown(EngineStage stage, int pass, int maxPasses, double fraction) {
    // Iterating at fraction 0.5 gives 10 + 40 = 50 percent; Initialising at 0.5 gives 2 + 4 = 6.
    // The casts truncate, so a percent never rounds up into the next stage's range.
    switch (stage) {
    case EngineStage::Reading:
        return {0, QStringLiteral("读取图像")};
    case EngineStage::Initialising:
        return {2 + static_cast<int>(8.0 * fraction), QStringLiteral("初始化中心")};
    case EngineStage::Iterating:
        return {10 + static_cast<int>(80.0 * fraction),
                QStringLiteral("迭代 %1/%2").arg(pass).arg(maxPasses)};
    // Output breaks out to the shared return, and so does any stage value outside the enum: 90 +
    // 10 × fraction, so 0.25 gives 92.
    case EngineStage::Output:
        break;
    }
    return {90 + static_cast<int>(10.0 * fraction), QStringLiteral("输出图层")};
}

} // namespace

// One run: what it was asked, what it works on off the user-interface thread, how it ended.
// The worker alone touches it while it runs; the controller reads it after the thread ended.
struct FrmFcmController::RunJob final : EngineProgress, LayerFolder {
    // The job holds the controller and the window's layer folder by reference; the controller's
    // destructor waits for the thread, so the controller outlives every Work call.
    RunJob(FrmFcmController& owner, LayerFolder& target) : owner(owner), target(target) {}

    // Called on the worker thread. The stage, pass and fraction are posted as a queued call, so
    // showProgress and every widget it touches run on the controller's thread. The stage travels
    // as an int.
    void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                double fraction) override {
        FrmFcmController* controller = &owner;
        QMetaObject::invokeMethod(
            controller,
            [controller, stage, pass, maxPasses, fraction] {
                controller->showProgress(static_cast<int>(stage), pass, maxPasses, fraction);
            },
            Qt::QueuedConnection);
    }
    // A relaxed load is enough: the flag carries no other data, and the engine only polls it.
    bool CancelRequested() const override { return cancel.load(std::memory_order_relaxed); }

    // The layers go where the window's go; their names are kept so that a cancelled run can
    // take them back.
    void SaveLayer(const PictureBox& box, const std::string& fileName) override {
        // The name is recorded only after the folder's save returns, so a layer whose save throws
        // is never taken back by RemoveLayers.
        target.SaveLayer(box, fileName);
        written.push_back(fileName);
    }
    bool Holds(const std::string& fileName) const override { return target.Holds(fileName); }
    bool KeepsLayers() const override { return target.KeepsLayers(); }

    // Runs on the worker thread. The job itself goes into the engine context, serving as both the
    // progress reporter and the layer folder. Every exception is caught here and turned into an
    // outcome, so nothing leaves the thread function.
    void Work(RandomSource& random) {
        try {
            EngineContext context{random, work, *this, 0, this};
            // Hard c-means takes neither the exponent nor the option record, and validity stays
            // 0.0.
            if (hardCMeans) {
                HcmSegment(source, clusters, display, iterations, minDistance, 0, context);
            } else {
                // The option record's ints become enum values as they stand: they are the clicked
                // or shown button indices, 0 to 4 for IniCenter and 0 to 2 for the others.
                validity =
                    FcmSegment(source, clusters, display, exponent, iterations, minDistance,
                               options.PixelMode, static_cast<DistanceKind>(options.Distance),
                               static_cast<Defuzzification>(options.AntiFuzzy),
                               static_cast<CentreInit>(options.IniCenter), context);
            }
            outcome = Outcome::Completed;
        } catch (const RunCancelled&) {
            outcome = Outcome::Cancelled;
        } catch (const std::exception& failure) {
            outcome = Outcome::Failed;
            // The message is copied now because the exception object ends with this handler.
            error = WhatOf(failure);
        } catch (...) {
            outcome = Outcome::Failed;
            error = QStringLiteral("unknown failure");
        }
    }

    FrmFcmController& owner;
    LayerFolder& target;
    // Set on the user-interface thread by Cancel and by the destructor, and read by the worker
    // through CancelRequested.
    std::atomic<bool> cancel{false};

    // The request, fixed before the thread starts.
    std::uint32_t start = 0;
    bool hardCMeans = false;
    std::uint8_t clusters = 0;
    std::uint8_t exponent = 0;
    std::int32_t iterations = 0;
    std::int32_t minDistance = 0;
    SegmentOptions options;
    QtPicture source; // shares the source picture's pixels, which nothing writes meanwhile

    // What the run made.
    MemoryPictureBox display;
    // The engine's working picture. Its size and pixels go to PicTemp when the run ends.
    MemoryPictureBox work;
    // Names of the layer files the run wrote, in the order it wrote them.
    std::vector<std::string> written;
    // Starts as Failed. Each path through Work overwrites it before the thread ends.
    enum class Outcome { Completed, Failed, Cancelled } outcome = Outcome::Failed;
    double validity = 0.0;
    QString error;
};

namespace {

// Deletes each named layer file from the folder. Only cancelled runs call it, from finishRun and
// from the destructor.
void RemoveLayers(const FileLayerFolder& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        folder.RemoveLayer(name);
    }
}

} // namespace

FrmFcmController::FrmFcmController(FrmFcm& window, UserDialogs& dialogs, TickClock& clock,
                                   RandomSource& random, FileLayerFolder& layers, QObject* parent)
    : QObject(parent), m_window(window), m_dialogs(dialogs), m_clock(clock), m_random(random),
      m_layers(layers) {}

// With no thread there is nothing to stop. Otherwise the run is asked to stop and the thread is
// joined, so the job never reaches a destroyed controller. A cancelled run then loses its layers,
// while a run that had already completed keeps them.
FrmFcmController::~FrmFcmController() {
    if (m_runThread == nullptr) {
        return;
    }
    m_run->cancel = true;
    // The wait must come before the delete: a QThread may not be destroyed while its thread still
    // runs.
    m_runThread->wait();
    delete m_runThread;
    if (m_run->outcome == RunJob::Outcome::Cancelled) {
        RemoveLayers(m_layers, m_run->written);
    }
}

void FrmFcmController::Load() {
    // The first run uses what the user sees selected, before any button is clicked.
    m_options.IniCenter = ShownSelection(m_window, &FrmFcm::RadIniCenter, 5);
    // PixelMode is true only when the second button shows selected. If no button in a group shows
    // selected, ShownSelection gives 0.
    m_options.PixelMode = ShownSelection(m_window, &FrmFcm::RadPixel, 2) == 1;
    m_options.AntiFuzzy = ShownSelection(m_window, &FrmFcm::RadAntiFuzzy, 3);
    m_options.Distance = ShownSelection(m_window, &FrmFcm::RadDistance, 3);
    // The source is whatever the display holds at load. Clearing the result keeps ToggleSource
    // from switching until a run has finished.
    m_source = m_window.Pic().HeldPicture();
    m_result = QImage();
    m_sourceShown = true;
    showPictureState();
}

void FrmFcmController::Open() {
    if (Running()) {
        return;
    }
    try {
        const QString path = m_dialogs.OpenFileName(&m_window, kOpenFilter);
        if (!path.isEmpty()) {
            // An empty path means the dialog was dismissed, and nothing changes.
            OpenFile(path);
        }
    } catch (const std::exception& failure) {
        report(QStringLiteral("无法打开图片: %1").arg(WhatOf(failure)));
    }
}

bool FrmFcmController::OpenFile(const QString& path) {
    if (Running()) {
        return false;
    }
    try {
        // The file is read once: a pipe chosen in the dialog gives its data only once. The
        // display and the source get picture objects of their own (copies are independent),
        // and a file that fails leaves everything as it was.
        const PictureLoadResult loaded = LoadPictureFile(path);
        if (!loaded.picture) {
            report(QStringLiteral("无法打开图片文件 \"%1\": %2").arg(path, loaded.error));
            return false;
        }
        QtPictureBox& pic = m_window.Pic();
        // The zoom is reset before the picture is set, so the inner size read below is the
        // picture's own size.
        pic.setZoom(1.0); // a new picture starts at its own size
        pic.SetPicture(*loaded.picture);
        m_source = *loaded.picture;
        // A previous run's result belongs to the old picture and is dropped, so "显示原图" is offered
        // again only after a new run.
        m_result = QImage();
        m_sourceShown = true;
        showPictureState();
        // The picture is centred in the frame. For a 560 × 338 frame and a 256 × 256 picture it
        // goes to (152, 41). A picture larger than the frame gets negative offsets and overhangs
        // evenly on both sides.
        const QSizeF frame = m_window.ContainerInnerSize();
        const QSizeF picture = m_window.PicInnerSize();
        m_window.MovePic(static_cast<float>(frame.width() - picture.width()) / 2.0f,
                         static_cast<float>(frame.height() - picture.height()) / 2.0f);
        return true;
    } catch (const std::exception& failure) {
        report(QStringLiteral("无法打开图片: %1").arg(WhatOf(failure)));
        return false;
    }
}

void FrmFcmController::Save() {
    if (Running()) {
        return;
    }
    try {
        const QtPictureBox& pic = m_window.Pic();
        // With no picture to save, the user gets a notice instead of a save dialog.
        if (!pic.HasPicture()) {
            m_dialogs.ShowMessage(&m_window, kNoPictureMessage, UserDialogs::MessageKind::Notice);
            return;
        }
        const QString name = m_dialogs.SaveFileName(&m_window, kSaveFilter);
        if (name.isEmpty()) {
            return;
        }
        // BmpSaveName adds ".bmp" unless the chosen name already ends in it.
        SavePictureBox(pic, BmpSaveName(name)); // what is shown, a result included
    } catch (const std::exception& failure) {
        report(QStringLiteral("无法保存图片: %1").arg(WhatOf(failure)));
    }
}

void FrmFcmController::Run() {
    if (Running()) {
        return;
    }
    try {
        const std::uint32_t start = m_clock.TickCount();
        // Any non-zero check-box value selects hard c-means.
        const bool hardCMeans = m_window.ChkFcmOrHcm().Value() != 0;

        const auto clusters = TextToByte(m_window.TxtCluster().Text(), kClusterName);
        // For hard c-means the exponent box is not read at all, so its text cannot block the run;
        // zero goes in with an empty error.
        const auto exponent = hardCMeans ? ParameterValue<std::uint8_t>{std::uint8_t{0}, {}}
                                         : TextToByte(m_window.TxtExp().Text(), kExponentName);
        const auto iterations = TextToInt32(m_window.TxtIteration().Text(), kIterationName);
        const auto minDistance = TextToInt32(m_window.TxtMinImporove().Text(), kMinDistanceName);
        // All four boxes are parsed first, then checked in this order. Only the first error is
        // reported, and no job starts.
        for (const QString* error :
             {&clusters.error, &exponent.error, &iterations.error, &minDistance.error}) {
            if (!error->isEmpty()) {
                report(*error);
                return;
            }
        }

        auto job = std::make_shared<RunJob>(*this, m_layers);
        job->start = start;
        job->hardCMeans = hardCMeans;
        // Each value is present here, because TextToInteger sets a value exactly when it leaves
        // the error empty.
        job->clusters = *clusters.value;
        job->exponent = *exponent.value;
        job->iterations = *iterations.value;
        job->minDistance = *minDistance.value;
        job->options = m_options;
        job->source = m_source;
        RandomSource& random = m_random;
        // The lambda holds the job's shared pointer, so the job lives as long as the thread
        // function does, even after finishRun has taken it out of m_run.
        QThread* thread = QThread::create([job, &random] { job->Work(random); });
        // finished is emitted from the worker thread to a receiver on this thread, so the
        // connection queues it and finishRun runs here.
        connect(thread, &QThread::finished, this, &FrmFcmController::finishRun);
        // m_run is set before the thread starts, so Running() is already true when the first
        // progress report arrives.
        m_run = std::move(job);
        m_runThread = thread;
        m_window.ShowRunning(true);
        thread->start();
        emit runStarted();
    } catch (const std::exception& failure) {
        report(QStringLiteral("运算失败: %1").arg(WhatOf(failure)));
    }
}

// Cancel only raises the flag. The run goes on until the engine checks it, and finishRun does the
// cleanup.
void FrmFcmController::Cancel() {
    if (m_run != nullptr) {
        m_run->cancel = true;
    }
}

void FrmFcmController::showProgress(int stage, int pass, int maxPasses, double fraction) {
    if (!Running()) {
        return; // a report that arrived after its run ended
    }
    // The int is turned back into the stage it was posted from in Report.
    const auto [percent, text] =
        ProgressShown(static_cast<EngineStage>(stage), pass, maxPasses, fraction);
    m_window.ShowRunProgress(percent, text);
    emit runProgress(stage, pass, maxPasses, fraction);
}

void FrmFcmController::finishRun() {
    // A second call, or one after the destructor's cleanup, finds no thread and does nothing.
    if (m_runThread == nullptr) {
        return;
    }
    // The wait returns at once here, since finished has already come, and it makes sure the job is
    // no longer touched.
    m_runThread->wait();
    // deleteLater is used rather than delete, because this slot is running from the thread
    // object's own signal.
    m_runThread->deleteLater();
    m_runThread = nullptr;
    // Moving the job out makes Running() false from here on, so the handlers take input again; the
    // job is freed when `job` goes out of scope.
    const std::shared_ptr<RunJob> job = std::move(m_run);
    m_window.ShowRunning(false);
    try {
        // A cancelled run leaves the display, PicTemp and the labels untouched, and its layer
        // files are removed.
        if (job->outcome == RunJob::Outcome::Cancelled) {
            RemoveLayers(m_layers, job->written);
            emit runFinished(false);
            return;
        }
        // What the run had shown in its boxes by the time it ended, a failing one included
        // (hard c-means paints before it writes its layers), now goes to the window's own.
        if (job->display.RefreshCount() > 0) {
            m_window.Pic().ShowPixels(job->display.Image());
            m_result = m_window.Pic().Image(); // shares the display's pixels
            m_sourceShown = false;
            showPictureState();
        }
        const PixelBuffer& work = job->work.Image();
        // PicTemp takes the work box's size if the engine gave it one or painted it. Its pixels
        // are shown only if it was painted.
        if (work.width > 0 || job->work.RefreshCount() > 0) {
            m_window.PicTemp().SetSize(static_cast<float>(work.width),
                                       static_cast<float>(work.height));
            if (job->work.RefreshCount() > 0) {
                m_window.PicTemp().ShowPixels(work);
            }
        }
        // A failure is reported only after any partial output has been shown, and no labels are
        // written.
        if (job->outcome == RunJob::Outcome::Failed) {
            report(QStringLiteral("运算失败: %1").arg(job->error));
            emit runFinished(false);
            return;
        }
        // Only fuzzy c-means yields a validity, so after a hard c-means run the label keeps its
        // old text.
        if (!job->hardCMeans) {
            m_window.LblFP().setText(ValidityCaption(job->validity));
        }
        m_window.LblTime().setText(TimeCaption(ElapsedTicks(job->start, m_clock.TickCount())));
        // The folder's path can be long, so it stands in the label's tooltip and the laid-out
        // form keeps its look.
        m_window.LblTime().setToolTip(
            LayerFilesLine(job->written.size(), QDir::toNativeSeparators(m_layers.Folder())));
        emit runFinished(true);
    } catch (const std::exception& failure) {
        report(QStringLiteral("运算失败: %1").arg(WhatOf(failure)));
        emit runFinished(false);
    }
}

// The result is kept, so ToggleSource can still switch back to it after a reset.
void FrmFcmController::Reset() {
    if (!Running()) {
        m_window.Pic().SetPicture(m_source);
        m_sourceShown = true;
        showPictureState();
    }
}

// With no result, or during a run, only the menu state is refreshed, which puts a toggled menu
// item back in step with what is shown.
void FrmFcmController::ToggleSource() {
    if (Running() || m_result.isNull()) {
        showPictureState();
        return;
    }
    try {
        if (m_sourceShown) {
            m_window.Pic().ShowImage(m_result);
        } else {
            m_window.Pic().SetPicture(m_source);
        }
        // The flag flips only after the display call has succeeded.
        m_sourceShown = !m_sourceShown;
    } catch (const std::exception& failure) {
        report(QStringLiteral("无法显示图片: %1").arg(WhatOf(failure)));
    }
    showPictureState();
}

// Example: a 512 × 256 picture in a 560 × 338 frame gets min(1.09375, 1.3203) = 1.09375, and is
// then centred.
void FrmFcmController::FitPicture() {
    if (Running()) {
        return;
    }
    QtPictureBox& pic = m_window.Pic();
    const QSizeF frame = m_window.ContainerInnerSize();
    pic.setZoom(FitZoom(pic.BoxSize(), frame));
    const QSizeF shown = m_window.PicInnerSize();
    m_window.MovePic(static_cast<float>(frame.width() - shown.width()) / 2.0f,
                     static_cast<float>(frame.height() - shown.height()) / 2.0f);
    showPictureState();
}

void FrmFcmController::ActualSize() {
    if (!Running()) {
        zoomTo(1.0, frameCentre());
    }
}

void FrmFcmController::ZoomIn() {
    if (!Running()) {
        zoomTo(SteppedZoom(m_window.Pic().Zoom(), 1), frameCentre());
    }
}

void FrmFcmController::ZoomOut() {
    if (!Running()) {
        zoomTo(SteppedZoom(m_window.Pic().Zoom(), -1), frameCentre());
    }
}

void FrmFcmController::ZoomAt(int steps, QPointF at) {
    if (!Running()) {
        zoomTo(SteppedZoom(m_window.Pic().Zoom(), steps), at);
    }
}

// The displayed size is read before and after the zoom, so ZoomedPosition can move the picture and
// keep the picture point under the anchor in place, within the frame's limits.
void FrmFcmController::zoomTo(double zoom, QPointF anchor) {
    QtPictureBox& pic = m_window.Pic();
    const QSizeF before = m_window.PicInnerSize();
    const QPointF position = m_window.PicPosition();
    pic.setZoom(zoom);
    const QSizeF after = m_window.PicInnerSize();
    const QSizeF frame = m_window.ContainerInnerSize();
    m_window.MovePic(
        ZoomedPosition(static_cast<float>(position.x()), static_cast<float>(anchor.x()),
                       static_cast<float>(before.width()), static_cast<float>(after.width()),
                       static_cast<float>(frame.width())),
        ZoomedPosition(static_cast<float>(position.y()), static_cast<float>(anchor.y()),
                       static_cast<float>(before.height()), static_cast<float>(after.height()),
                       static_cast<float>(frame.height())));
    showPictureState();
}

// The centre of Container's inner area, in the same coordinates as a ZoomAt point.
QPointF FrmFcmController::frameCentre() const {
    const QSizeF frame = m_window.ContainerInnerSize();
    return {frame.width() / 2.0, frame.height() / 2.0};
}

void FrmFcmController::showPictureState() {
    const double zoom = m_window.Pic().Zoom();
    // A zoom item is enabled only when a step exists in its direction. The source item is checked
    // by m_sourceShown and enabled only when a result exists.
    m_window.ShowPictureMenuState(CanZoomIn(zoom), CanZoomOut(zoom), m_sourceShown,
                                  !m_result.isNull());
}

// Records where the drag starts. The shift argument is ignored both here and in PicMouseMove.
void FrmFcmController::PicMouseDown(int button, int, float x, float y) {
    if (IsDragButton(button) && !Running()) {
        m_anchorX = x;
        m_anchorY = y;
    }
}

// The anchor is not moved during a drag: x and y are positions on the display, which moves with
// the drag, so after a move the pointer lies over the anchor again.
void FrmFcmController::PicMouseMove(int button, int, float x, float y) {
    if (!IsDragButton(button) || Running()) {
        return;
    }
    const QPointF position = m_window.PicPosition();
    const QSizeF frame = m_window.ContainerInnerSize();
    const QSizeF picture = m_window.PicInnerSize();
    const float left = static_cast<float>(position.x());
    const float top = static_cast<float>(position.y());
    const std::optional<float> newLeft = DragPosition(
        left, x, m_anchorX, static_cast<float>(frame.width()), static_cast<float>(picture.width()));
    const std::optional<float> newTop =
        DragPosition(top, y, m_anchorY, static_cast<float>(frame.height()),
                     static_cast<float>(picture.height()));
    // Each axis is decided on its own; an axis with no new position keeps its old one.
    if (newLeft || newTop) {
        m_window.MovePic(newLeft.value_or(left), newTop.value_or(top));
    }
}

// During a run a click is not recorded, so the option record stays as it was when the run started.
void FrmFcmController::IniCenterClicked(int index) {
    if (!Running()) {
        m_options.IniCenter = index;
    }
}

void FrmFcmController::PixelClicked(int index) {
    if (!Running()) {
        m_options.PixelMode = index == 1;
    }
}

void FrmFcmController::AntiFuzzyClicked(int index) {
    if (!Running()) {
        m_options.AntiFuzzy = index;
    }
}

void FrmFcmController::DistanceClicked(int index) {
    if (!Running()) {
        m_options.Distance = index;
    }
}

// Every failure goes through this one dialog kind.
void FrmFcmController::report(const QString& text) {
    m_dialogs.ShowMessage(&m_window, text, UserDialogs::MessageKind::Failure);
}

// Load runs last, once every handler is connected, and reads the option buttons as the window
// shows them.
void ConnectFrmFcm(FrmFcm& window, FrmFcmController& controller) {
    FrmFcmController* c = &controller;
    QObject::connect(&window, &FrmFcm::openRequested, c, &FrmFcmController::Open);
    QObject::connect(&window, &FrmFcm::saveRequested, c, &FrmFcmController::Save);
    QObject::connect(&window, &FrmFcm::previewRequested, c, &FrmFcmController::Run);
    QObject::connect(&window, &FrmFcm::resetRequested, c, &FrmFcmController::Reset);
    QObject::connect(&window, &FrmFcm::iniCenterClicked, c, &FrmFcmController::IniCenterClicked);
    QObject::connect(&window, &FrmFcm::pixelClicked, c, &FrmFcmController::PixelClicked);
    QObject::connect(&window, &FrmFcm::antiFuzzyClicked, c, &FrmFcmController::AntiFuzzyClicked);
    QObject::connect(&window, &FrmFcm::distanceClicked, c, &FrmFcmController::DistanceClicked);
    QObject::connect(&window, &FrmFcm::picMouseDown, c, &FrmFcmController::PicMouseDown);
    QObject::connect(&window, &FrmFcm::picMouseMove, c, &FrmFcmController::PicMouseMove);
    QObject::connect(&window, &FrmFcm::cancelRequested, c, &FrmFcmController::Cancel);
    QObject::connect(&window, &FrmFcm::fitRequested, c, &FrmFcmController::FitPicture);
    QObject::connect(&window, &FrmFcm::actualSizeRequested, c, &FrmFcmController::ActualSize);
    QObject::connect(&window, &FrmFcm::zoomInRequested, c, &FrmFcmController::ZoomIn);
    QObject::connect(&window, &FrmFcm::zoomOutRequested, c, &FrmFcmController::ZoomOut);
    QObject::connect(&window, &FrmFcm::zoomAtRequested, c, &FrmFcmController::ZoomAt);
    QObject::connect(&window, &FrmFcm::showSourceRequested, c, &FrmFcmController::ToggleSource);
    // The bool that OpenFile returns is not used by the connection.
    QObject::connect(&window, &FrmFcm::fileDropped, c, &FrmFcmController::OpenFile);
    controller.Load();
}
