/*
 * Test helpers that the check box and radio button tests share. They find a widget's parts by
 * object name, send made-up mouse, key and focus events straight to one part through
 * QCoreApplication::sendEvent, log the widget's shared signals as text, and compare the mark's
 * drawn pixels with one 13-pixel-wide entry of a picture strip. MarkBench puts a widget on a
 * 400x200 form, has the fake host place it, looks up its timer and starts logging. move, press,
 * release and click all go through send. LiveBench adds a line edit to the same form so that Tab
 * can bring the focus in by keyboard.
 */
#include "mark_bench.h"

#include "mark_parts.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVariant>

// Each part is found by its object name ("Mark", "lbl", "Timer1"); findChild gives null when the
// widget has no child of that type and name.
MarkPart* MarkOf(const MarkButton* widget) {
    return widget->findChild<MarkPart*>(QStringLiteral("Mark"));
}

QLabel* LblOf(const MarkButton* widget) {
    return widget->findChild<QLabel*>(QStringLiteral("lbl"));
}

ManualTimer* TimerOf(const MarkButton* widget) {
    return widget->findChild<ManualTimer*>(QStringLiteral("Timer1"));
}

// The screen position is mapped from `at`, so local and global coordinates agree; sent directly,
// the event reaches `target` whatever the real pointer or focus is.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void SendKey(QWidget* target, QEvent::Type type, int key, const QString& text) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &event);
}

void SendFocus(QWidget* target, QEvent::Type type) {
    QFocusEvent event(type, Qt::TabFocusReason);
    QCoreApplication::sendEvent(target, &event);
}

// `mouse` makes one logging slot for each event name. Every slot holds `log` by reference, so the
// list must outlive the widget's last signal; MarkBench declares `log` first for that. x and y go
// through double, so 45.0 is printed as "45".
void LogMarkEvents(MarkButton* widget, QStringList& log, const QString& prefix) {
    const auto mouse = [&log, prefix](const char* name) {
        return [&log, prefix, name](int button, int shift, float x, float y) {
            log << QStringLiteral("%1%2(%3,%4,%5,%6)")
                       .arg(prefix, QLatin1String(name))
                       .arg(button)
                       .arg(shift)
                       .arg(double(x))
                       .arg(double(y));
        };
    };
    QObject::connect(widget, &MarkButton::KeyDown, [&log, prefix](int key, int shift) {
        log << QStringLiteral("%1KeyDown(%2,%3)").arg(prefix).arg(key).arg(shift);
    });
    QObject::connect(widget, &MarkButton::KeyPress, [&log, prefix](int ascii) {
        log << QStringLiteral("%1KeyPress(%2)").arg(prefix).arg(ascii);
    });
    QObject::connect(widget, &MarkButton::KeyUp, [&log, prefix](int key, int shift) {
        log << QStringLiteral("%1KeyUp(%2,%3)").arg(prefix).arg(key).arg(shift);
    });
    QObject::connect(widget, &MarkButton::MouseOut,
                     [&log, prefix] { log << prefix + QStringLiteral("MouseOut"); });
    QObject::connect(widget, &MarkButton::MouseDown, mouse("MouseDown"));
    QObject::connect(widget, &MarkButton::MouseMove, mouse("MouseMove"));
    QObject::connect(widget, &MarkButton::MouseUp, mouse("MouseUp"));
}

// Each spy entry is one propertyNotified emission: argument 0 is the widget, argument 1 the key.
// Other widgets' entries are skipped, and the keys keep the order they were emitted in.
QStringList KeysOf(const QSignalSpy& notified, const QObject* widget) {
    QStringList keys;
    for (const QList<QVariant>& args : notified) {
        if (args.at(0).value<QObject*>() == widget) {
            keys << args.at(1).toString();
        }
    }
    return keys;
}

// The static hash keyed by path means each strip file is read and converted once per test process.
// Entry `index` is the 13x13 square starting at x = 13 * index; for example, entry 4 covers x 52
// to 64.
QImage StripFrame(const QString& stripPath, int index) {
    static QHash<QString, QImage> strips; // read once per strip
    auto strip = strips.find(stripPath);
    if (strip == strips.end()) {
        strip = strips.insert(stripPath, QImage(stripPath).convertToFormat(QImage::Format_ARGB32));
    }
    return strip->copy(13 * index, 0, 13, 13);
}

// The entry number is checked first, so a wrong state is reported as such rather than as a pixel
// mismatch. Where the strip pixel is not fully opaque, the widget's BackColor is expected instead.
bool ShowsMarkFrame(const MarkButton* widget, const QString& stripPath, int index) {
    if (widget->shownFrame() != index) {
        qWarning("%s shows entry %d, expected %d", qPrintable(widget->objectName()),
                 widget->shownFrame(), index);
        return false;
    }
    const QImage shown = MarkOf(widget)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture = StripFrame(stripPath, index);
    const QColor back = ColourFromValue(widget->property("BackColor").toUInt());
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const QColor expected =
                qAlpha(picture.pixel(x, y)) == 255 ? picture.pixelColor(x, y) : back;
            if (shown.pixelColor(x, y) != expected) {
                qWarning("mark pixel (%d, %d) is %s, expected %s", x, y,
                         qPrintable(shown.pixelColor(x, y).name()), qPrintable(expected.name()));
                return false;
            }
        }
    }
    return true;
}

// The widget sits at (10, 20) on the form with `size` in pixels; it is named and sized before
// placeControl is called.
MarkBench::MarkBench(const MakeMark& make, const QString& name, QSize size) {
    form.resize(400, 200);
    widget = make(host, &form);
    widget->setObjectName(name);
    widget->setGeometry(QRect(QPoint(10, 20), size));
    host.placeControl(widget);
    timer = TimerOf(widget);
    LogMarkEvents(widget, log);
}

QWidget* MarkBench::mark() const { return MarkOf(widget); }
QLabel* MarkBench::lbl() const { return LblOf(widget); }

// Any name other than "Mark" or "lbl" gives the widget itself.
QWidget* MarkBench::area(const QString& name) const {
    return name == QLatin1String("Mark")  ? mark()
           : name == QLatin1String("lbl") ? static_cast<QWidget*>(lbl())
                                          : widget;
}

// Value goes through the property system, so it reads as int whatever type the widget declares it
// with.
int MarkBench::state() const { return widget->property("Value").toInt(); }
void MarkBench::setState(int state) { widget->setProperty("Value", state); }

void MarkBench::move(QWidget* target, QPoint at, Qt::MouseButtons held) {
    host.setCursorOver(target, at);
    send(target, QEvent::MouseMove, at, Qt::NoButton, held);
}

void MarkBench::press(QWidget* target, QPoint at, Qt::MouseButton button) {
    send(target, QEvent::MouseButtonPress, at, button, button);
}

void MarkBench::release(QWidget* target, QPoint at, Qt::MouseButton button) {
    send(target, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void MarkBench::click(QWidget* target, QPoint at) {
    move(target, at);
    press(target, at);
    release(target, at);
}

// width + 1 is two columns past the right edge, because the leave poll still counts column `width`
// as inside (see leavePollBounds).
void MarkBench::pointerAway() { host.setCursorOver(widget, QPoint(widget->width() + 1, 0)); }

// The line edit is made after the widget on the same form, so it follows it in the tab order.
LiveBench::LiveBench(MarkBench& shown) : bench(shown), input(shown.host, shown.form) {
    other = new QLineEdit(&bench.form);
    other->setGeometry(10, 100, 80, 20);
}

// The focus is set on the line edit first, so the Tab that follows moves it on to the widget.
void LiveBench::tabIn() {
    other->setFocus(Qt::TabFocusReason);
    input.key(Qt::Key_Tab);
}
