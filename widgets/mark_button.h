#pragma once

#include "host_colours.h"
#include "mark_parts.h"
#include "mark_rules.h"
#include "property_store.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class HostTimer;
class QFocusEvent;
class QKeyEvent;
class QLabel;
class WidgetHost;

// What the check box and the radio button share: a 13 x 13 mark picked from a strip of prepared
// pictures with a caption to its right; mouse input from the widget, its mark and its caption
// handled alike; a leave poll that takes the hover look away as soon as the pointer leaves; the
// pressed flag; the focus look; Space as a left click; the caption, font and colour properties
// and their loading and saving. Each widget keeps its own state machine: what its Value holds,
// which picture each state shows, what a click does and which keys its store holds, in which
// order.
class MarkButton : public QWidget, public PersistentControl {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE setForeColor)

  public:
    // Each writer runs all its steps even when the value is unchanged, and notifies the host
    // under the property's name. Setting Enabled or Font here (not through QWidget) is what
    // updates the look and the layout.
    virtual bool Enabled() const; // the widget's own flag, whatever its container's state
    virtual void setEnabled(bool enabled);
    QString Caption() const;
    void setCaption(const QString& caption);
    QFont Font() const { return m_font; }
    void setFont(const QFont& font); // also the caption's font
    ColourValue ForeColor() const { return m_foreColor; }
    void setForeColor(ColourValue colour); // shown only while enabled

    // Loading and saving: the widget's stored keys, in its order.
    void ReadProperties(PropertyBag& bag) override;
    void WriteProperties(PropertyBag& bag) override;

    int shownFrame() const; // strip entry the mark shows
    int hoverFrame() const { return m_hoverFrame; }
    bool isPressed() const { return m_pressed; }

  signals:
    // The host numbers the events 1 to 8: Click (1) is each widget's own, as its arguments
    // differ; these are 2 to 8.
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseOut();
    // button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips relative
    // to the part that received the input (the widget, its mark or its caption).
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

  protected:
    // The parts: the mark showing the strip at `stripPath` (`frames` pictures), taking no focus
    // until the widget gives it some, the caption, and Timer1 stopped with its interval. The
    // parts are laid out; the widget shows its first picture itself.
    MarkButton(WidgetHost& host, const QString& stripPath, int frames, int pollMilliseconds,
               QWidget* parent);

    // --- what each widget decides ---
    // The strip entry of the current state in `look`; none leaves the mark as it is.
    virtual std::optional<int> frameFor(MarkLook look) const = 0;
    // A press and release of the left button over the widget, or Space released.
    virtual void clickHandling() = 0;
    virtual QList<StoredProperty> storedKeys(const QFont& ambientFont) const = 0;
    // The enabled state the looks, the press and the pointer moves consult.
    virtual bool looksEnabled() const { return Enabled(); }
    // A stored key whose property the program cannot write.
    virtual void readUnwritable(const QString& key, const QVariant& value);
    // The arguments a pointer move over `part` raises MouseMove with.
    virtual MouseArgs moveArgs(const QWidget* part, const MouseArgs& received) const;
    // What a typed Space raises between KeyPress and the press.
    virtual void spaceTyped() {}
    // An event of the mark other than mouse input; true when it is used up.
    virtual bool markEvent(QEvent& event);

    // --- what each widget uses ---
    WidgetHost& host() const { return m_host; }
    MarkPart& mark() const { return *m_mark; }
    void ShowNormalFrame();
    void ShowDisabledFrame();
    void ApplyEnabledLook();
    void layOut();
    // The host's next instance name for `typeName`, taken as objectName when there is none.
    QString takeInstanceName(const QString& typeName);
    // A key typed on the part that holds the focus: KeyDown; for Space also KeyPress, then
    // spaceTyped(), then the press of a left click at (0, 0).
    void typeKey(const QKeyEvent& event);
    // A key released there: for Space (not a repeat) KeyUp, the click handling, and the pressed
    // flag cleared. True when that ran and the widget still exists.
    bool releaseKey(const QKeyEvent& event);
    // The widget or its mark gained or lost the focus.
    void followFocus(const QFocusEvent& event);
    // The mark shows the hover picture for the focus, unless disabled, held or already hovered.
    void showFocusLook();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The stored keys both widgets keep.
    static inline const QString kKeyEnabled = QStringLiteral("Enabled");
    static inline const QString kKeyValue = QStringLiteral("Value");
    static inline const QString kKeyCaption = QStringLiteral("Caption");
    static inline const QString kKeyBackColor = QStringLiteral("BackColor");
    static inline const QString kKeyFont = QStringLiteral("Font");
    static inline const QString kKeyForeColor = QStringLiteral("ForeColor");

  private:
    void showFrame(std::optional<int> frame);
    // Mouse input from the widget, its mark or its caption, with the part that received it.
    void handleMouse(QWidget* part, QMouseEvent* event);
    void press(const MouseArgs& args);
    void release(const MouseArgs& args, bool clicked);
    void pointerMove(const MouseArgs& args);
    void poll();

    WidgetHost& m_host;
    MarkPart* m_mark = nullptr;
    QLabel* m_lbl = nullptr;
    HostTimer* m_timer1 = nullptr;
    ColourValue m_foreColor = 0;
    QFont m_font;
    int m_hoverFrame = 1; // strip entry of the hover picture last shown
    bool m_pressed = false;
    bool m_clickArmed = false; // a left press was handled; its release over the widget clicks
    // The mark shows the hover picture because the widget holds the focus, not because the
    // pointer was seen over it: the next pointer move is still an entry.
    bool m_focusLook = false;
};
