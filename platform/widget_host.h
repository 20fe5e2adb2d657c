#pragma once

#include "property_store.h"
#include "window_registry.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <optional>

class QPainter;
class QWidget;

// A periodic timer of the host: ticks on the UI thread every interval() milliseconds while
// enabled. Created stopped; an interval of 0 never ticks.
class HostTimer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual int interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

  signals:
    void tick();
};

// One control of a form as the host lists it.
struct HostedControl {
    QWidget* control = nullptr;
    QString type;                 // class name, e.g. "RadioButton"
    QWidget* container = nullptr; // the widget it is placed in
};

// What every widget of the library relies on from the form that hosts it: system services
// behind seams a test can replace, the form's property store and change notification, the
// form's controls, the windows and their procedures, and the failure report hooks. One host
// serves a whole form (or application); widgets keep a reference to it.
class WidgetHost : public QObject {
    Q_OBJECT
  public:
    explicit WidgetHost(QObject* parent = nullptr);
    ~WidgetHost() override;

    // --- system services ---
    virtual void beep() = 0;
    // The clipboard's text; nullopt when it holds no text.
    virtual std::optional<QString> clipboardText() const = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual void clearClipboard() = 0;
    // The text a middle click pastes (the X11 primary selection); nullopt when it holds no text
    // or the platform has no such selection.
    virtual std::optional<QString> selectionText() const = 0;
    // The "{TAB}" keystroke: moves the focus to the next control in tab order once the
    // current event has been handled, as a queued keystroke would. `from` is the widget that
    // asks (the focus widget at that moment is what the keystroke reaches).
    virtual void sendTab(QWidget* from) = 0;
    // GetCursorPos: the pointer on the screen, in pixels.
    virtual QPoint cursorPos() const = 0;
    // ScreenToClient: `screen` in pixels of `widget`'s client area.
    virtual QPoint screenToClient(const QWidget* widget, QPoint screen) const;
    // A new stopped timer owned by `owner`.
    virtual HostTimer* createTimer(QObject* owner) = 0;
    // DrawFocusRect: a dotted rectangle drawn by inverting pixels, so drawing it twice
    // removes it. right and bottom are exclusive, as in a RECT.
    virtual void drawFocusRect(QPainter& painter, int left, int top, int right, int bottom);
    virtual QFont ambientFont() const = 0;
    // The font a control takes when it has none stored: its container's current font (the
    // form's, unless the container has one of its own), or ambientFont() while it has none.
    QFont containerFont(const QWidget* control) const;

    // --- placement and persistence ---
    // The name a newly placed widget of `typeName` gets: the type followed by 1, 2, ...
    // counting per type on this host.
    QString newInstanceName(const QString& typeName);
    PropertyStore& properties() { return m_properties; }
    // Runs the control's InitProperties (newly placed), ReadProperties or WriteProperties
    // with its bag in properties(), found by objectName(); false when `control` is not a
    // PersistentControl. Saving replaces the control's bag.
    bool placeControl(QWidget* control);
    bool loadControl(QWidget* control);
    bool saveControl(QWidget* control);

    // Every property writer calls this with the key's name.
    void propertyChanged(QObject* widget, const QString& key);

    // --- the form's controls ---
    // Every widget below `widget`'s window in creation order (parents before their children),
    // each with its class name and the widget it is placed in.
    virtual QList<HostedControl> controlsOf(const QWidget* widget) const;
    // Reads or writes another control's property by name (a Q_PROPERTY); an unknown name
    // reads as an invalid QVariant and fails to write.
    static QVariant controlProperty(const QObject* control, const QString& name);
    static bool setControlProperty(QObject* control, const QString& name, const QVariant& value);

    // --- windows ---
    WindowRegistry& windows() { return m_windows; }

    // --- failure reports (the application log and a modal warning box) ---
    virtual void logError(const QString& text) = 0;
    virtual void showWarning(const QString& title, const QString& text) = 0;

  signals:
    void propertyNotified(QObject* widget, const QString& key);

  private:
    PropertyStore m_properties;
    WindowRegistry m_windows;
    QHash<QString, int> m_instanceCounts;
};

// Draws the focus rectangle as DrawFocusRect does: every other pixel of the outline inverted.
void DrawFocusRect(QPainter& painter, int left, int top, int right, int bottom);
