#pragma once

#include <QPoint>
#include <Qt>

class FakeWidgetHost;
class QWidget;
class QWindow;

// Input given to a shown, active top-level window as the platform gives it, not sent to one
// widget: a press first moves the focus by the widgets' focus policies, the pressed widget
// keeps the pointer until the release, keys go to the focus widget and Tab moves the focus.
// The host's cursor follows the pointer, so the widgets' leave polls see where it is.
class LiveInput {
  public:
    LiveInput(FakeWidgetHost& host, QWidget& window);

    // Shows and activates the window; false when it did not become active.
    bool activate();

    // Positions are relative to `part`, a widget of the window.
    void move(const QWidget* part, QPoint at);
    void press(const QWidget* part, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void release(const QWidget* part, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void click(const QWidget* part, QPoint at);

    // A key pressed and released, with the modifier keys going down before it and up after it.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  private:
    QWindow* window() const;
    QPoint onWindow(const QWidget* part, QPoint at) const;

    FakeWidgetHost& m_host;
    QWidget& m_window;
};
