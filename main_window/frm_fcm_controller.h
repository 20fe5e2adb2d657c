#pragma once

#include "frm_fcm_rules.h"
#include "qt_picture.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>

class FileLayerFolder;
class FrmFcm;
class QThread;
class RandomSource;
class TickClock;
class UserDialogs;

// What the main window does when the user acts: it keeps the source picture and the option
// record, runs the engine on the source picture with the parameters the window shows, reports
// time and validity, opens, saves and resets pictures, and drags a large picture inside its
// frame. It learns of user actions only through ConnectFrmFcm. Every handler reports its own
// failures once, through `dialogs`, and lets no exception out.
//
// A run goes on a worker thread against in-memory boxes, so the window keeps repainting; the
// window takes no other input meanwhile, and the result reaches the display, the work box and
// the labels on this thread when the run ends. A cancelled run changes none of them and leaves
// no layer file behind.
class FrmFcmController : public QObject {
    Q_OBJECT
  public:
    // Layer files of every run go to `layers`; `random` is reseeded by each engine routine.
    FrmFcmController(FrmFcm& window, UserDialogs& dialogs, TickClock& clock, RandomSource& random,
                     FileLayerFolder& layers, QObject* parent = nullptr);
    // Cancels a run still going and waits for its thread.
    ~FrmFcmController() override;

    // The window's load: the option record as the option buttons show it selected (the start
    // method "从缩略图中获得中心", 3, and 0 in the other groups), and the picture the display
    // holds as the source picture.
    void Load();

    // Asks for a picture in the open dialog and opens it as OpenFile does.
    void Open();
    // Opens the picture at `path` into the display, centred in the frame, and makes it the
    // source picture; a picture that cannot be opened is reported once and changes nothing.
    // The program's command line and a file dropped onto the window open their picture through
    // here, as "打 开" does; nothing opens during a run. True when the picture opened.
    bool OpenFile(const QString& path);
    void Save();
    void Run();
    void Reset();
    // Asks the run, if one goes on, to stop at its next check between passes or layer files.
    void Cancel();
    bool Running() const { return m_run != nullptr; }

    // The display's mouse events; button 1 is the left button alone.
    void PicMouseDown(int button, int shift, float x, float y);
    void PicMouseMove(int button, int shift, float x, float y);

    // The picture menu and Ctrl + wheel. The zoom changes only how the display is shown: a run
    // reads the source picture and Save writes the display's full-resolution image. Fit scales
    // the whole picture into the frame and centres it; the others zoom about the frame's centre
    // (ZoomAt about `at`, a point of Container's inner area), keeping the picture's point there
    // in place as far as the drag limits allow.
    void FitPicture();
    void ActualSize();
    void ZoomIn();
    void ZoomOut();
    void ZoomAt(int steps, QPointF at);
    // "显示原图": the picture last opened in place of the last run's result, or back. Save writes
    // whichever is shown.
    void ToggleSource();
    bool SourceShown() const { return m_sourceShown; }

    // The option buttons' clicks, with the clicked button's index.
    void IniCenterClicked(int index);
    void PixelClicked(int index);
    void AntiFuzzyClicked(int index);
    void DistanceClicked(int index);

    const SegmentOptions& Options() const { return m_options; }
    const QtPicture& SourcePicture() const { return m_source; }

  signals:
    // A run went to its worker thread.
    void runStarted();
    // Where the run stands: an EngineStage, pass i of the maximum, the stage's fraction.
    void runProgress(int stage, int pass, int maxPasses, double fraction);
    // The run is over and its outcome shown: completed, failed (reported) or cancelled.
    void runFinished(bool completed);

  private:
    struct RunJob;
    void report(const QString& text);
    void finishRun();
    void showProgress(int stage, int pass, int maxPasses, double fraction);
    void zoomTo(double zoom, QPointF anchor);
    QPointF frameCentre() const;
    // Tells the picture menu what it can offer now.
    void showPictureState();

    FrmFcm& m_window;
    UserDialogs& m_dialogs;
    TickClock& m_clock;
    RandomSource& m_random;
    FileLayerFolder& m_layers;

    float m_anchorX = 0.0f; // pointer on the display at the last left-button press, pixels
    float m_anchorY = 0.0f;
    SegmentOptions m_options;
    QtPicture m_source;
    QImage m_result;               // the display as the last run left it; null after Open
    bool m_sourceShown = true;     // the display shows the source picture, not m_result
    std::shared_ptr<RunJob> m_run; // the run going on, if any
    QThread* m_runThread = nullptr;
};

// Joins the window's intent signals to the controller's handlers, then runs the load handler.
void ConnectFrmFcm(FrmFcm& window, FrmFcmController& controller);
