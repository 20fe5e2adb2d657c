/*
 * Drives a real top-level window through QTest's window-level functions, so Qt routes the events
 * as platform input would. Each pointer call first places the fake host's cursor at the same spot
 * in screen coordinates. It then maps the point, given relative to a child widget, into window
 * coordinates.
 */
#include "live_input.h"

#include "fake_widget_host.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

LiveInput::LiveInput(FakeWidgetHost& host, QWidget& window) : m_host(host), m_window(window) {}

bool LiveInput::activate() {
    m_window.show();
    m_window.activateWindow();
    // Waits for activation with QTest's default timeout; input sent to an inactive window may not
    // reach the focus widget.
    return QTest::qWaitForWindowActive(&m_window);
}

QWindow* LiveInput::window() const { return m_window.windowHandle(); }

QPoint LiveInput::onWindow(const QWidget* part, QPoint at) const {
    return part->mapTo(&m_window, at);
}

void LiveInput::move(const QWidget* part, QPoint at) {
    m_host.setCursorOver(part, at);
    // The host cursor is set before the event, so a leave poll running during the event sees the
    // new position.
    QTest::mouseMove(window(), onWindow(part, at));
}

void LiveInput::press(const QWidget* part, QPoint at, Qt::MouseButton button) {
    m_host.setCursorOver(part, at);
    QTest::mousePress(window(), button, {}, onWindow(part, at));
}

void LiveInput::release(const QWidget* part, QPoint at, Qt::MouseButton button) {
    m_host.setCursorOver(part, at);
    QTest::mouseRelease(window(), button, {}, onWindow(part, at));
}

void LiveInput::click(const QWidget* part, QPoint at) {
    // Moving first gives the hover that a real pointer shows before a press.
    move(part, at);
    press(part, at);
    release(part, at);
}

void LiveInput::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // The key goes to the window, and Qt hands it to the focus widget.
    QTest::keyClick(window(), key, modifiers);
}
