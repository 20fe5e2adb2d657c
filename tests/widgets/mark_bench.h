#pragma once

#include "fake_widget_host.h"
#include "live_input.h"
#include "mark_button.h"

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class MarkPart;
class QLabel;
class QLineEdit;
class QSignalSpy;

// What the check box and radio button tests share: input sent to one part, the shared events
// logged, the mark's picture compared with its strip.

// A new widget of one kind on `parent`.
using MakeMark = std::function<MarkButton*(WidgetHost& host, QWidget* parent)>;
template <class Widget> MarkButton* Make(WidgetHost& host, QWidget* parent) {
    return new Widget(host, parent);
}

MarkPart* MarkOf(const MarkButton* widget);
QLabel* LblOf(const MarkButton* widget);
ManualTimer* TimerOf(const MarkButton* widget);

// Events sent straight to `target`, as if it had the pointer or the focus.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held);
void SendKey(QWidget* target, QEvent::Type type, int key, const QString& text = {});
void SendFocus(QWidget* target, QEvent::Type type); // by Tab

// Logs the events both widgets raise as "<prefix>Name(arguments)", e.g. "a0.MouseOut" or
// "MouseDown(1,0,45,45)"; Click is each widget's own.
void LogMarkEvents(MarkButton* widget, QStringList& log, const QString& prefix = {});

// The host notifications of `widget` in `notified`, by key.
QStringList KeysOf(const QSignalSpy& notified, const QObject* widget);

// Picture `index` of the strip at `stripPath`.
QImage StripFrame(const QString& stripPath, int index);
// The mark shows strip entry `index`: where the picture is opaque, its pixels; elsewhere the
// widget's BackColor.
bool ShowsMarkFrame(const MarkButton* widget, const QString& stripPath, int index);

// A widget on a form, placed by the host as a newly placed control, its shared events logged.
struct MarkBench {
    QStringList log; // every event, in order; outlives the widget and its last events
    FakeWidgetHost host;
    QWidget form;
    MarkButton* widget = nullptr;
    ManualTimer* timer = nullptr;

    MarkBench(const MakeMark& make, const QString& name, QSize size);

    QWidget* mark() const;
    QLabel* lbl() const;
    QWidget* area(const QString& name) const; // "Mark", "lbl" or the widget
    // Value, whatever its type in the widget.
    int state() const;
    void setState(int state);

    void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
              Qt::MouseButtons held) {
        SendMouse(target, type, at, button, held);
    }
    // The pointer moves to `at` in `target`, with the buttons held.
    void move(QWidget* target, QPoint at, Qt::MouseButtons held = Qt::NoButton);
    void press(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void release(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void click(QWidget* target, QPoint at = {2, 2});
    void key(QEvent::Type type, int key, const QString& text = {}) {
        SendKey(widget, type, key, text);
    }
    // The pointer goes outside the widget (one pixel right of the column that still counts).
    void pointerAway();
};

// The bench's form shown, with a line edit after the widget in the tab order, and input given
// through the form's window.
struct LiveBench {
    MarkBench& bench;
    QLineEdit* other = nullptr;
    LiveInput input;

    explicit LiveBench(MarkBench& shown);
    // Tab from the line edit: the focus comes to the widget from the keyboard.
    void tabIn();
};
