#pragma once

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class Button;
class CheckBox;
struct ControlPlacement;
class MyTextBox;
class PropertyStore;
class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStyle;
class QtPictureBox;
class QWheelEvent;
class RadioButton;
class WidgetHost;

// The program's only window: every control of the designer's table in place, the library
// widgets loading their start values from the stored form, the built-in photograph in the
// display. It decides nothing: user actions leave it as intent signals (ConnectFrmFcm joins
// them to the controller), and the controller reads and writes the controls through the
// accessors below.
class FrmFcm : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kFormPath = ":/form/frm_fcm.json";

    // `form` holds the stored properties of the library widgets by control key
    // ("TxtCluster", "RadIniCenter(3)"); they go into `host`'s property store and each widget
    // reads its own entries. `host` must outlive the window.
    FrmFcm(WidgetHost& host, const PropertyStore& form, QWidget* parent = nullptr);

    // The stored form embedded in the program; nullopt with a reason when it cannot be read.
    static std::optional<PropertyStore> StoredForm(QString* error = nullptr);

    // A control by key, nullptr for an unknown key.
    QWidget* Control(const QString& key) const { return m_controls.value(key); }

    MyTextBox& TxtIteration() const;
    MyTextBox& TxtMinImporove() const;
    MyTextBox& TxtCluster() const;
    MyTextBox& TxtExp() const;
    CheckBox& ChkFcmOrHcm() const;
    RadioButton& RadIniCenter(int index) const; // 0..4
    RadioButton& RadDistance(int index) const;  // 0..2
    RadioButton& RadAntiFuzzy(int index) const; // 0..2
    RadioButton& RadPixel(int index) const;     // 0..1
    Button& CmdOpen() const;
    Button& CmdSave() const;
    Button& CmdPreview() const;
    Button& CmdReset() const;
    QLabel& LblFP() const;
    QLabel& LblTime() const;
    QtPictureBox& Pic() const;
    QtPictureBox& PicTemp() const;
    // Container's inner area, in which Pic is placed.
    QWidget& ContainerArea() const;

    // Pic's inner size as shown (its picture's size times its zoom) and its position in
    // Container's inner area, pixels. The position is kept in single precision, as the window's
    // handlers compute it; Pic stands at the nearest whole pixel.
    QSizeF ContainerInnerSize() const;
    QSizeF PicInnerSize() const;
    QPointF PicPosition() const { return {m_picLeft, m_picTop}; }
    void MovePic(float left, float top);

    // Places the window in the middle of the screen it is on.
    void CentreOnScreen();

    // While a run goes on the window takes no input but Esc and "取消" (both ask to cancel), shows
    // the run's progress in place of the time label, and keeps repainting. A veil over the whole
    // form greys every control that ignores input and shows the busy pointer over them; the
    // progress and "取消" stand above it. The controls keep their own state: their Enabled
    // properties have looks and stored values of their own, so input is held back before it
    // reaches them and the veil alone gives the inactive look.
    void ShowRunning(bool running);
    bool IsShowingRun() const { return m_running; }
    QWidget& BusyVeil() const { return *m_busyVeil; }
    // The veil's colour; its alpha says how much of the form shows through.
    static QColor BusyVeilColour();
    // `percent` of the whole run, and where it stands in words.
    void ShowRunProgress(int percent, const QString& text);
    QProgressBar& RunProgress() const { return *m_runProgress; }
    QPushButton& CmdCancel() const { return *m_cmdCancel; }

    // The picture area's menu (right click on Container or Pic): "适应窗口", "实际大小", "放大",
    // "缩小" and "显示原图". Each item only asks; what the menu offers is set by
    // ShowPictureMenuState.
    QMenu& PictureMenu() const { return *m_pictureMenu; }
    QAction& FitAction() const { return *m_fitAction; }
    QAction& ActualSizeAction() const { return *m_actualSizeAction; }
    QAction& ZoomInAction() const { return *m_zoomInAction; }
    QAction& ZoomOutAction() const { return *m_zoomOutAction; }
    QAction& ShowSourceAction() const { return *m_showSourceAction; }
    // "放大" and "缩小" are offered while a zoom step lies that way; "显示原图" is ticked while the
    // picture last opened is on screen and offered while a run's result can take its place.
    void ShowPictureMenuState(bool canZoomIn, bool canZoomOut, bool sourceShown, bool resultKept);

  signals:
    void openRequested();
    void saveRequested();
    void previewRequested();
    void resetRequested();
    void iniCenterClicked(int index);
    void pixelClicked(int index);
    void antiFuzzyClicked(int index);
    void distanceClicked(int index);
    // Pic's mouse input: button 1 left, 2 right, 4 middle (added up for a move); x, y pixels.
    void picMouseDown(int button, int shift, float x, float y);
    void picMouseMove(int button, int shift, float x, float y);
    void cancelRequested();
    // The picture menu's items, and Ctrl + wheel over the picture area: `steps` zoom steps (up
    // when positive) about `at`, a point of Container's inner area.
    void fitRequested();
    void actualSizeRequested();
    void zoomInRequested();
    void zoomOutRequested();
    void zoomAtRequested(int steps, QPointF at);
    void showSourceRequested();
    // A file was dropped onto the window (the first local file of the drop), once the drop is
    // over.
    void fileDropped(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A drag that carries a local file is taken as a copy (never as a move: the file stays
    // where it is) anywhere on the window that does not take the drag itself.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    template <typename Widget> Widget& control(const QString& key) const;
    void build(WidgetHost& host);
    void buildPictureMenu();
    // Makes, names, places and loads one control; returns it.
    QWidget* placeControl(WidgetHost& host, const ControlPlacement& placement);
    QWidget* makeControl(WidgetHost& host, const ControlPlacement& placement, const QString& key,
                         QWidget* parent);
    void buildRunControls();
    void connectIntents();
    // Ctrl + wheel over the picture area; true when the event was taken.
    bool zoomByWheel(QWheelEvent& event);

    QHash<QString, QWidget*> m_controls;
    QWidget* m_containerArea = nullptr;
    QStyle* m_frameStyle = nullptr; // the frames' look; owned by the window
    float m_picLeft = 0.0f;
    float m_picTop = 0.0f;
    QProgressBar* m_runProgress = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QWidget* m_busyVeil = nullptr;
    bool m_running = false;
    QMenu* m_pictureMenu = nullptr;
    QAction* m_fitAction = nullptr;
    QAction* m_actualSizeAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_showSourceAction = nullptr;
    int m_wheelAngle = 0; // eighths of a degree turned with Ctrl held, not yet a whole step
};

// Lets the designer's font, "宋体" (SimSun), stand for a CJK font present on this machine.
// Safe to call more than once.
void RegisterFontStandIns();
