/*
 * Translates Qt mouse, wheel, paint and palette/style events into numbered window messages for a
 * given widget. MessageFromEvent picks the message by event type, packs a widget-relative point
 * into lParam for mouse events and a screen point for the wheel, and takes the button and modifier
 * flags for wParam from KeyFlags. ButtonMessage chooses the press, release or double-click number
 * per button. Events with no counterpart yield std::nullopt, which tells the caller to leave them
 * to Qt.
 */
#include "window_messages.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Builds the MK_ flag word from the buttons held and the Shift and Control modifiers. For example,
// the left button held with Control gives MK_LBUTTON | MK_CONTROL = 0x0009. Other buttons and
// modifiers such as Alt add nothing.
std::int32_t KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    std::int32_t flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The button message for a press, release or double click; 0 for other buttons.
std::int32_t ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
    // Relies on each button's down, up and double-click numbers being consecutive, and treats any
    // type other than press or release as a double click (row 2). For example, a right-button
    // release gives WM_RBUTTONDOWN + 1 = 517, which is WM_RBUTTONUP.
    const int row = type == QEvent::MouseButtonPress     ? 0
                    : type == QEvent::MouseButtonRelease ? 1
                                                         : 2;
    switch (button) {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN + row;
    case Qt::RightButton:
        return WM_RBUTTONDOWN + row;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN + row;
    default:
        return 0;
    }
}

} // namespace

std::optional<WindowMessage> MessageFromEvent(const QWidget* widget, const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // The event's own position is relative to the widget it was sent to, which is
        // `widget` unless Qt is passing it on from a child.
        const QPoint client = widget->mapFromGlobal(mouse->globalPosition()).toPoint();
        const std::int32_t lParam = PackPoint(client.x(), client.y());
        const std::int32_t wParam = KeyFlags(mouse->buttons(), mouse->modifiers());
        if (event->type() == QEvent::MouseMove) {
            return WindowMessage{WM_MOUSEMOVE, wParam, lParam};
        }
        const std::int32_t message = ButtonMessage(event->type(), mouse->button());
        // Buttons other than left, right and middle have no message, so the event is left to Qt.
        if (message == 0) {
            return std::nullopt;
        }
        return WindowMessage{message, wParam, lParam};
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y(); // eighths of a degree: 120 per notch
        if (delta == 0) {
            return std::nullopt; // a sideways turn is another message
        }
        const QPoint screen = wheel->globalPosition().toPoint();
        // The high word holds the signed delta and the low word holds the flags. For example, one
        // notch toward the user has delta -120, which becomes 0xFF88 in the high word, and
        // WheelDelta reads it back as -120.
        const std::int32_t wParam = static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(delta & 0xFFFF) << 16) |
            static_cast<std::uint32_t>(KeyFlags(wheel->buttons(), wheel->modifiers())));
        return WindowMessage{WM_MOUSEWHEEL, wParam, PackPoint(screen.x(), screen.y())};
    }
    // Paint and colour-scheme events carry no parameters. Style changes and theme changes both map
    // to WM_THEMECHANGED.
    case QEvent::Paint:
        return WindowMessage{WM_PAINT, 0, 0};
    case QEvent::ApplicationPaletteChange:
        return WindowMessage{WM_SYSCOLORCHANGE, 0, 0};
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
        return WindowMessage{WM_THEMECHANGED, 0, 0};
    default:
        return std::nullopt;
    }
}
