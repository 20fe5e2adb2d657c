#pragma once

#include "frm_fcm_rules.h"
#include "qt_picture.h"

#include <QObject>
#include <QString>

class FrmFcm;
class LayerFolder;
class RandomSource;
class TickClock;
class UserDialogs;

// What the main window does when the user acts: it keeps the source picture and the option
// record, runs the engine on the source picture with the parameters the window shows, reports
// time and validity, opens, saves and resets pictures, and drags a large picture inside its
// frame. It learns of user actions only through ConnectFrmFcm. Every handler reports its own
// failures once, through `dialogs`, and lets no exception out.
class FrmFcmController : public QObject {
    Q_OBJECT
  public:
    // Layer files of every run go to `layers`; `random` is reseeded by each engine routine.
    FrmFcmController(FrmFcm& window, UserDialogs& dialogs, TickClock& clock, RandomSource& random,
                     LayerFolder& layers, QObject* parent = nullptr);

    // The window's load: the option record at 0 and the picture the display holds as the
    // source picture.
    void Load();

    void Open();
    void Save();
    void Run();
    void Reset();

    // The display's mouse events; button 1 is the left button alone.
    void PicMouseDown(int button, int shift, float x, float y);
    void PicMouseMove(int button, int shift, float x, float y);

    // The option buttons' clicks, with the clicked button's index.
    void IniCenterClicked(int index);
    void PixelClicked(int index);
    void AntiFuzzyClicked(int index);
    void DistanceClicked(int index);

    const SegmentOptions& Options() const { return m_options; }
    const QtPicture& SourcePicture() const { return m_source; }

  private:
    void report(const QString& text);

    FrmFcm& m_window;
    UserDialogs& m_dialogs;
    TickClock& m_clock;
    RandomSource& m_random;
    LayerFolder& m_layers;

    float m_anchorX = 0.0f; // pointer on the display at the last left-button press, pixels
    float m_anchorY = 0.0f;
    SegmentOptions m_options;
    QtPicture m_source;
};

// Joins the window's intent signals to the controller's handlers, then runs the load handler.
void ConnectFrmFcm(FrmFcm& window, FrmFcmController& controller);
